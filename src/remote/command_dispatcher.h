#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QString>
#include <QStringList>

namespace soltara::remote {

/// The reply placeholder that reports the link state when the reply is sent.
inline constexpr char kLinkStatePlaceholder[] = "!OK_IF_NO_COM_ERROR!";

/// How the link stands when a reply goes out.
struct LinkStatus
{
    bool serviceComOK = false;
    bool wrongVersionConnected = false;
};

/// Splits one message into commands ("<") and fields ("|"), calls each command's handler in
/// order and collects their reply parts.
class CommandDispatcher
{
public:
    using Handler = std::function<void(const QStringList& fields)>;

    /// Registers a handler for an exact command name (case and blanks count).
    void add(const QString& name, Handler handler);

    /// Starts a new reply (">") and runs every command of the message.
    void ProcessMessage(const QString& RxMessage);

    /// Appends one reply part.
    void DuViTCP_AddTxMessage(const QString& NewSub);

    /// The reply as sent: placeholders resolved, the last "<" (or the lone ">") replaced by CR LF.
    QByteArray finishReply(const LinkStatus& link) const;

private:
    std::map<QString, Handler> handlers;
    QString DuViTCP_TxMesssage = QStringLiteral(">");
};

}  // namespace soltara::remote
