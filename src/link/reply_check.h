#pragma once

#include <cstdint>

namespace soltara {
class Notifier;
}

namespace soltara::link {

class FrameDecoder;

/// What a transaction makes of the frames decoded so far.
enum class ReplyVerdict {
    None,      ///< nothing for this transaction yet: keep waiting
    Accepted,  ///< the answer or acknowledgement it waits for
    Refused,   ///< the device answered with an error code
};

/// Takes a decoded answer, if any, and checks it against a query's sequence number and address.
/// Mismatches are logged and ignored; an error answer logs its code.
ReplyVerdict takeQueryAnswer(FrameDecoder& decoder, std::uint16_t sequenceNumber, std::uint8_t address,
                             Notifier& notifier);

/// Takes a decoded acknowledgement and answer, if any, and checks them against a set's address,
/// sequence number and CRC. Only an error answer refuses; other answers are ignored.
ReplyVerdict takeSetReply(FrameDecoder& decoder, std::uint16_t sequenceNumber, std::uint8_t address,
                          std::uint16_t crc, Notifier& notifier);

}  // namespace soltara::link
