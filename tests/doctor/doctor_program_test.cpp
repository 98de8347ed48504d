// "/Doctor" as a process of its own and the "Connection Doctor" window, against the virtual device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/connection_doctor.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

// Runs the service executable with "/Doctor" as a child process, or opens the doctor window inside
// the test process, and compares the report text with the state of endpoints set up for that test.
// The process tests go through runDoctor, which hands back exit code and standard output together;
// the window tests read their report from a text box. startDevice supplies an endpoint that
// answers and closedPort one that refuses. Expected lines are built from the path, port or process
// id in use at run time, so no test relies on a fixed port.
struct DoctorRun
{
    // Stays apart from the two codes the tests expect, 0 for no problem and 1 for a problem found,
    // so a crashed child matches neither.
    int exitCode = -1;
    QString out;
};

DoctorRun runDoctor(const QStringList& arguments, const QString& systemRoot = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets no display and no platform plugin choice from the test's environment, so a
    // passing run shows that the report needs no desktop.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // With no root given, the child keeps whatever the environment already holds for this
    // variable.
    if (!systemRoot.isEmpty()) {
        env.insert(QStringLiteral("SOLTARA_SYSTEM_ROOT"), systemRoot);
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SOLTARA_SERVICE_EXE), QStringList{QStringLiteral("/Doctor")} + arguments);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a DoctorRun.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput())};
}

/// A device on a pseudo-terminal at `ptyLink`, or without one on a TCP port.
std::unique_ptr<sim::VirtualDevice> startDevice(const QString& ptyLink)
{
    sim::DeviceOptions options;
    options.ptyLink = ptyLink;
    // Port 0 lets the system pick a free port, so callers must ask tcpPort() for the real number
    // after the start.
    options.tcpPort = ptyLink.isEmpty() ? 0 : -1;
    options.initMs = 0;
    auto device = std::make_unique<sim::VirtualDevice>(options);
    QString error;
    EXPECT_TRUE(device->start(&error)) << error.toStdString();
    return device;
}

/// A loopback port that nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    // Read before close(), since a server that no longer listens reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

TEST(DoctorProgram, ReportsTheDevicesPseudoTerminalUsableAndNoBridgeAsAProblem)
{
    QTemporaryDir dir;
    auto device = startDevice(dir.filePath(QStringLiteral("devsim-tty")));
    // Taken after the device has started and before the child runs, so any difference later can
    // only come from requests made during the run.
    const QStringList logBefore = device->requestLog();
    const DoctorRun pty = runDoctor({QStringLiteral("/Port"), device->ptyPath()});
    EXPECT_EQ(pty.exitCode, 0) << pty.out.toStdString();
    // ptyPath() is the link given to the program, this is the terminal behind it; the report must
    // name both.
    const QString node = device->ptySlavePath();
    EXPECT_TRUE(pty.out.startsWith(QStringLiteral("Connection doctor, soltara-service 2.00\n\n")))
        << pty.out.toStdString();
    EXPECT_TRUE(pty.out.contains(device->ptyPath() + " (" + node + "): no USB information"))
        << pty.out.toStdString();
    EXPECT_TRUE(pty.out.contains(node + " opens for reading and writing: usable.")) << pty.out.toStdString();
    // The device in this test process keeps the terminal's both ends: it is the other end, no rival.
    EXPECT_TRUE(
        pty.out.contains(QStringLiteral("(pid %1) holds the other end of %2").arg(::getpid()).arg(node)))
        << pty.out.toStdString();
    EXPECT_TRUE(pty.out.endsWith(QStringLiteral("\nNo problem found.\n"))) << pty.out.toStdString();
    EXPECT_EQ(device->requestLog(), logBefore) << "the doctor only opens and closes the port";

    // An empty folder as system root makes the outcome independent of the adapters plugged into
    // the machine running the test.
    QTemporaryDir emptySystem;
    const DoctorRun none = runDoctor({}, emptySystem.path());
    EXPECT_EQ(none.exitCode, 1) << none.out.toStdString();
    EXPECT_TRUE(
        none.out.contains(QStringLiteral("PROBLEM  No USB serial bridge (USB vendor id 0403) found.")))
        << none.out.toStdString();
    EXPECT_TRUE(none.out.endsWith(QStringLiteral("\n1 problem found.\n"))) << none.out.toStdString();
}

TEST(DoctorProgram, TriesTheDevicesTcpAddress)
{
    auto device = startDevice(QString());
    const DoctorRun reachable =
        runDoctor({QStringLiteral("/IP"), QStringLiteral("127.0.0.1:%1").arg(device->tcpPort())});
    EXPECT_EQ(reachable.exitCode, 0) << reachable.out.toStdString();
    EXPECT_TRUE(reachable.out.contains(
        QStringLiteral("ok       127.0.0.1 port %1 is reachable").arg(device->tcpPort())))
        << reachable.out.toStdString();
    EXPECT_FALSE(reachable.out.contains(QStringLiteral("bridge"))) << "Ethernet alone: no word on bridges";

    const quint16 closed = closedPort();
    const DoctorRun refused = runDoctor({QStringLiteral("/IP"), QStringLiteral("127.0.0.1:%1").arg(closed)});
    EXPECT_EQ(refused.exitCode, 1) << refused.out.toStdString();
    EXPECT_TRUE(
        refused.out.contains(QStringLiteral("PROBLEM  127.0.0.1 port %1 refused the connection").arg(closed)))
        << refused.out.toStdString();
}

TEST(DoctorWindow, ShowsTheReportBesideTheRunningProgram)
{
    QTemporaryDir dir;
    auto device = startDevice(dir.filePath(QStringLiteral("devsim-tty")));
    test::Program program;
    program.startUnattended({QStringLiteral("/Port"), device->ptyPath()});
    // The report expected below says the port is in use by this program, so the link must be up
    // before the click.
    ASSERT_TRUE(program.passUntilConnected());

    program.get<QPushButton>("button_ConnectionDoctor")->click();
    ConnectionDoctorWindow* window = program.form->connectionDoctor();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("textBox_ConnectionDoctorReport"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    const QString report = text->toPlainText();
    // The window lives in the test process, so getpid() here names the program that opened the
    // port; in the child process test the same call names the holder of the other end.
    EXPECT_TRUE(
        report.contains(QStringLiteral("%1 is open in this program (pid %2): it is connected through it.")
                            .arg(device->ptySlavePath())
                            .arg(::getpid())))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("\nNo problem found.\n"))) << report.toStdString();

    // The window stays open while the service goes on.
    const auto before = device->requestLog().size();
    // The device must log at least four more requests: from a size of 10, the wait ends at 14.
    ASSERT_TRUE(program.passUntil([&] { return device->requestLog().size() > before + 3; }));
    EXPECT_TRUE(program.serviceRuns());
    EXPECT_TRUE(window->isVisible());
}

TEST(DoctorWindow, ReportsTheTcpOutcomeWhenItArrives)
{
    const quint16 closed = closedPort();
    test::Program program;
    program.startUnattended({QStringLiteral("/IP"), QStringLiteral("127.0.0.1:%1").arg(closed)});
    // Clicked without waiting for a connection, since nothing listens on the port and none can
    // come up.
    program.get<QPushButton>("button_ConnectionDoctor")->click();
    auto* text = program.form->connectionDoctor()->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    const QString refused = QStringLiteral("127.0.0.1 port %1 refused the connection").arg(closed);
    // The text is fetched again on each check because the refusal is added while the passes run; a
    // copy taken right after the click could lack it.
    ASSERT_TRUE(program.passUntil([&] { return text->toPlainText().contains(refused); }))
        << text->toPlainText().toStdString();
    // Checked only once the refusal is in the text, as the closing count has to include it.
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("\n1 problem found.\n")));
}

}  // namespace
}  // namespace soltara
