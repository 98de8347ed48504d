#pragma once

#include <optional>
#include <string_view>

#include <QByteArray>
#include <QDeadlineTimer>

namespace soltara::link {

struct WaitClass;

/// Moves bytes to and from the device, and nothing else: what the bytes mean is the link's
/// business. A transport that breaks says why in the debug output once and stays broken until it
/// is opened again.
class Transport
{
public:
    virtual ~Transport() = default;

    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    /// Writes all of `bytes`, waiting at most until `deadline`; false when the transport broke.
    virtual bool write(std::string_view bytes, const QDeadlineTimer& deadline) = 0;
    /// What arrives before `deadline`, returned as soon as anything does (empty when nothing came in
    /// time); nothing when the transport broke.
    virtual std::optional<QByteArray> read(const QDeadlineTimer& deadline) = 0;

    /// How long a request sent now waits for its answer, from the row of the selected wait class.
    virtual int answerBudgetMs(const WaitClass& waitClass) const = 0;
    /// Whether a request left unanswered is sent again: a serial line can lose a frame, a stream
    /// cannot, and a second copy on it would only be answered twice.
    virtual bool resendsUnanswered() const = 0;
    /// Whether a set to the broadcast address is done once sent: on the serial bus no device answers
    /// a broadcast, while a TCP set waits for its acknowledgement like any other.
    virtual bool broadcastGoesUnanswered() const = 0;
    /// Called when an answer did not come in time.
    virtual void noteTimeout() {}
};

}  // namespace soltara::link
