#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sim/failure_injector.h"

namespace soltara::sim {

/// One write of an answer: its bytes, and when it is due after the answer's first write.
struct AnswerPiece
{
    std::chrono::nanoseconds offset{0};
    std::string bytes;
};

/// The writes that what one answer sends is split into: one byte at a time at byteBaud (a byte
/// every 10 bits), else pieces of pieceSize bytes pieceGapMs apart, else one write. Link timing
/// like the baud rate and latency, so never scaled by the device's time scale.
std::vector<AnswerPiece> splitIntoPieces(const std::string& bytes, const FailureDecision& decision);

}  // namespace soltara::sim
