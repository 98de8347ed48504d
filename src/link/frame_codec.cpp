/*
 * Builds request frames and decodes the device's byte stream, with the hex and CRC helpers both
 * directions share. A request is laid out as start character, address, sequence number, payload,
 * CRC and end character, with the numbers as hex text. The decoder takes one byte per call,
 * collects from a start character to an end character and then stores either an acknowledgement or
 * a data frame, which the caller fetches with `takeAck` or `takeFrame`.
 */
#include "link/frame_codec.h"

#include "link/answer_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <utility>

namespace soltara::link {
namespace {

// Entry i is the CRC of the single byte i, for the polynomial 0x1021 with the highest bit first.
// Entry 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0x1021 once
// the cast has dropped the bits above 16.
constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Reads `count` hex digits, most significant first; stops at a terminating 0.
std::uint32_t readHex(const char* p, int count)
{
    std::uint32_t value = 0;
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        // Once the terminator is seen, no later character is read and the missing digits count as
        // 0: "1A" read as four digits gives 0x1A00, not 0x001A.
        ended = ended || p[i] == '\0';
        value = (value << 4) | (ended ? 0u : HEXtoNr(p[i]));
    }
    return value;
}

void writeHex(char* p, std::uint32_t value, int count)
{
    // Fills from the last digit backwards. Higher digits that do not fit are dropped, and no
    // terminator is written.
    for (int i = count - 1; i >= 0; --i) {
        p[i] = kHexDigits[value & 0xFu];
        value >>= 4;
    }
}

std::string hexText(std::uint32_t value, int count)
{
    std::string text(static_cast<std::size_t>(count), '0');
    writeHex(text.data(), value, count);
    return text;
}

}  // namespace

std::uint16_t CalcCRC(std::uint16_t crc, std::uint8_t byte)
{
    return static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ byte) & 0xFFu]);
}

std::uint16_t crcTableEntry(std::uint8_t index) { return kCrcTable[index]; }

std::uint16_t crc16(std::string_view bytes)
{
    // Starts from 0, so an empty input gives 0.
    std::uint16_t crc = 0;
    for (char c : bytes) {
        crc = CalcCRC(crc, static_cast<std::uint8_t>(c));
    }
    return crc;
}

// A character that is no hex digit counts as 0, so the readers built on this cannot report bad
// input.
std::uint8_t HEXtoNr(char c) { return strictHexDigit(c).value_or(0); }

std::uint8_t HEXtoChar(char high, char low)
{
    return static_cast<std::uint8_t>(HEXtoNr(high) * 16 + HEXtoNr(low));
}

std::uint8_t HexToDigit(const char* p) { return static_cast<std::uint8_t>(readHex(p, 1)); }

std::uint8_t HexToUc(const char* p) { return static_cast<std::uint8_t>(readHex(p, 2)); }

std::uint32_t HexToUi(const char* p) { return readHex(p, 4); }

std::uint32_t HexToUl(const char* p) { return readHex(p, 8); }

// Takes the eight digits as the bit pattern of the float: "3F800000" is 1.0.
float HexToFloat(const char* p) { return std::bit_cast<float>(HexToUl(p)); }

void HexToUcArray(std::uint8_t* dest, const char* p, std::size_t n)
{
    bool ended = false;
    for (std::size_t i = 0; i < n; ++i) {
        // A pair cut short by the terminator counts as ended too; that byte and the ones after it
        // become 0.
        ended = ended || p[2 * i] == '\0' || p[2 * i + 1] == '\0';
        dest[i] = ended ? 0 : HEXtoChar(p[2 * i], p[2 * i + 1]);
    }
}

void AddDigitHex(char* p, std::uint8_t v) { writeHex(p, v & 0xFu, 1); }

void AddUcHex(char* p, std::uint8_t v) { writeHex(p, v, 2); }

void AddUiHex(char* p, std::uint32_t v) { writeHex(p, v & 0xFFFFu, 4); }

void AddUlHex(char* p, std::uint32_t v) { writeHex(p, v, 8); }

void AddSlHex(char* p, std::int32_t v) { writeHex(p, static_cast<std::uint32_t>(v), 8); }

void AddFloatHex(char* p, float f) { writeHex(p, std::bit_cast<std::uint32_t>(f), 8); }

void AddScArrayHex(char* p, const std::uint8_t* src, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        AddUcHex(p + 2 * i, src[i]);
    }
}

std::string ucHex(std::uint8_t v) { return hexText(v, 2); }

std::string uiHex(std::uint32_t v) { return hexText(v & 0xFFFFu, 4); }

std::string ulHex(std::uint32_t v) { return hexText(v, 8); }

std::string slHex(std::int32_t v) { return hexText(static_cast<std::uint32_t>(v), 8); }

std::string floatHex(float f) { return hexText(std::bit_cast<std::uint32_t>(f), 8); }

// The length is tested first because `memcmp` must not be given null pointers, even for zero
// bytes.
bool IsArrayEqual(std::size_t n, const void* a, const void* b) { return n == 0 || std::memcmp(a, b, n) == 0; }

std::optional<RequestFrame> buildRequestFrame(char start, std::uint8_t address, std::string_view payload,
                                              std::uint16_t sequenceNumber)
{
    if (payload.size() > kMaxRequestPayload) {
        return std::nullopt;
    }
    RequestFrame frame;
    // Twelve characters surround the payload: start 1, address 2, sequence number 4, CRC 4 and end
    // 1. A "?IF" request takes 15.
    frame.bytes.reserve(12 + payload.size());
    frame.bytes.push_back(start);
    frame.bytes += ucHex(address);
    frame.bytes += uiHex(sequenceNumber);
    frame.bytes += payload;
    // Covers everything from the start character to the payload, so it must be taken before its
    // own digits are appended. It is kept in the frame because the acknowledgement echoes it.
    frame.crc = crc16(frame.bytes);
    frame.bytes += uiHex(frame.crc);
    frame.bytes.push_back(kFrameEnd);
    return frame;
}

SequenceNumber SequenceNumber::randomStart()
{
    std::random_device entropy;
    return SequenceNumber(static_cast<std::uint16_t>(entropy()));
}

int FrameDecoder::decode_data_frame(std::uint8_t b)
{
    // A start character begins a new frame even in the middle of another, so the decoder recovers
    // after a lost end character.
    if (b == static_cast<std::uint8_t>(kDeviceStart)) {
        SER_frame_Buffer.fill(0);
        SER_frame_Buffer[0] = kDeviceStart;
        SER_frame_Buffer_ctr = 1;
        return 0;
    }
    if (b == static_cast<std::uint8_t>(kFrameEnd) && SER_frame_Buffer_ctr != 0) {
        const std::uint32_t count = SER_frame_Buffer_ctr;
        // A count of 0 means waiting for a start character. Resetting it before the frame is
        // judged leaves the decoder ready whether the frame is accepted or not.
        SER_frame_Buffer_ctr = 0;
        const char* buf = SER_frame_Buffer.data();
        // An acknowledgement is told by its length. Its last four digits are the echoed checksum,
        // stored for the caller to compare and not checked here. One not yet taken is never
        // overwritten, whereas a new data frame replaces the last.
        if (!USB_AckReceived && count == kAckLength) {
            USB_AckSource = static_cast<std::uint8_t>(buf[0]);
            USB_AckAdress = HexToUc(buf + 1);
            USB_AckSequenceNr = HexToUi(buf + 3);
            USB_AckChecksum = HexToUi(buf + 7);
            USB_AckReceived = true;
            return 1;
        }
        if (count >= 12) {
            const std::uint16_t crc = crc16(std::string_view(buf, count - 4));
            if (crc != HexToUi(buf + count - 4)) {
                return 0;
            }
            USB_FrameSource = static_cast<std::uint8_t>(buf[0]);
            USB_FrameAdress = HexToUc(buf + 1);
            USB_FrameSequenceNr = HexToUi(buf + 3);
            // Seven characters of header and four of CRC are not payload: a count of 15 leaves 4
            // bytes.
            frameLength = count - 11;
            std::copy_n(buf + 7, frameLength, USB_FrameData.begin());
            USB_FrameData[frameLength] = '\0';
            USB_FrameReceived = true;
            return 1;
        }
        return 0;
    }
    // Bytes outside a frame are ignored, and those beyond the buffer's end are dropped.
    if (SER_frame_Buffer_ctr >= 1 && SER_frame_Buffer_ctr < kFrameBufferSize) {
        SER_frame_Buffer[SER_frame_Buffer_ctr++] = static_cast<char>(b);
    }
    return 0;
}

// Reads and clears the flag in one step, so a frame is reported once; its fields stay until the
// next one arrives.
bool FrameDecoder::takeFrame() { return std::exchange(USB_FrameReceived, false); }

bool FrameDecoder::takeAck() { return std::exchange(USB_AckReceived, false); }

}  // namespace soltara::link
