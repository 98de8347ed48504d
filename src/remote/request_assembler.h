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
    /// Pending text is bounded; past this, only the text from the last ">" on is kept.
    static constexpr qsizetype kMaxPending = 64 * 1024;

    /// Appends received bytes; bytes outside 7-bit ASCII read as "?".
    void append(const QByteArray& bytes);

    /// The message of the first complete request, or nothing while none is complete. Text that ends
    /// with a CR but holds no ">" is dropped so that later requests are still served.
    std::optional<QString> takeRequest();

    void clear() { DuViTCP_RxMessage.clear(); }
    qsizetype pendingSize() const { return DuViTCP_RxMessage.size(); }

private:
    QString DuViTCP_RxMessage;
};

}  // namespace soltara::remote
