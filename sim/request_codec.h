#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The device's side of the frame format: it receives '%' and '#' requests and sends '!' frames.
namespace soltara::sim {

struct Request
{
    char start = 0;
    std::uint8_t address = 0;
    std::uint16_t sequence = 0;
    std::string payload;
    std::uint16_t crc = 0;  ///< the CRC the request carries; an acknowledgement echoes it
    bool crcValid = false;
    std::string raw;  ///< the frame as received, without the CR
};

/// Assembles requests from a byte stream. A start character always begins a new frame, a CR ends it.
/// Frames too short to hold the header and CRC, and frames that overflow the device's 600-byte
/// buffer, are discarded without a trace; frames with a bad CRC are returned with crcValid false,
/// so that the caller can log them before ignoring them.
class RequestParser
{
public:
    void feed(std::string_view bytes, std::vector<Request>& out);
    void reset();
    /// Bytes of a request whose end has not arrived yet.
    std::size_t unfinished() const { return collecting_ ? buffer_.size() : 0; }

private:
    std::string buffer_;
    bool collecting_ = false;
    bool overflow_ = false;
};

std::string buildAnswer(std::uint8_t address, std::uint16_t sequence, std::string_view payload);
std::string buildAcknowledgement(std::uint8_t address, std::uint16_t sequence, std::uint16_t echoedCrc);
std::string buildErrorAnswer(std::uint8_t address, std::uint16_t sequence, std::uint8_t code);
/// A built device frame with its hex digits in lower case: address, sequence number, a payload
/// made only of hex digits (after the '+' of an error answer), and the CRC, which is then computed
/// over the lower-case characters. Text payloads stay as they are. `echoedCrc`: the frame is an
/// acknowledgement, whose last four digits are the request's CRC.
std::string lowerCaseHex(std::string_view frame, bool echoedCrc);

/// Error codes of the device's "+" answers.
namespace error_code {
constexpr std::uint8_t kUnknownCommand = 0x01;
constexpr std::uint8_t kMalformedPayload = 0x04;
constexpr std::uint8_t kUnknownParameter = 0x05;
constexpr std::uint8_t kReadOnly = 0x06;
constexpr std::uint8_t kOutOfRange = 0x07;
constexpr std::uint8_t kUnknownInstance = 0x08;
}  // namespace error_code

}  // namespace soltara::sim
