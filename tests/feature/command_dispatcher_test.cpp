#include "feature/command_dispatcher.h"

#include <gtest/gtest.h>

using namespace soltara::feature;

namespace {

QByteArray run(CommandDispatcher& dispatcher, const QString& message, LinkStatus link = {true, false})
{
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
    dispatcher.add("Is Connected",
                   [&](const QStringList&) { dispatcher.DuViTCP_AddTxMessage(kLinkStatePlaceholder); });
    dispatcher.add("Quiet", [](const QStringList&) {});

    EXPECT_EQ(run(dispatcher, "Is Connected"), ">OK\r\n");
    EXPECT_EQ(run(dispatcher, "Is Connected", {false, false}), ">ERROR COM\r\n");
    EXPECT_EQ(run(dispatcher, "Is Connected", {false, true}), ">WORNG_VERSION_CONNECTED\r\n");
    EXPECT_EQ(run(dispatcher, "Reset<Is Connected"), ">OK<OK\r\n");
    EXPECT_EQ(run(dispatcher, "Reset<"), ">OK<Command not supported\r\n");
    EXPECT_EQ(run(dispatcher, "is connected"), ">Command not supported\r\n");
    EXPECT_EQ(run(dispatcher, " Reset"), ">Command not supported\r\n") << "fields are not trimmed";
    EXPECT_EQ(run(dispatcher, "Quiet"), "\r\n");
    EXPECT_EQ(run(dispatcher, "Reset|a|b"), ">OK\r\n");
    EXPECT_EQ(seen.last(), "Reset|a|b") << "handlers get every field, the name first";
}

TEST(CommandDispatcher, ANameTakenTwiceFailsWithTheName)
{
    CommandDispatcher dispatcher;
    dispatcher.add("Bootloader", [](const QStringList&) {});
    try {
        dispatcher.add("Bootloader", [](const QStringList&) {});
        FAIL() << "the second registration was accepted";
    } catch (const DuplicateCommandError& error) {
        EXPECT_STREQ(error.what(), "remote command registered twice: Bootloader");
    }
    // Names are exact: another case is another command.
    EXPECT_NO_THROW(dispatcher.add("bootloader", [](const QStringList&) {}));
}
