#include "feature/command_dispatcher.h"

namespace soltara::feature {

void CommandDispatcher::add(const QString& name, Handler handler)
{
    if (!handlers.emplace(name, std::move(handler)).second) {
        throw DuplicateCommandError("remote command registered twice: " + name.toStdString());
    }
}

void CommandDispatcher::ProcessMessage(const QString& RxMessage)
{
    DuViTCP_TxMesssage = QStringLiteral(">");
    for (const QString& command : RxMessage.split(QLatin1Char('<'))) {
        const QStringList fields = command.split(QLatin1Char('|'));
        const auto handler = handlers.find(fields.front());
        if (handler == handlers.end()) {
            DuViTCP_AddTxMessage(QStringLiteral("Command not supported"));
        } else {
            handler->second(fields);
        }
    }
}

void CommandDispatcher::refuse(const QString& replyPart)
{
    DuViTCP_TxMesssage = QStringLiteral(">");
    DuViTCP_AddTxMessage(replyPart);
}

void CommandDispatcher::DuViTCP_AddTxMessage(const QString& NewSub)
{
    DuViTCP_TxMesssage += NewSub + QLatin1Char('<');
}

QByteArray CommandDispatcher::finishReply(const LinkStatus& link) const
{
    QString reply = DuViTCP_TxMesssage;
    const QString linkState = link.serviceComOK            ? QStringLiteral("OK")
                              : link.wrongVersionConnected ? QStringLiteral("WORNG_VERSION_CONNECTED")
                                                           : reply::noLink();
    reply.replace(QLatin1String(kLinkStatePlaceholder), linkState);
    reply.chop(1);
    reply += QStringLiteral("\r\n");
    // Replies are 7-bit ASCII on the wire.
    QByteArray bytes = reply.toLatin1();
    for (char& byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            byte = '?';
        }
    }
    return bytes;
}

}  // namespace soltara::feature
