/*
 * Keeps a table of named handlers for one remote command and picks one by field 1 of the request.
 * add fills the table; run checks a request against the entry it finds and hands the whole field
 * list to the handler. A failed check sends one reply and stops there, while a request that passes
 * is left to its handler to answer.
 */
#include "feature/sub_commands.h"

namespace soltara::feature {

SubCommands::SubCommands(CommandDispatcher& commandDispatcher, std::function<bool()> isLinkUp,
                         Replies failureReplies)
    : dispatcher(commandDispatcher), linkUp(std::move(isLinkUp)), replies(std::move(failureReplies))
{}

void SubCommands::add(const QString& name, Needs needs, QStringList fieldNames, Handler handler)
{
    // A name added a second time replaces the earlier entry.
    entries[name] = Entry{needs, std::move(fieldNames), std::move(handler)};
}

void SubCommands::run(const QStringList& fields) const
{
    if (fields.size() < 2) {
        dispatcher.DuViTCP_AddTxMessage(replies.exception(QStringLiteral("the sub-command is missing")));
        return;
    }
    const auto entry = entries.find(fields.at(1));
    if (entry == entries.end()) {
        dispatcher.DuViTCP_AddTxMessage(replies.unknown(fields.at(1)));
        return;
    }
    const Entry& subCommand = entry->second;
    for (qsizetype i = 0; i < subCommand.fieldNames.size(); ++i) {
        // Field name i belongs to field 2 + i: with one name and two fields, 2 <= 2 reports it
        // missing. A field that is there but empty passes.
        if (fields.size() <= 2 + i) {
            dispatcher.DuViTCP_AddTxMessage(
                replies.exception(QStringLiteral("the %1 is missing").arg(subCommand.fieldNames.at(i))));
            return;
        }
    }
    // Requests for the device are refused without it, never kept for a device that comes later.
    if (subCommand.needs == Needs::Link && !linkUp()) {
        dispatcher.DuViTCP_AddTxMessage(reply::noLink());
        return;
    }
    subCommand.handler(fields);
}

}  // namespace soltara::feature
