/*
 * Tests both directions of the device's framing. Request bytes go through a parser that keeps a
 * partial frame between calls, so frames may arrive in pieces or several at once. Answers are
 * built by the simulator and fed, character by character, to the decoder in the link library,
 * which shows that the two sides agree on layout and CRC.
 */
#include <gtest/gtest.h>

#include "link/frame_codec.h"
#include "sim/request_codec.h"

using namespace soltara::sim;
namespace codec = soltara::link;

namespace {

// Returns the requests completed by these bytes alone; an unfinished frame stays in the parser for
// the next call.
std::vector<Request> parse(RequestParser& parser, std::string_view bytes)
{
    std::vector<Request> out;
    parser.feed(bytes, out);
    return out;
}

}  // namespace

TEST(RequestParser, AssemblesAFrameDeliveredInPieces)
{
    RequestParser parser;
    // The pieces make up %, address 01, sequence 0001, payload ?IF, CRC 5800 and the CR.
    // Characters before the start character are skipped, and nothing is delivered until the CR.
    EXPECT_TRUE(parse(parser, "noise%0100").empty());
    EXPECT_TRUE(parse(parser, "01?IF58").empty());
    const auto requests = parse(parser, "00\r");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start, '%');
    EXPECT_EQ(requests[0].address, 1);
    EXPECT_EQ(requests[0].sequence, 1);
    EXPECT_EQ(requests[0].payload, "?IF");
    EXPECT_EQ(requests[0].crc, 0x5800);
    EXPECT_TRUE(requests[0].crcValid);
}

TEST(RequestParser, HandlesSeveralFramesControlFramesAndRestarts)
{
    RequestParser parser;
    const std::string a = codec::buildRequestFrame('#', 2, "RS", 7)->bytes;
    // An empty payload is a valid frame: 11 characters before the CR.
    const std::string b = codec::buildRequestFrame('%', 255, "", 8)->bytes;
    // A start character in the middle of a frame drops the partial one.
    const auto requests = parse(parser, "%0100" + a + b);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].start, '#');
    EXPECT_EQ(requests[0].payload, "RS");
    EXPECT_EQ(requests[1].address, 255);
    EXPECT_EQ(requests[1].payload, "");
    EXPECT_TRUE(requests[1].crcValid);
}

TEST(RequestParser, FlagsBadCrcAndDropsShortAndOverlongFrames)
{
    RequestParser parser;
    // The right CRC is 5800. A wrong one does not drop the request; it is delivered with the flag
    // cleared, so the receiver decides what to do.
    auto requests = parse(parser, "%010001?IF5801\r");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].crcValid);
    EXPECT_TRUE(parse(parser, "%010001580\r").empty());  // 10 characters: no room for a CRC
    // 7 characters of header, 587 of payload and 4 of CRC make 598, still accepted. The overlong
    // frame below has 611.
    const std::string longest = codec::buildRequestFrame('%', 1, std::string(587, 'A'), 3)->bytes;
    EXPECT_EQ(parse(parser, longest).size(), 1u);
    std::string overlong = "%010003" + std::string(600, 'A') + "0000\r";
    EXPECT_TRUE(parse(parser, overlong).empty());
    EXPECT_EQ(parse(parser, longest).size(), 1u);  // and the next frame is read again
}

TEST(AnswerBuilders, MatchTheProgramsDecoder)
{
    codec::FrameDecoder decoder;
    // Counts the frames the decoder reports as complete, so a result of 1 also rules out an early
    // end.
    const auto feed = [&decoder](const std::string& frame) {
        int done = 0;
        for (char c : frame) {
            done += decoder.decode_data_frame(static_cast<std::uint8_t>(c));
        }
        return done;
    };

    const std::string ack = buildAcknowledgement(1, 0x1234, 0xBEEF);
    // The last four digits are the CRC passed in, echoed back, not one calculated over the
    // acknowledgement.
    EXPECT_EQ(ack, "!011234BEEF\r");
    EXPECT_EQ(ack.size(), codec::kAckLength + 1);
    ASSERT_EQ(feed(ack), 1);
    ASSERT_TRUE(decoder.takeAck());
    EXPECT_EQ(decoder.USB_AckChecksum, 0xBEEFu);

    ASSERT_EQ(feed(buildAnswer(1, 1, "6240-RGB SW G01     ")), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_EQ(decoder.framePayload(), "6240-RGB SW G01     ");

    // An error travels as an ordinary answer whose payload is + and two hex digits.
    ASSERT_EQ(feed(buildErrorAnswer(3, 9, error_code::kOutOfRange)), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_EQ(decoder.framePayload(), "+07");
    EXPECT_EQ(decoder.USB_FrameAdress, 3);
    EXPECT_EQ(decoder.USB_FrameSequenceNr, 9u);
}

TEST(AnswerBuilders, LowerCaseHexStillDecodes)
{
    const auto hasUpperHex = [](std::string_view text) {
        return text.find_first_of("ABCDEF") != std::string_view::npos;
    };
    codec::FrameDecoder decoder;
    const auto feed = [&decoder](const std::string& frame) {
        int done = 0;
        for (char c : frame) {
            done += decoder.decode_data_frame(static_cast<std::uint8_t>(c));
        }
        return done;
    };

    // With true, for an acknowledgement, the echoed CRC keeps its value and changes only its case.
    // With false, for an answer, the CRC has to be made anew, because it covers characters that
    // have changed.
    EXPECT_EQ(lowerCaseHex(buildAcknowledgement(0xAF, 0xABCD, 0xBEEF), true), "!afabcdbeef\r");

    struct Case
    {
        std::string frame;
        std::string payload;  ///< as the program's decoder takes it
    };
    const Case cases[] = {
        {buildAnswer(0xAF, 0xBCDE, "00CD0FB5"), "00cd0fb5"},
        {buildErrorAnswer(1, 0xABCD, 0x2A), "+2a"},
        {buildAnswer(1, 0xABCD, "6240-RGB SW G01     "), "6240-RGB SW G01     "},  // text stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::string lower = lowerCaseHex(c.frame, false);
        // Looks at start, address and sequence, then at the CRC and CR. The payload is left out
        // because text may keep its capitals.
        EXPECT_FALSE(hasUpperHex(std::string_view(lower).substr(0, 7)));
        EXPECT_FALSE(hasUpperHex(std::string_view(lower).substr(lower.size() - 5)));
        ASSERT_EQ(feed(lower), 1) << "the CRC covers the lower-case characters";
        ASSERT_TRUE(decoder.takeFrame());
        EXPECT_EQ(decoder.framePayload(), c.payload);
        // The sequence starts after the ! and two address digits. It is read from the unchanged
        // frame, so the case must not alter its value.
        EXPECT_EQ(decoder.USB_FrameSequenceNr, codec::HexToUi(c.frame.c_str() + 3));
    }
}
