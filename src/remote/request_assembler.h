#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace soltara::remote {

/// Collects the bytes a remote program sends and cuts complete requests out of them: a request is
/// ">" + message + CR, and the message is the text after the last ">" before the first CR.
/// Everything received with a complete request is discarded with it.
class RequestAssembler
{
public:
    /// The longest request kept, from its ">" to its CR; a longer one is refused.
    static constexpr qsizetype kMaxPending = 64 * 1024;

    /// What the stream gave: a request's message, or the notice that a request outgrew the bound.
    struct Request
    {
        QString message;
        bool tooLong = false;

        bool operator==(const Request&) const = default;
    };

    /// Appends received bytes; bytes outside 7-bit ASCII read as "?". A request that outgrows the
    /// bound is dropped at once; the rest of it up to its CR is dropped as text without a start,
    /// and a ">" in it starts a new request as it always does.
    void append(const QByteArray& bytes);

    /// The first complete request, or the notice of a dropped one, or nothing while neither is
    /// there. Text that ends with a CR but holds no ">" is dropped so that later requests are served.
    std::optional<Request> takeRequest();

    void clear();
    qsizetype pendingSize() const { return DuViTCP_RxMessage.size(); }

private:
    /// Without a complete request only the text from the last ">" can still matter; drops the rest,
    /// and the whole when it outgrows the bound.
    void bound();

    QString DuViTCP_RxMessage;
    bool refused = false;
};

}  // namespace soltara::remote
