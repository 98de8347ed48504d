/*
 * Matches decoded frames to the transaction that is waiting for them. Taking a frame clears its
 * waiting flag even when the checks then reject it, so a late reply to an earlier request is
 * dropped and the caller keeps waiting.
 */
#include "link/reply_check.h"

#include <QString>

#include "common/notifier.h"
#include "link/frame_codec.h"

namespace soltara::link {
namespace {

// An error answer starts with '+' and two hex digits, so "+02" logs code 2. Missing or non-hex
// digits count as 0.
bool isErrorAnswer(const FrameDecoder& decoder, Notifier& notifier)
{
    if (decoder.frameData()[0] != '+') {
        return false;
    }
    notifier.DebugMsg(QStringLiteral("Error Code: %1").arg(HexToUc(decoder.frameData() + 1)));
    return true;
}

}  // namespace

ReplyVerdict takeQueryAnswer(FrameDecoder& decoder, std::uint16_t sequenceNumber, std::uint8_t address,
                             Notifier& notifier)
{
    if (!decoder.takeFrame()) {
        return ReplyVerdict::None;
    }
    if (decoder.USB_FrameSequenceNr != sequenceNumber) {
        notifier.DebugMsg(QStringLiteral("Wrong Sequence Nr"));
        return ReplyVerdict::None;
    }
    if (decoder.USB_FrameAdress != address) {
        notifier.DebugMsg(QStringLiteral("Wrong Address Nr"));
        return ReplyVerdict::None;
    }
    return isErrorAnswer(decoder, notifier) ? ReplyVerdict::Refused : ReplyVerdict::Accepted;
}

ReplyVerdict takeSetReply(FrameDecoder& decoder, std::uint16_t sequenceNumber, std::uint8_t address,
                          std::uint16_t crc, Notifier& notifier)
{
    // The echoed CRC ties the acknowledgement to the exact request sent, beyond its address and
    // sequence number.
    if (decoder.takeAck()) {
        if (decoder.USB_AckAdress != address) {
            notifier.DebugMsg(QStringLiteral("Wrong Address"));
        } else if (decoder.USB_AckSequenceNr != sequenceNumber) {
            notifier.DebugMsg(QStringLiteral("Wrong Sequence Nr"));
        } else if (decoder.USB_AckChecksum != crc) {
            notifier.DebugMsg(QStringLiteral("Wrong CRC"));
        } else {
            return ReplyVerdict::Accepted;
        }
    }
    // Reached only without a matching acknowledgement. A matching answer that is no error still
    // yields None, since it does not confirm a set.
    if (decoder.takeFrame()) {
        if (decoder.USB_FrameAdress != address) {
            notifier.DebugMsg(QStringLiteral("Wrong Address"));
        } else if (decoder.USB_FrameSequenceNr != sequenceNumber) {
            notifier.DebugMsg(QStringLiteral("Wrong Sequence Nr"));
        } else if (isErrorAnswer(decoder, notifier)) {
            return ReplyVerdict::Refused;
        }
    }
    return ReplyVerdict::None;
}

}  // namespace soltara::link
