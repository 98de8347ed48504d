#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include <QString>
#include <QStringList>

namespace soltara::feature {

/// The reply placeholder that reports the link state when the reply is sent.
inline constexpr char kLinkStatePlaceholder[] = "!OK_IF_NO_COM_ERROR!";

/// How the link stands when a reply goes out.
struct LinkStatus
{
    bool serviceComOK = false;
    bool wrongVersionConnected = false;
};

/// The reply parts every feature's commands share.
namespace reply {
/// "OK" while the link is up, else what the station is told about it.
QString ofLinkState(const LinkStatus& link);

/// Outside text (a path, a device or file message, an echoed field) made safe for a reply: the
/// protocol's separators "|" and "<" and line breaks become spaces.
QString text(QString outside);

/// Resolved to the link state when the reply goes out: for commands that raise a pending action.
inline QString linkState() { return QLatin1String(kLinkStatePlaceholder); }
/// For commands that act at once.
inline QString ok() { return QStringLiteral("OK"); }
/// A command that failed, with a short description of why.
inline QString exception(const QString& what) { return QStringLiteral("ERROR Exception: ") + text(what); }
/// An action on the device asked for while there is no link: refused, never queued for a later one.
inline QString noLink() { return QStringLiteral("ERROR COM"); }
/// An operation asked to start while the same operation runs.
inline QString busy() { return QStringLiteral("ERROR busy"); }
/// A field 1 that the command does not know.
inline QString unsupportedField() { return QStringLiteral("Error Field 1 Parameter not supported"); }
}  // namespace reply

/// A command name registered twice: two features would answer the same command.
class DuplicateCommandError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

/// What a command without sub-commands cannot do without: this many fields after its name, and what
/// it says in place of an answer when one is missing.
struct RequiredFields
{
    int count;
    QString what;  ///< "Set Parameter needs a path and a value": the reply is its exception
};

/// The registry of remote commands. Splits one message into commands ("<") and fields ("|"), calls
/// each command's handler in order and collects their reply parts. Features register their commands
/// here; the server on top only moves the bytes.
class CommandDispatcher
{
public:
    using Handler = std::function<void(const QStringList& fields)>;
    /// A reply part decided when the reply goes out, after the pass that ran a queued action.
    using DeferredPart = std::function<QString(const LinkStatus& link)>;

    /// A reply grows no further than this: the commands left when it is reached are not run.
    static constexpr qsizetype kMaxReplyChars = 512 * 1024;

    /// Registers a handler for an exact command name (case and blanks count); a name that is already
    /// taken throws DuplicateCommandError.
    void add(const QString& name, Handler handler);
    /// Registers a command whose handler runs only when its required fields are there; otherwise the
    /// reply is the exception `required.what`.
    void add(const QString& name, RequiredFields required, Handler handler);

    bool contains(const QString& name) const { return handlers.contains(name); }

    /// Starts a new reply (">") and runs every command of the message.
    void ProcessMessage(const QString& RxMessage);

    /// Starts a new reply whose only part is `replyPart`, for a request that is not run.
    void refuse(const QString& replyPart);

    /// Appends one reply part. A part never carries "<" or a line break: they would end it.
    void DuViTCP_AddTxMessage(const QString& NewSub);

    /// Appends a part that `part` words when the reply goes out.
    void addDeferredPart(DeferredPart part);

    /// The reply as sent: placeholders and deferred parts resolved, the last "<" (or the lone ">")
    /// replaced by CR LF.
    QByteArray finishReply(const LinkStatus& link) const;

private:
    std::map<QString, Handler> handlers;
    QString DuViTCP_TxMesssage = QStringLiteral(">");
    /// Stand in the reply as a line feed, their index and a line feed: no other part holds one.
    std::vector<DeferredPart> deferredParts;
};

}  // namespace soltara::feature
