/*
 * Sends request lines through a command dispatcher and compares the exact bytes of each reply. A
 * message is split at "<" into commands and at "|" into fields; the handler registered under a
 * command's name queues its texts in the same dispatcher, and finishReply then joins them into one
 * line. The handlers hold the dispatcher by reference and the queued texts live inside it, so a
 * message has to be processed before its reply is taken. The last test puts a table of
 * sub-commands behind ordinary commands of the dispatcher.
 */
#include "feature/command_dispatcher.h"
#include "feature/sub_commands.h"

#include <gtest/gtest.h>

using namespace soltara::feature;

namespace {

// The default link state is the one for which the link placeholder turns into OK, so tests that do
// not depend on the link can leave it out.
QByteArray run(CommandDispatcher& dispatcher, const QString& message, LinkStatus link = {true, false})
{
    // Handlers run during this call and queue their answers. Taking the reply afterwards also
    // clears them, so the same dispatcher can serve the next request without old answers showing
    // up.
    dispatcher.ProcessMessage(message);
    return dispatcher.finishReply(link);
}

}  // namespace

TEST(CommandDispatcher, RepliesInOrderWithPlaceholders)
{
    CommandDispatcher dispatcher;
    QStringList seen;
    dispatcher.add("Reset", [&](const QStringList& fields) {
        seen << fields.join('|');
        dispatcher.DuViTCP_AddTxMessage("OK");
    });
    // The handler does not know the link state: it queues a placeholder, and finishReply puts in
    // the text that fits the link it is given.
    dispatcher.add("Is Connected",
                   [&](const QStringList&) { dispatcher.DuViTCP_AddTxMessage(kLinkStatePlaceholder); });
    dispatcher.add("Quiet", [](const QStringList&) {});

    EXPECT_EQ(run(dispatcher, "Is Connected"), ">OK\r\n");
    EXPECT_EQ(run(dispatcher, "Is Connected", {false, false}), ">ERROR COM\r\n");
    EXPECT_EQ(run(dispatcher, "Is Connected", {false, true}), ">WORNG_VERSION_CONNECTED\r\n");
    EXPECT_EQ(run(dispatcher, "Reset<Is Connected"), ">OK<OK\r\n");
    // A trailing "<" starts one more command with an empty name, and that command gets an answer
    // of its own.
    EXPECT_EQ(run(dispatcher, "Reset<"), ">OK<Command not supported\r\n");
    EXPECT_EQ(run(dispatcher, "is connected"), ">Command not supported\r\n");
    EXPECT_EQ(run(dispatcher, " Reset"), ">Command not supported\r\n") << "fields are not trimmed";
    // With nothing queued there is no leading ">" either, just the line end.
    EXPECT_EQ(run(dispatcher, "Quiet"), "\r\n");
    EXPECT_EQ(run(dispatcher, "Reset|a|b"), ">OK\r\n");
    EXPECT_EQ(seen.last(), "Reset|a|b") << "handlers get every field, the name first";
}

TEST(CommandDispatcher, ANameTakenTwiceFailsWithTheName)
{
    CommandDispatcher dispatcher;
    dispatcher.add("Bootloader", [](const QStringList&) {});
    // Caught by hand instead of with EXPECT_THROW, because the text of the error is checked too.
    try {
        dispatcher.add("Bootloader", [](const QStringList&) {});
        FAIL() << "the second registration was accepted";
    } catch (const DuplicateCommandError& error) {
        EXPECT_STREQ(error.what(), "remote command registered twice: Bootloader");
    }
    // Names are exact: another case is another command.
    EXPECT_NO_THROW(dispatcher.add("bootloader", [](const QStringList&) {}));
}

TEST(CommandDispatcher, ACommandRunsOnlyWithItsRequiredFields)
{
    CommandDispatcher dispatcher;
    QStringList seen;
    // The 2 counts the fields after the name: "Set Parameter|a" has one, so it is refused with the
    // text given here and the handler does not run.
    dispatcher.add("Set Parameter", {2, "Set Parameter needs a path and a value"},
                   [&](const QStringList& fields) {
                       seen << fields.join('|');
                       dispatcher.DuViTCP_AddTxMessage("OK");
                   });
    EXPECT_EQ(run(dispatcher, "Set Parameter|a"),
              ">ERROR Exception: Set Parameter needs a path and a value\r\n");
    EXPECT_EQ(run(dispatcher, "Set Parameter"),
              ">ERROR Exception: Set Parameter needs a path and a value\r\n");
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(run(dispatcher, "Set Parameter|a|"), ">OK\r\n") << "an empty field is a field";
    EXPECT_EQ(run(dispatcher, "Set Parameter|a|1<Set Parameter"),
              ">OK<ERROR Exception: Set Parameter needs a path and a value\r\n");
    EXPECT_EQ(seen, QStringList({"Set Parameter|a|", "Set Parameter|a|1"}));
}

TEST(CommandDispatcher, OutsideTextNeverBreaksTheReplyApart)
{
    CommandDispatcher dispatcher;
    dispatcher.add("Echo", [&](const QStringList& fields) {
        // value(1) gives an empty string when the request has no second field, where indexing
        // would be out of range.
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("Unknown sub command: ") + fields.value(1));
    });
    dispatcher.add("Fail", [&](const QStringList&) {
        // CR and LF are replaced one by one, hence the two spaces before "d.ini" in the expected
        // reply.
        dispatcher.DuViTCP_AddTxMessage(reply::exception("Cannot read /tmp/a|b<c\r\nd.ini: gone"));
    });
    dispatcher.add("Status", [&](const QStringList&) {
        // reply::text cleans its own argument alone, so the separators written in front of it
        // survive while the "|" inside the message becomes a space.
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("Error|0|") + reply::text("line 3: a|b"));
    });

    // Echo queues the text without reply::text, yet its line breaks still come out as spaces; a
    // raw one would end the reply line early.
    EXPECT_EQ(run(dispatcher, "Echo|x\ny\rz"), ">Unknown sub command: x y z\r\n");
    EXPECT_EQ(run(dispatcher, "Fail<Echo|ok"),
              ">ERROR Exception: Cannot read /tmp/a b c  d.ini: gone<Unknown sub command: ok\r\n");
    EXPECT_EQ(run(dispatcher, "Status"), ">Error|0|line 3: a b\r\n") << "only the text's own separators go";
}

TEST(CommandDispatcher, ACommandWithANulIsRefusedAndTheOthersRun)
{
    CommandDispatcher dispatcher;
    QStringList seen;
    dispatcher.add("Import Config", [&](const QStringList& fields) {
        seen << fields.value(1);
        dispatcher.DuViTCP_AddTxMessage("OK");
    });
    const QString message =
        QStringLiteral("Import Config|/tmp/a") + QChar(0) + QStringLiteral(".ini<Import Config|b.ini");

    EXPECT_EQ(run(dispatcher, message), ">ERROR Exception: a field holds a NUL character<OK\r\n");
    // The refused command never reached its handler, and the one after it was not affected.
    EXPECT_EQ(seen, QStringList{"b.ini"});
}

TEST(CommandDispatcher, AReplyStopsGrowingAtItsBoundAndSaysHowManyCommandsWereLeft)
{
    CommandDispatcher dispatcher;
    int runs = 0;
    const QString block(10 * 1024, QLatin1Char('7'));
    dispatcher.add("DSO", [&](const QStringList&) {
        ++runs;
        dispatcher.DuViTCP_AddTxMessage(block);
    });
    QStringList commands;
    for (int i = 0; i < 4000; ++i) {
        commands << QStringLiteral("DSO");
    }

    const QByteArray reply = run(dispatcher, commands.join('<'));

    // The command that crosses the bound still runs, hence the + 1. With a bound of 100000, for
    // example, 100000 / 10241 gives 9 whole blocks with their separators, and the tenth run passes
    // the bound and is the last.
    const int taken = static_cast<int>(CommandDispatcher::kMaxReplyChars / (block.size() + 1)) + 1;
    EXPECT_EQ(runs, taken);
    // The bound may be passed by one whole block; the 200 leaves room for the framing and the
    // closing error text.
    EXPECT_LE(reply.size(), CommandDispatcher::kMaxReplyChars + block.size() + 200);
    EXPECT_TRUE(reply.endsWith(
        QStringLiteral("<ERROR Exception: reply too long, the last %1 commands were not run\r\n")
            .arg(4000 - taken)
            .toLatin1()))
        << reply.right(120).toStdString();
}

TEST(SubCommands, CheckPresenceNameFieldsAndLinkInThatOrderBeforeTheHandlerRuns)
{
    CommandDispatcher dispatcher;
    // The table's link check reads this variable by reference, so it sees the value that each case
    // sets just before its request.
    bool linkUp = false;
    QStringList ran;
    SubCommands table(dispatcher, [&] { return linkUp; });
    // The field names are also the words of the error: without the second field the reply says
    // that the mode is missing.
    table.add("Load", SubCommands::Needs::Link, {"file path", "mode"}, [&](const QStringList& fields) {
        ran << fields.join('|');
        dispatcher.DuViTCP_AddTxMessage("OK");
    });
    table.add("Get Status", [&](const QStringList&) { dispatcher.DuViTCP_AddTxMessage("Idle"); });
    // The whole list is handed on, so field 0 is "Table", field 1 picks the sub-command and its
    // own fields start at 2.
    dispatcher.add("Table", [&](const QStringList& fields) { table.run(fields); });

    // "Table|Load|a.csv" reports the missing mode even with the link down, which shows that fields
    // are checked before the link. Get Status was added without a link requirement and answers
    // while the link is down.
    const struct
    {
        const char* request;
        bool linkUp;
        const char* reply;
    } cases[] = {
        {"Table", true, ">ERROR Exception: the sub-command is missing\r\n"},
        {"Table|load", true, ">Error Field 1 Parameter not supported\r\n"},
        {"Table|Load", true, ">ERROR Exception: the file path is missing\r\n"},
        {"Table|Load|a.csv", true, ">ERROR Exception: the mode is missing\r\n"},
        {"Table|Load|a.csv", false, ">ERROR Exception: the mode is missing\r\n"},
        {"Table|Load|a.csv|fast", false, ">ERROR COM\r\n"},
        {"Table|Load|a.csv|fast", true, ">OK\r\n"},
        {"Table|Get Status", false, ">Idle\r\n"},
    };
    for (const auto& c : cases) {
        linkUp = c.linkUp;
        EXPECT_EQ(run(dispatcher, c.request), c.reply) << c.request << ", link " << c.linkUp;
    }
    EXPECT_EQ(ran, QStringList{"Table|Load|a.csv|fast"}) << "only a request that passed every check runs";

    // These two functions replace the default wording: the first is used for a missing part, the
    // second for an unknown sub-command, whose name it receives.
    SubCommands worded(dispatcher, [] { return true; },
                       {[](const QString& what) { return "Oops: " + what; },
                        [](const QString& name) { return "Unknown: " + name; }});
    dispatcher.add("Worded", [&](const QStringList& fields) { worded.run(fields); });
    EXPECT_EQ(run(dispatcher, "Worded"), ">Oops: the sub-command is missing\r\n");
    EXPECT_EQ(run(dispatcher, "Worded|Flash"), ">Unknown: Flash\r\n");
}
