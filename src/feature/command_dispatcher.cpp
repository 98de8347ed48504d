/*
 * Cuts a message into commands and fields, finds each handler by the first field and lets the
 * handlers append their parts to one shared reply. ProcessMessage or refuse begins that reply, and
 * finishReply words it with the link state at the moment of sending. Handlers run in message
 * order, and finishReply leaves the stored reply unchanged.
 */
#include "feature/command_dispatcher.h"

namespace soltara::feature {

namespace {

QString blanked(QString text, QLatin1StringView separators)
{
    for (QChar& character : text) {
        if (separators.contains(character)) {
            character = QLatin1Char(' ');
        }
    }
    return text;
}

}  // namespace

QString reply::text(QString outside) { return blanked(std::move(outside), QLatin1StringView("|<\r\n")); }

QString reply::ofLinkState(const LinkStatus& link)
{
    // A link that is up wins over the version flag when both are set.
    return link.serviceComOK            ? QStringLiteral("OK")
           : link.wrongVersionConnected ? QStringLiteral("WORNG_VERSION_CONNECTED")
                                        : noLink();
}

void CommandDispatcher::add(const QString& name, Handler handler)
{
    if (!handlers.emplace(name, std::move(handler)).second) {
        throw DuplicateCommandError("remote command registered twice: " + name.toStdString());
    }
}

void CommandDispatcher::add(const QString& name, RequiredFields required, Handler handler)
{
    // The command name is field 0, so a count of 2 needs three fields: "Name|a" has size 2 and
    // gets the exception, "Name|a|b" reaches the handler.
    add(name, [this, required, handler = std::move(handler)](const QStringList& fields) {
        if (fields.size() <= required.count) {
            DuViTCP_AddTxMessage(reply::exception(required.what));
            return;
        }
        handler(fields);
    });
}

void CommandDispatcher::ProcessMessage(const QString& RxMessage)
{
    DuViTCP_TxMesssage = QStringLiteral(">");
    deferredParts.clear();
    // Empty pieces are kept, so "A<B<" gives three commands, the last one with an empty name.
    const QStringList commands = RxMessage.split(QLatin1Char('<'));
    for (qsizetype index = 0; index < commands.size(); ++index) {
        // Checked before each command, so a single handler can still take the reply past the
        // limit. If it is reached after 7 of 10 commands, index is 7 and the reply says that 3
        // were not run.
        if (DuViTCP_TxMesssage.size() >= kMaxReplyChars) {
            DuViTCP_AddTxMessage(
                reply::exception(QStringLiteral("reply too long, the last %1 commands were not run")
                                     .arg(commands.size() - index)));
            return;
        }
        const QString& command = commands[index];
        const QStringList fields = command.split(QLatin1Char('|'));
        const auto handler = handlers.find(fields.front());
        if (command.contains(QChar(0))) {
            // A NUL would cut the field short in whatever takes it further (a path, a device text).
            DuViTCP_AddTxMessage(reply::exception(QStringLiteral("a field holds a NUL character")));
        } else if (handler == handlers.end()) {
            DuViTCP_AddTxMessage(QStringLiteral("Command not supported"));
        } else {
            handler->second(fields);
        }
    }
}

void CommandDispatcher::refuse(const QString& replyPart)
{
    DuViTCP_TxMesssage = QStringLiteral(">");
    deferredParts.clear();
    DuViTCP_AddTxMessage(replyPart);
}

void CommandDispatcher::DuViTCP_AddTxMessage(const QString& NewSub)
{
    // The "|" stays, because a handler may use it to separate fields within its part.
    DuViTCP_TxMesssage += blanked(NewSub, QLatin1StringView("<\r\n")) + QLatin1Char('<');
}

void CommandDispatcher::addDeferredPart(DeferredPart part)
{
    // Written directly, since DuViTCP_AddTxMessage would blank the line feeds that mark the place.
    DuViTCP_TxMesssage += QStringLiteral("\n%1\n<").arg(deferredParts.size());
    deferredParts.push_back(std::move(part));
}

QByteArray CommandDispatcher::finishReply(const LinkStatus& link) const
{
    QString reply = DuViTCP_TxMesssage;
    // Done before the deferred parts are filled in, so their text is not searched for the
    // placeholder.
    reply.replace(QLatin1String(kLinkStatePlaceholder), reply::ofLinkState(link));
    for (std::size_t index = 0; index < deferredParts.size(); ++index) {
        reply.replace(QStringLiteral("\n%1\n").arg(index),
                      blanked(deferredParts[index](link), QLatin1StringView("<\r\n")));
    }
    reply.chop(1);
    reply += QStringLiteral("\r\n");
    // Replies are 7-bit ASCII on the wire.
    QByteArray bytes = reply.toLatin1();
    for (char& byte : bytes) {
        // Latin-1 still holds characters from 0x80 up, such as the degree sign. The cast is needed
        // because a signed char would be negative there and pass as ASCII.
        if (static_cast<unsigned char>(byte) >= 0x80) {
            byte = '?';
        }
    }
    return bytes;
}

}  // namespace soltara::feature
