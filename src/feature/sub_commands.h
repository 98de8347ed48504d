#pragma once

#include <functional>
#include <map>

#include <QString>
#include <QStringList>

#include "feature/command_dispatcher.h"

namespace soltara::feature {

/// How a command with sub-commands words a failed opening check.
struct SubCommandReplies
{
    std::function<QString(const QString& what)> exception = &reply::exception;
    std::function<QString(const QString& subCommand)> unknown = [](const QString&) {
        return reply::unsupportedField();
    };
};

/// The sub-commands (field 1) of one remote command, and the opening checks every such command
/// shares, in this order: the sub-command is there, it is known, the fields it needs are there, and
/// the link is up for one that acts on the device. Only then its handler runs; otherwise the reply
/// says which check failed.
class SubCommands
{
public:
    using Handler = std::function<void(const QStringList& fields)>;
    enum class Needs { Nothing, Link };

    using Replies = SubCommandReplies;

    SubCommands(CommandDispatcher& dispatcher, std::function<bool()> linkUp, Replies replies = {});

    /// `fieldNames` name the fields from field 2 on that the sub-command cannot do without, for the
    /// reply "the <name> is missing".
    void add(const QString& name, Needs needs, QStringList fieldNames, Handler handler);
    void add(const QString& name, Handler handler) { add(name, Needs::Nothing, {}, std::move(handler)); }

    void run(const QStringList& fields) const;

private:
    struct Entry
    {
        Needs needs;
        QStringList fieldNames;
        Handler handler;
    };

    CommandDispatcher& dispatcher;
    std::function<bool()> linkUp;
    Replies replies;
    std::map<QString, Entry> entries;
};

}  // namespace soltara::feature
