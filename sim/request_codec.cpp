/*
 * Cuts a stream of received bytes into Request values and builds the frames that go back. A frame
 * is a start character, two hex digits of address, four of sequence number, the payload, four of
 * CRC and the end character. The parser keeps a partial frame between calls to feed, so a request
 * may arrive in any number of pieces. Answers and error answers get a CRC of their own, and
 * lowerCaseHex reworks a frame that is already complete.
 */
#include "sim/request_codec.h"

#include <algorithm>
#include <cctype>

#include "link/frame_codec.h"

namespace soltara::sim {

using link::kControlStart;
using link::kDeviceStart;
using link::kFrameBufferSize;
using link::kFrameEnd;
using link::kServiceStart;

void RequestParser::feed(std::string_view bytes, std::vector<Request>& out)
{
    for (char c : bytes) {
        // Tested before anything else, so a start character inside an unfinished frame drops that
        // frame and begins anew. A payload can therefore contain neither of the two characters.
        if (c == kServiceStart || c == kControlStart) {
            buffer_.assign(1, c);
            collecting_ = true;
            overflow_ = false;
            continue;
        }
        if (!collecting_) {
            continue;
        }
        if (c != kFrameEnd) {
            // A full buffer takes no more bytes, but collecting goes on to the end character. The
            // flag is what keeps the cut-off frame from being parsed there as if it were whole.
            if (buffer_.size() < kFrameBufferSize) {
                buffer_.push_back(c);
            } else {
                overflow_ = true;
            }
            continue;
        }
        collecting_ = false;
        // 11 is a frame with an empty payload: 1 start character, 2 address, 4 sequence and 4 CRC
        // digits. The offsets below rely on this minimum.
        if (overflow_ || buffer_.size() < 11) {
            continue;
        }
        Request request;
        const char* p = buffer_.c_str();
        request.start = buffer_[0];
        request.address = link::HexToUc(p + 1);
        request.sequence = static_cast<std::uint16_t>(link::HexToUi(p + 3));
        // "%010001?IF5800" has 14 characters, so the payload is the 14 - 11 = 3 from index 7:
        // "?IF".
        request.payload = buffer_.substr(7, buffer_.size() - 11);
        request.crc = static_cast<std::uint16_t>(link::HexToUi(p + buffer_.size() - 4));
        request.crcValid =
            link::crc16(std::string_view(buffer_).substr(0, buffer_.size() - 4)) == request.crc;
        request.raw = buffer_;
        out.push_back(std::move(request));
    }
}

void RequestParser::reset()
{
    buffer_.clear();
    collecting_ = false;
    overflow_ = false;
}

std::string buildAnswer(std::uint8_t address, std::uint16_t sequence, std::string_view payload)
{
    std::string frame;
    frame.reserve(12 + payload.size());
    frame.push_back(kDeviceStart);
    frame += link::ucHex(address);
    frame += link::uiHex(sequence);
    frame += payload;
    // The CRC covers all that has been appended so far, start character included, so it must come
    // after the payload and before the end character.
    frame += link::uiHex(link::crc16(frame));
    frame.push_back(kFrameEnd);
    return frame;
}

// Without payload or CRC of its own: the echoed CRC fills the last four digits, which makes 12
// characters with the end character.
std::string buildAcknowledgement(std::uint8_t address, std::uint16_t sequence, std::uint16_t echoedCrc)
{
    std::string frame;
    frame.push_back(kDeviceStart);
    frame += link::ucHex(address);
    frame += link::uiHex(sequence);
    frame += link::uiHex(echoedCrc);
    frame.push_back(kFrameEnd);
    return frame;
}

std::string buildErrorAnswer(std::uint8_t address, std::uint16_t sequence, std::uint8_t code)
{
    std::string payload(1, '+');
    payload += link::ucHex(code);
    return buildAnswer(address, sequence, payload);
}

std::string lowerCaseHex(std::string_view frame, bool echoedCrc)
{
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'F') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    };
    if (frame.size() < 12 || frame.back() != kFrameEnd) {
        return std::string(frame);
    }
    const std::string_view body = frame.substr(0, frame.size() - 5);  // up to the CRC
    const std::string_view crc = frame.substr(frame.size() - 5, 4);
    std::string payload(body.substr(7));
    const std::size_t digits = payload.starts_with('+') ? 1 : 0;
    // One character that is no hex digit keeps the whole payload as it is: "+0A" becomes "+0a",
    // "A-1" stays. An empty payload counts as all hex.
    const bool allHex = std::all_of(payload.begin() + static_cast<std::ptrdiff_t>(digits), payload.end(),
                                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (allHex) {
        payload = lower(payload);
    }
    std::string out = lower(body.substr(0, 7)) + payload;
    // Computed only now, because the CRC must match the lower-case characters. An echoed CRC
    // belongs to the request and changes only its case.
    out += echoedCrc ? lower(crc) : lower(link::uiHex(link::crc16(out)));
    out.push_back(kFrameEnd);
    return out;
}

}  // namespace soltara::sim
