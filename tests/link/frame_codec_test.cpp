/*
 * Pins down the text protocol: checksum, hex fields, request building, sequence numbers and the
 * receive decoder. A frame is a start character, two address digits, four sequence digits, the
 * payload, four checksum digits and a carriage return. The decoder tests push characters through
 * feed and then collect the result once with takeFrame or takeAck.
 */
#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <string>

using namespace soltara::link;

namespace {

// Feeds bytes and returns how many of them completed a frame.
int feed(FrameDecoder& decoder, const std::string& bytes)
{
    int completed = 0;
    for (char c : bytes) {
        // The decoder returns 1 for the byte that completes an answer or acknowledgement and 0 for
        // the others, so the sum counts completions.
        completed += decoder.decode_data_frame(static_cast<std::uint8_t>(c));
    }
    return completed;
}

// Answers may be two characters longer than requests, so they are built here by hand.
std::string answer(std::uint8_t address, std::uint16_t seq, const std::string& payload)
{
    // The checksum covers everything from the start character to the end of the payload, but not
    // its own digits or the carriage return.
    const std::string body = "!" + ucHex(address) + uiHex(seq) + payload;
    return body + uiHex(crc16(body)) + "\r";
}

// An acknowledgement has no payload, and its last four digits are the checksum handed in, not one
// computed over this text. That makes 1 + 2 + 4 + 4 = 11 characters before the carriage return.
std::string ack(std::uint8_t address, std::uint16_t seq, std::uint16_t crc)
{
    return "!" + ucHex(address) + uiHex(seq) + uiHex(crc) + "\r";
}

}  // namespace

TEST(Crc16, CheckValueAndTable)
{
    EXPECT_EQ(crc16("123456789"), 0x31C3);
    EXPECT_EQ(crcTableEntry(0), 0x0000);
    EXPECT_EQ(crcTableEntry(1), 0x1021);
    EXPECT_EQ(crcTableEntry(2), 0x2042);
    EXPECT_EQ(crcTableEntry(255), 0x1EF0);
}

TEST(RequestFrame, ServiceIdentificationExample)
{
    const auto frame = buildRequestFrame(kServiceStart, 1, "?IF", 1);
    ASSERT_TRUE(frame);
    // Reads as start '%', address 01, sequence number 0001, payload ?IF, checksum 5800 and
    // carriage return.
    EXPECT_EQ(frame->bytes, "%010001?IF5800\r");
    EXPECT_EQ(frame->crc, 0x5800);
}

TEST(RequestFrame, LayoutAndPayloadLimit)
{
    const auto control = buildRequestFrame(kControlStart, 255, "", 0xABCD);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->bytes.substr(0, 7), "#FFABCD");
    // With no payload, 1 + 2 + 4 + 4 + 1 = 12 characters remain; the same 12 are added to the
    // longest payload below.
    EXPECT_EQ(control->bytes.size(), 12u);

    const std::string longest(kMaxRequestPayload, 'A');
    const auto full = buildRequestFrame(kServiceStart, 1, longest, 2);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->bytes.size(), 12 + kMaxRequestPayload);
    // One character over the limit gives no frame at all rather than a shortened one.
    EXPECT_FALSE(buildRequestFrame(kServiceStart, 1, longest + "A", 2));
}

TEST(HexFields, Encoders)
{
    struct Case
    {
        std::string got;
        std::string expected;
    };
    // Negative integers are written in two's complement, uiHex keeps only the low 16 bits (0x12345
    // gives 2345), and floatHex writes the IEEE 754 bits, so -2.5 becomes C0200000.
    const Case cases[] = {
        {slHex(-1), "FFFFFFFF"},         {slHex(-100), "FFFFFF9C"}, {uiHex(0x12345), "2345"},
        {ulHex(0x00ABCDEF), "00ABCDEF"}, {ucHex(0x0F), "0F"},       {floatHex(1.0f), "3F800000"},
        {floatHex(-2.5f), "C0200000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }

    // The writers add no terminator: one digit goes to index 0, four to indexes 1 to 4, and the
    // call with length 0 writes nothing, so the remaining x characters survive.
    char buffer[] = "xxxxxxxxxx";
    AddDigitHex(buffer, 0xB);
    const std::uint8_t bytes[] = {0x01, 0xFE};
    AddScArrayHex(buffer + 1, bytes, 2);
    AddScArrayHex(buffer + 5, bytes, 0);
    EXPECT_STREQ(buffer, "B01FExxxxx");
}

TEST(HexFields, Decoders)
{
    EXPECT_EQ(HexToFloat("3F800000"), 1.0f);
    EXPECT_EQ(HexToUl("ffffff9c"), 0xFFFFFF9Cu);
    EXPECT_EQ(static_cast<std::int32_t>(HexToUl("FFFFFF9C")), -100);
    EXPECT_EQ(HexToUi("12ab"), 0x12ABu);
    EXPECT_EQ(HexToUc("7F"), 0x7F);
    EXPECT_EQ(HexToDigit("e"), 14);
    EXPECT_EQ(HEXtoChar('A', '5'), 0xA5);
    // Non-hex characters count as 0; a short text is never read past its end.
    EXPECT_EQ(HexToUi("1G2Z"), 0x1020u);
    // Missing digits count as trailing zeros, so "12" gives 0x12000000 and not 0x12.
    EXPECT_EQ(HexToUl("12"), 0x12000000u);
    for (char c : std::string("gG/:@`\x7f ")) {
        EXPECT_EQ(HEXtoNr(c), 0) << c;
    }

    // The nines are guards: a count of 2 uses four digits and must leave the third byte alone, and
    // a count of 0 must change nothing.
    std::uint8_t out[3] = {9, 9, 9};
    HexToUcArray(out, "0AFF", 2);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 9);
    HexToUcArray(out, "77", 0);
    EXPECT_EQ(out[0], 0x0A);
}

TEST(HexFields, IsArrayEqual)
{
    EXPECT_TRUE(IsArrayEqual(0, "a", "b"));
    EXPECT_TRUE(IsArrayEqual(3, "abcX", "abcY"));
    EXPECT_FALSE(IsArrayEqual(4, "abcX", "abcY"));
}

TEST(SequenceNumber, IncrementsAndWraps)
{
    // next() steps first and then returns the new number, while current() repeats the last one
    // without stepping.
    SequenceNumber seq(65534);
    EXPECT_EQ(seq.next(), 65535);
    EXPECT_EQ(seq.next(), 0);
    EXPECT_EQ(seq.current(), 0);
    EXPECT_EQ(seq.next(), 1);
}

TEST(FrameDecoder, DecodesAnswer)
{
    FrameDecoder decoder;
    EXPECT_EQ(feed(decoder, answer(3, 0x1234, "6240-RGB SW G01     ")), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_FALSE(decoder.takeFrame()) << "an answer is consumed once";
    EXPECT_EQ(decoder.USB_FrameSource, '!');
    EXPECT_EQ(decoder.USB_FrameAdress, 3);
    EXPECT_EQ(decoder.USB_FrameSequenceNr, 0x1234u);
    EXPECT_STREQ(decoder.frameData(), "6240-RGB SW G01     ");
}

TEST(FrameDecoder, DecodesAcknowledgementOnce)
{
    FrameDecoder decoder;
    EXPECT_EQ(feed(decoder, ack(1, 0xFFFF, 0x5800)), 1);
    EXPECT_FALSE(decoder.USB_FrameReceived);
    ASSERT_TRUE(decoder.takeAck());
    EXPECT_FALSE(decoder.takeAck());
    EXPECT_EQ(decoder.USB_AckAdress, 1);
    EXPECT_EQ(decoder.USB_AckSequenceNr, 0xFFFFu);
    EXPECT_EQ(decoder.USB_AckChecksum, 0x5800u);
}

TEST(FrameDecoder, ElevenCharactersWhileAckWaitsAreDropped)
{
    FrameDecoder decoder;
    ASSERT_EQ(feed(decoder, ack(1, 5, 0x1111)), 1);
    // This acknowledgement is complete on the wire but finds the first one not yet taken, so it is
    // lost. A caller has to take each one before the next arrives.
    EXPECT_EQ(feed(decoder, ack(1, 6, 0x2222)), 0);
    EXPECT_FALSE(decoder.USB_FrameReceived);
    ASSERT_TRUE(decoder.takeAck());
    EXPECT_EQ(decoder.USB_AckSequenceNr, 5u) << "the waiting acknowledgement is kept";
}

TEST(FrameDecoder, OneCharacterAnswer)
{
    FrameDecoder decoder;
    // Filled beforehand so that the '\0' at index 1 can only come from the decoder ending the
    // payload.
    decoder.USB_FrameData.fill('X');
    EXPECT_EQ(feed(decoder, answer(1, 9, "0")), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_EQ(decoder.framePayload(), "0");
    EXPECT_EQ(decoder.USB_FrameData[1], '\0');
}

TEST(FrameDecoder, ExclamationMarkInsideFrameResynchronises)
{
    FrameDecoder decoder;
    const std::string good = answer(1, 2, "ABC");
    // The second '!' discards the unfinished text before it and starts a new frame, so only the
    // good answer completes.
    EXPECT_EQ(feed(decoder, "!01000?garbage" + good), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_EQ(decoder.framePayload(), "ABC");
}

TEST(FrameDecoder, LowerCaseDigitsDecode)
{
    const std::string body =
        "!abcdef"
        "ok";
    std::string crc = uiHex(crc16(body));
    for (auto& c : crc) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    FrameDecoder decoder;
    EXPECT_EQ(feed(decoder, body + crc + "\r"), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_EQ(decoder.USB_FrameAdress, 0xAB);
    EXPECT_EQ(decoder.USB_FrameSequenceNr, 0xCDEFu);
    EXPECT_EQ(decoder.framePayload(), "ok");
}

TEST(FrameDecoder, RejectsAndIgnores)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::string badCrc = answer(1, 1, "1234");
    // The last character is the carriage return, so size() - 2 is the final checksum digit; the
    // choice between '0' and '1' makes sure it really changes.
    badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
    const Case cases[] = {
        {"bad CRC", badCrc},
        {"too short", "!0100011\r"},
        {"bytes and CR while idle", "0100011234ABCD\r\r"},
        {"answer without start", answer(1, 1, "X").substr(1)},
    };
    for (const auto& c : cases) {
        FrameDecoder decoder;
        EXPECT_EQ(feed(decoder, c.bytes), 0) << c.what;
        EXPECT_FALSE(decoder.USB_FrameReceived) << c.what;
        EXPECT_FALSE(decoder.USB_AckReceived) << c.what;
    }
}

TEST(FrameDecoder, OverlongFrameIsCutAndDecoderRecovers)
{
    FrameDecoder decoder;
    // The carriage return after the cut frame completes nothing, and the next '!' starts afresh.
    EXPECT_EQ(feed(decoder, "!" + std::string(2000, '5') + "\r"), 0);
    EXPECT_FALSE(decoder.USB_FrameReceived);
    EXPECT_EQ(feed(decoder, answer(1, 1, "next")), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_EQ(decoder.framePayload(), "next");
}

TEST(FrameDecoder, LongestAnswerFillsBuffer)
{
    // 600 stored characters: 11 framing + 589 payload.
    const std::string payload(589, 'Z');
    FrameDecoder decoder;
    EXPECT_EQ(feed(decoder, answer(1, 1, payload)), 1);
    ASSERT_TRUE(decoder.takeFrame());
    EXPECT_EQ(decoder.framePayload(), payload);
    EXPECT_EQ(decoder.USB_FrameData[589], '\0');
}
