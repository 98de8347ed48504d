#include "sim/uart_receiver.h"

#include <algorithm>
#include <numeric>

namespace soltara::sim {
namespace {

constexpr std::uint64_t kBitsPerByte = 10;  // start, 8 data, stop

/// The sender's line level over time, in units where both bit lengths are whole numbers.
class SentLine
{
public:
    SentLine(std::string_view bytes, std::uint64_t bitLength) : bytes_(bytes), bitLength_(bitLength) {}

    std::uint64_t bitCount() const { return bytes_.size() * kBitsPerByte; }
    /// The level of bit slot `slot` (past the end: idle, high).
    bool levelOfSlot(std::uint64_t slot) const
    {
        if (slot >= bitCount()) {
            return true;
        }
        const std::uint64_t position = slot % kBitsPerByte;
        if (position == 0) {
            return false;
        }
        if (position == kBitsPerByte - 1) {
            return true;
        }
        const auto byte = static_cast<unsigned char>(bytes_[slot / kBitsPerByte]);
        return ((byte >> (position - 1)) & 1u) != 0;
    }
    bool levelAt(std::uint64_t time) const { return levelOfSlot(time / bitLength_); }
    /// The line falls at the start of `slot` (it is idle, high, before slot 0).
    bool fallsAt(std::uint64_t slot) const
    {
        return !levelOfSlot(slot) && (slot == 0 || levelOfSlot(slot - 1));
    }
    std::uint64_t bitLength() const { return bitLength_; }

private:
    std::string_view bytes_;
    std::uint64_t bitLength_;
};

}  // namespace

std::string uartReceive(std::string_view sent, std::uint32_t sendBaud, std::uint32_t receiveBaud)
{
    if (sendBaud == receiveBaud || sendBaud == 0 || receiveBaud == 0) {
        return std::string(sent);
    }
    // Time unit 1 / (2 · lcm(send, receive)) s: a sent bit, a received bit and half a received bit
    // are then all whole numbers of units.
    const std::uint64_t divisor = std::gcd(sendBaud, receiveBaud);
    const SentLine line(sent, 2 * (receiveBaud / divisor));
    const std::uint64_t receivedBit = 2 * (sendBaud / divisor);
    const std::uint64_t halfBit = sendBaud / divisor;

    std::string received;
    std::uint64_t hunt = 0;  // the receiver looks for a start bit from here on
    std::uint64_t slot = 0;
    for (;;) {
        // The level changes only at the sender's bit boundaries: look for the first falling one at
        // or after `hunt`.
        slot = std::max(slot, (hunt + line.bitLength() - 1) / line.bitLength());
        while (slot < line.bitCount() && !line.fallsAt(slot)) {
            ++slot;
        }
        if (slot >= line.bitCount()) {
            return received;
        }
        const std::uint64_t edge = slot * line.bitLength();
        const std::uint64_t middle = edge + halfBit;
        if (line.levelAt(middle)) {
            hunt = middle;  // a glitch, not a start bit
            ++slot;
            continue;
        }
        unsigned value = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (line.levelAt(middle + (bit + 1) * receivedBit)) {
                value |= 1u << bit;
            }
        }
        const std::uint64_t stop = middle + 9 * receivedBit;
        received.push_back(line.levelAt(stop) ? static_cast<char>(value) : '\0');
        hunt = stop;
        ++slot;
    }
}

}  // namespace soltara::sim
