#include "remote/request_assembler.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRemote, "svc.remote")

namespace soltara::remote {

void RequestAssembler::append(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text.append(code < 0x80 ? QChar(code) : QLatin1Char('?'));
    }
    DuViTCP_RxMessage += text;
    if (DuViTCP_RxMessage.size() > kMaxPending) {
        // A peer that never ends its request must not grow our memory without limit.
        const auto lastStart = DuViTCP_RxMessage.lastIndexOf(QLatin1Char('>'));
        DuViTCP_RxMessage = lastStart >= 0 ? DuViTCP_RxMessage.mid(lastStart).right(kMaxPending) : QString();
        qCDebug(lcRemote) << "remote request longer than" << kMaxPending << "characters; trimmed";
    }
}

std::optional<QString> RequestAssembler::takeRequest()
{
    for (;;) {
        const auto end = DuViTCP_RxMessage.indexOf(QLatin1Char('\r'));
        if (end < 0) {
            return std::nullopt;
        }
        const auto start = DuViTCP_RxMessage.lastIndexOf(QLatin1Char('>'), end);
        if (start >= 0) {
            QString message = DuViTCP_RxMessage.mid(start + 1, end - start - 1);
            DuViTCP_RxMessage.clear();
            return message;
        }
        // A CR without a ">" before it is no request: drop it and look further.
        DuViTCP_RxMessage.remove(0, end + 1);
        qCDebug(lcRemote) << "remote text without a request start dropped";
    }
}

}  // namespace soltara::remote
