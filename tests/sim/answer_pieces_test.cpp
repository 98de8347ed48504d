/*
 * Splits one eight-byte answer with splitIntoPieces under three delivery settings and compares
 * each piece's text and offset with a table. A piece size of 0 keeps the answer whole, and its gap
 * of 7 ms then has no effect. With size 3 the offsets count from the first piece, so the third
 * comes at 2 x 5 = 10 ms.
 */
#include <gtest/gtest.h>

#include "sim/answer_pieces.h"

using namespace soltara::sim;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(AnswerPieces, SplitByModeWithTheirOffsets)
{
    struct Case
    {
        const char* name;
        int pieceSize;
        int pieceGapMs;
        int byteBaud;
        std::vector<AnswerPiece> pieces;
    };
    const Case cases[] = {
        {"whole", 0, 7, 0, {{nanoseconds(0), "!0100AB\r"}}},
        {"pieces of 3, 5 ms apart",
         3,
         5,
         0,
         {{milliseconds(0), "!01"}, {milliseconds(5), "00A"}, {milliseconds(10), "B\r"}}},
        // 10 bits at 1000 baud: a byte every 10 ms, whatever the piece size says.
        {"bytes at 1000 baud",
         3,
         5,
         1000,
         {{milliseconds(0), "!"},
          {milliseconds(10), "0"},
          {milliseconds(20), "1"},
          {milliseconds(30), "0"},
          {milliseconds(40), "0"},
          {milliseconds(50), "A"},
          {milliseconds(60), "B"},
          {milliseconds(70), "\r"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailureDecision decision;
        decision.pieceSize = c.pieceSize;
        decision.pieceGapMs = c.pieceGapMs;
        decision.byteBaud = c.byteBaud;
        const auto pieces = splitIntoPieces("!0100AB\r", decision);
        // Fatal, because the loop below indexes the expected list by the actual size.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].offset, c.pieces[i].offset) << i;
            EXPECT_EQ(pieces[i].bytes, c.pieces[i].bytes) << i;
        }
    }
}
