#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The device protocol's frames: printable ASCII, numbers as upper-case hex, CRC-16/XMODEM, CR at the end.
//
//   pos 0      start: '%' service request, '#' control request, '!' anything from the device
//   pos 1..2   device address
//   pos 3..6   sequence number
//   pos 7..    payload (n characters)
//   then       4 hex digits of CRC over everything before them, then CR
//
// An acknowledgement has no payload: its 4 digits echo the CRC of the request it acknowledges.
namespace soltara::link {

constexpr char kServiceStart = '%';
constexpr char kControlStart = '#';
constexpr char kDeviceStart = '!';
constexpr char kFrameEnd = '\r';
constexpr std::uint8_t kBroadcastAddress = 255;

constexpr std::size_t kFrameBufferSize = 600;
constexpr std::size_t kMaxRequestPayload = 587;  // 600 - 12 framing characters - terminating 0
constexpr std::size_t kAckLength = 11;           // characters before the CR

// ---- CRC -------------------------------------------------------------------------------------

/// One CRC-16/XMODEM step (polynomial 0x1021, start 0, no reflection, no final XOR).
std::uint16_t CalcCRC(std::uint16_t crc, std::uint8_t byte);

/// Entry i of the byte table CalcCRC uses.
std::uint16_t crcTableEntry(std::uint8_t index);

std::uint16_t crc16(std::string_view bytes);

// ---- hex field decoders -----------------------------------------------------------------------
// They read a fixed number of characters and never fail: a non-hex character counts as digit 0.
// Reading stops at a terminating 0 byte (the remaining digits count as 0), so a short text is
// never read past its end.

std::uint8_t HEXtoNr(char c);
std::uint8_t HEXtoChar(char high, char low);
std::uint8_t HexToDigit(const char* p);
std::uint8_t HexToUc(const char* p);
std::uint32_t HexToUi(const char* p);
std::uint32_t HexToUl(const char* p);
float HexToFloat(const char* p);
void HexToUcArray(std::uint8_t* dest, const char* p, std::size_t n);

// ---- hex field encoders -----------------------------------------------------------------------
// Upper-case digits, most significant first, no terminating 0.

void AddDigitHex(char* p, std::uint8_t v);
void AddUcHex(char* p, std::uint8_t v);
void AddUiHex(char* p, std::uint32_t v);
void AddUlHex(char* p, std::uint32_t v);
void AddSlHex(char* p, std::int32_t v);
void AddFloatHex(char* p, float f);
void AddScArrayHex(char* p, const std::uint8_t* src, std::size_t n);

/// The encoders as text, for building payloads with std::string.
std::string ucHex(std::uint8_t v);
std::string uiHex(std::uint32_t v);
std::string ulHex(std::uint32_t v);
std::string slHex(std::int32_t v);
std::string floatHex(float f);

bool IsArrayEqual(std::size_t n, const void* a, const void* b);

// ---- request frames ---------------------------------------------------------------------------

struct RequestFrame
{
    std::string bytes;  ///< the 12 + n characters to send, CR included
    std::uint16_t crc;  ///< what the device's acknowledgement must echo
};

/// Builds a '%' or '#' request. Returns nothing when the payload does not fit a frame.
std::optional<RequestFrame> buildRequestFrame(char start, std::uint8_t address, std::string_view payload,
                                              std::uint16_t sequenceNumber);

// ---- sequence numbers -------------------------------------------------------------------------

/// `communicationSequenceNumber`: one per transaction (retries reuse it), wrapping after 65535.
class SequenceNumber
{
public:
    explicit SequenceNumber(std::uint16_t start) : communicationSequenceNumber(start) {}

    /// Starts at a random value, so that two program runs do not reuse each other's numbers.
    static SequenceNumber randomStart();

    /// Advances to the next transaction and returns its number.
    std::uint16_t next() { return ++communicationSequenceNumber; }
    std::uint16_t current() const { return communicationSequenceNumber; }

private:
    std::uint16_t communicationSequenceNumber;
};

// ---- receive assembler ------------------------------------------------------------------------

/// Turns the byte stream from the device into answers and acknowledgements. One instance serves
/// whichever transport is active; each result is consumed once by the transaction that waits for it.
class FrameDecoder
{
public:
    /// Feeds one received byte; returns 1 when it completed an answer or an acknowledgement.
    int decode_data_frame(std::uint8_t b);

    /// Takes the decoded answer if one is waiting (clears `USB_FrameReceived`).
    bool takeFrame();
    /// Takes the decoded acknowledgement if one is waiting (clears `USB_AckReceived`).
    bool takeAck();

    /// The last answer's payload, 0-terminated; stays until the next answer overwrites it.
    const char* frameData() const { return USB_FrameData.data(); }
    std::string_view framePayload() const { return {USB_FrameData.data(), frameLength}; }

    bool USB_FrameReceived = false;
    std::uint8_t USB_FrameSource = 0;
    std::uint8_t USB_FrameAdress = 0;
    std::uint32_t USB_FrameSequenceNr = 0;
    std::array<char, kFrameBufferSize + 1> USB_FrameData{};

    bool USB_AckReceived = false;
    std::uint8_t USB_AckSource = 0;
    std::uint8_t USB_AckAdress = 0;
    std::uint32_t USB_AckSequenceNr = 0;
    std::uint32_t USB_AckChecksum = 0;

private:
    std::array<char, kFrameBufferSize> SER_frame_Buffer{};
    std::uint32_t SER_frame_Buffer_ctr = 0;  ///< 0: waiting for '!'; else characters stored
    std::size_t frameLength = 0;
};

}  // namespace soltara::link
