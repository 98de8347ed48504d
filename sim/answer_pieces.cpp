/*
 * Settles on one piece size and one gap, then cuts the answer front to back, timing each piece by
 * its index.
 */
#include "sim/answer_pieces.h"

#include <algorithm>

namespace soltara::sim {

std::vector<AnswerPiece> splitIntoPieces(const std::string& bytes, const FailureDecision& modes)
{
    std::size_t size = bytes.size();
    std::chrono::nanoseconds gap{0};
    if (modes.byteBaud > 0) {
        size = 1;
        // Integer division drops the fraction: 9600 baud gives 1,041,666 ns per byte.
        gap = std::chrono::nanoseconds(10 * 1'000'000'000LL / modes.byteBaud);
    } else if (modes.pieceSize > 0) {
        size = static_cast<std::size_t>(modes.pieceSize);
        gap = std::chrono::milliseconds(std::max(0, modes.pieceGapMs));
    }
    std::vector<AnswerPiece> pieces;
    // The pieces.empty() test gives an empty answer one empty piece at offset 0, so callers never
    // get an empty vector.
    for (std::size_t start = 0; start < bytes.size() || pieces.empty(); start += size) {
        pieces.push_back({gap * static_cast<long long>(pieces.size()), bytes.substr(start, size)});
        if (size == 0) {
            break;
        }
    }
    return pieces;
}

}  // namespace soltara::sim
