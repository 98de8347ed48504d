// Everything that grows, filled past its bound in the whole program against the virtual device: the
// stations that wait for the remote interface, the reply to one request, the debug output and the
// monitor history's setting.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextBlock>

#include "app/device_services.h"
#include "app/message_policy.h"
#include "feature/command_dispatcher.h"
#include "monitor/monitor_history_module.h"
#include "remote/command_server.h"
#include "remote/connection_listener.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

class Bounds : public test::ProgramFixture
{
protected:
    /// The program with the remote interface on a free port and connected to a virtual device.
    void startConnected()
    {
        device = test::startTcpDevice();
        load({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0"), QStringLiteral("/IP"),
              test::hostOf(*device)});
        ASSERT_TRUE(f.passUntilConnected());
        ASSERT_NE(server().listeningPort(), 0);
    }

    remote::CommandServer& server() { return f.form->deviceServices().commandServer(); }

    std::unique_ptr<test::RemoteStation> connectStation()
    {
        return std::make_unique<test::RemoteStation>(f, server().listeningPort());
    }

    std::unique_ptr<sim::VirtualDevice> device;
};

}  // namespace

TEST_F(Bounds, StationsBeyondTheWaitingOnesAreAnsweredBusyAndClosed)
{
    startConnected();
    auto served = connectStation();
    pass();
    ASSERT_EQ(server().state(), 2) << "accepted";
    std::vector<std::unique_ptr<test::RemoteStation>> waiting;
    for (std::size_t i = 0; i < remote::ConnectionListener::kMaxWaiting; ++i) {
        waiting.push_back(connectStation());
    }
    pass();  // all of them wait now
    std::vector<std::unique_ptr<test::RemoteStation>> late;
    for (int i = 0; i < 3; ++i) {
        late.push_back(connectStation());
    }
    for (auto& station : late) {
        EXPECT_EQ(station->readUntilClosed(), ">ERROR busy\r\n");
    }
    pass();
    EXPECT_TRUE(f.debugText().contains(QStringLiteral("Remote command interface busy:")))
        << f.debugText().toStdString();

    // Stations that give up waiting make room for new ones.
    for (int i = 0; i < 2; ++i) {
        waiting.back()->socket().abort();
        waiting.pop_back();
    }
    for (int i = 0; i < 2; ++i) {
        waiting.push_back(connectStation());
    }
    auto turnedAway = connectStation();
    EXPECT_EQ(turnedAway->readUntilClosed(), ">ERROR busy\r\n") << "the room is taken again";

    // The station being served and the ones that wait are untouched; the first of those is served
    // once the station before it leaves.
    EXPECT_EQ(served->ask(">Is Connected\r"), ">OK\r\n");
    for (auto& station : waiting) {
        EXPECT_EQ(station->socket().state(), QAbstractSocket::ConnectedState);
    }
    served->socket().disconnectFromHost();
    served.reset();
    EXPECT_EQ(waiting.front()->ask(">Is Connected\r"), ">OK\r\n");
    for (std::size_t i = 0; i + 1 < waiting.size(); ++i) {
        waiting[i]->socket().disconnectFromHost();
    }
    EXPECT_EQ(waiting.back()->ask(">Is Connected\r"), ">OK\r\n") << "one that came after the others left";
}

TEST_F(Bounds, TheReplyToOneRequestStopsAtItsBoundAndTheNextRequestIsServed)
{
    startConnected();
    auto station = connectStation();
    pass();
    // Every empty command adds "Command not supported": 60000 of them would make a reply of 1.3 MB.
    constexpr int kCommands = 60000;
    const QByteArray reply = station->ask(">" + QByteArray(kCommands - 1, '<') + "\r");
    ASSERT_TRUE(reply.startsWith(">Command not supported<")) << reply.left(80).toStdString();
    EXPECT_LE(reply.size(), feature::CommandDispatcher::kMaxReplyChars + 200);
    const QList<QByteArray> parts = reply.mid(1).chopped(2).split('<');
    const int run = static_cast<int>(parts.size()) - 1;
    EXPECT_EQ(parts.back(),
              QStringLiteral("ERROR Exception: reply too long, the last %1 commands were not run")
                  .arg(kCommands - run)
                  .toLatin1());
    EXPECT_EQ(parts.count("Command not supported"), run) << "every command run has its part";
    EXPECT_EQ(station->ask(">Is Connected\r"), ">OK\r\n");
}

TEST_F(Bounds, TheDebugOutputKeepsTheNewestLinesWithinItsCharacters)
{
    startConnected();
    auto* debug = f.get<QPlainTextEdit>("textBox_debug");
    // Long lines such as echoed device answers and paths: 1.2 million characters of them.
    const QString filler(9'990, QLatin1Char('x'));
    for (int i = 0; i < 120; ++i) {
        f.form->DebugMsg(QStringLiteral("long %1 ").arg(i, 3, 10, QLatin1Char('0')) + filler);
    }
    // The newest line comes from the program itself: a station that leaves.
    auto station = connectStation();
    pass();
    station->socket().disconnectFromHost();
    station.reset();
    ASSERT_TRUE(f.passUntil([&] { return server().state() == 1; }, std::chrono::seconds(20)));

    const QTextDocument* document = debug->document();
    EXPECT_LE(document->characterCount(), MessagePolicy::kDebugChars);
    EXPECT_GT(document->characterCount(), MessagePolicy::kDebugChars - 2 * 10'000) << "only the oldest went";
    EXPECT_EQ(document->lastBlock().text(),
              QStringLiteral("Remote command connection closed: the peer closed it"));
    EXPECT_EQ(document->lastBlock().previous().text(), QStringLiteral("long 119 ") + filler);
    EXPECT_TRUE(document->firstBlock().text().startsWith(QStringLiteral("long ")))
        << "whole lines go: " << document->firstBlock().text().left(40).toStdString();
    EXPECT_EQ(document->firstBlock().text().size(), 9'999);
}

TEST(BoundsOfTheHistory, ASettingAboveTheLimitIsClampedAndSaidSo)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto clock = std::make_shared<test::SteppableClock>();
    test::Program f(64, [&](Form1Settings& settings) {
        settings.clock = clock;
        QSettings(settings.settingsFile, QSettings::IniFormat)
            .setValue(monitor::MonitorHistoryModule::kMaxRowsKey, 10'000'000);
    });
    auto device = test::startTcpDevice();
    f.startUnattended({QStringLiteral("/IP"), test::hostOf(*device)});
    ASSERT_TRUE(f.passUntilConnected());
    f.pass();  // the monitored values

    auto& module = f.form->deviceServices().module<monitor::MonitorHistoryModule>();
    constexpr auto kLimit = monitor::MonitorHistoryModule::kMaxRowsLimit;
    EXPECT_EQ(module.history().maxRows(), kLimit);
    EXPECT_EQ(f.get<QLabel>("label_MonitorHistoryBound")->text(),
              QStringLiteral("Keeps the newest %1 rows (72 h at 1 s)").arg(kLimit));
    EXPECT_TRUE(f.debugText().contains(
        QStringLiteral("Monitor history: monitor/historyRows = 10000000 is above the limit of %1 rows")
            .arg(kLimit)))
        << f.debugText().toStdString();
    for (int i = 0; i < 3; ++i) {
        module.CSV_SaveMonitorData_Run();
        clock->stepWallTime(std::chrono::seconds(1));
    }
    EXPECT_EQ(module.history().rowCount(), 3u) << "the history runs on";
    EXPECT_FALSE(module.history().text(2, module.history().columnIndex("CH 1 Object Temperature")).isEmpty());
    QLocale::setDefault(QLocale::c());
}

}  // namespace soltara
