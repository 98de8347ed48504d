#include "remote/request_assembler.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRemote, "svc.remote")

namespace soltara::remote {

void RequestAssembler::append(const QByteArray& bytes)
{
    // Requests are 7-bit ASCII: any other byte stands as "?".
    QString text = QString::fromLatin1(bytes);
    for (QChar& character : text) {
        if (character.unicode() >= 0x80) {
            character = QLatin1Char('?');
        }
    }
    DuViTCP_RxMessage += text;
    if (!DuViTCP_RxMessage.contains(QLatin1Char('\r'))) {
        bound();
    }
}

void RequestAssembler::bound()
{
    const auto lastStart = DuViTCP_RxMessage.lastIndexOf(QLatin1Char('>'));
    if (lastStart < 0) {
        DuViTCP_RxMessage.clear();
        return;
    }
    DuViTCP_RxMessage.remove(0, lastStart);
    if (DuViTCP_RxMessage.size() > kMaxPending) {
        qCDebug(lcRemote) << "remote request longer than" << kMaxPending << "characters; refused";
        // The rest of it up to its CR has no start of its own and goes like any such text.
        DuViTCP_RxMessage.clear();
        refused = true;
    }
}

std::optional<RequestAssembler::Request> RequestAssembler::takeRequest()
{
    for (;;) {
        if (refused) {
            refused = false;
            return Request{QString(), true};
        }
        const auto end = DuViTCP_RxMessage.indexOf(QLatin1Char('\r'));
        if (end < 0) {
            return std::nullopt;
        }
        const auto start = DuViTCP_RxMessage.lastIndexOf(QLatin1Char('>'), end);
        if (start >= 0) {
            const bool tooLong = end - start > kMaxPending;
            if (tooLong) {
                qCDebug(lcRemote) << "remote request longer than" << kMaxPending << "characters; refused";
            }
            Request request{tooLong ? QString() : DuViTCP_RxMessage.mid(start + 1, end - start - 1), tooLong};
            DuViTCP_RxMessage.clear();
            return request;
        }
        // A CR without a ">" before it is no request: drop it and look further.
        DuViTCP_RxMessage.remove(0, end + 1);
        qCDebug(lcRemote) << "remote text without a request start dropped";
        if (!DuViTCP_RxMessage.contains(QLatin1Char('\r'))) {
            bound();
        }
    }
}

void RequestAssembler::clear()
{
    DuViTCP_RxMessage.clear();
    refused = false;
}

}  // namespace soltara::remote
