// devsim as a process: READY line, a request over TCP, a clean stop on SIGTERM.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "sim_test_client.h"

using soltara::sim::testing::TestClient;

TEST(DevsimProcess, PrintsReadyServesAndStopsOnSigterm)
{
    QProcess devsim;
    // Ten minutes' start-up at a time scale that makes it 0.3 s.
    devsim.start(QStringLiteral(SOLTARA_DEVSIM_PATH), {"--tcp", "127.0.0.1:0", "--init-ms", "600000",
                                                       "--time-scale", "0.0005", "--version", "207"});
    ASSERT_TRUE(devsim.waitForStarted(10000));
    ASSERT_TRUE(devsim.waitForReadyRead(10000));
    const QString ready = QString::fromUtf8(devsim.readLine()).trimmed();
    // Port 0 lets the system choose, so the READY line is the only place to learn the real port.
    // The anchors also reject extra text on that line.
    const QRegularExpressionMatch match =
        QRegularExpression(R"(^READY tcp=127\.0\.0\.1:(\d+)$)").match(ready);
    ASSERT_TRUE(match.hasMatch()) << ready.toStdString();

    TestClient client = TestClient::connectTcp(static_cast<std::uint16_t>(match.captured(1).toUInt()));
    const auto version = client.transact("?VI");
    ASSERT_TRUE(version.has_value());
    // Version 207 is CF in hex, sent as four digits.
    EXPECT_EQ(version->payload.substr(0, 4), "00CF");
    // Init lasts about 0.3 s, so the status is asked again until it changes; a missing reply
    // counts as not yet.
    EXPECT_TRUE(soltara::sim::testing::waitUntil([&client] {
        const auto status = client.transact("?DS");
        return status && status->payload == "01";
    })) << "devsim did not leave its Init state";

    devsim.terminate();
    ASSERT_TRUE(devsim.waitForFinished(10000));
    // A process killed by an unhandled SIGTERM would count as a crash, so a normal exit with code
    // 0 shows that devsim handled the signal and shut down itself.
    EXPECT_EQ(devsim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(devsim.exitCode(), 0);
}

TEST(DevsimProcess, RejectsABadCommandLine)
{
    QProcess devsim;
    devsim.start(QStringLiteral(SOLTARA_DEVSIM_PATH), {"--drop", "2"});
    ASSERT_TRUE(devsim.waitForFinished(10000));
    // Code 2 sets a bad command line apart from a clean stop, which gives 0.
    EXPECT_EQ(devsim.exitCode(), 2);
    EXPECT_TRUE(devsim.readAllStandardError().contains("--drop"));
}
