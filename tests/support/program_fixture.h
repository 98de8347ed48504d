#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>

#include "app/device_services.h"
#include "app/form1.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"
#include "support/scripted_file_chooser.h"
#include "support/steppable_clock.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace soltara::test {

/// The whole program in a test: the window with its settings file in a temporary folder, a cheap
/// pass-phrase hash, and file dialogs answered from a script (`files`). It never reaches the machine's serial
/// ports: the port list is empty, and a test that wants the virtual device's pseudo-terminal names it with
/// /Port.
struct Program
{
    explicit Program(int iterations = 64, const std::function<void(Form1Settings&)>& adjust = {})
    {
        Form1Settings settings;
        settings.settingsFile = dir.filePath(QStringLiteral("soltara-service.conf"));
        settings.passPhraseIterations = iterations;
        settings.serialPorts = std::make_unique<link::FixedPortList>(QStringList{});
        settings.fileChooser = [this](QSettings& userSettings) {
            auto chooser = std::make_unique<ScriptedFileChooser>(userSettings);
            files = chooser.get();
            return chooser;
        };
        if (adjust) {
            adjust(settings);
        }
        form = std::make_unique<Form1>(std::move(settings));
    }

    template <class T>
    T* get(const char* name) const
    {
        return form->controls().get<T>(name);
    }

    /// Starts the program with these arguments; the program path is put in front.
    void start(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("/opt/soltara/soltara-service"));
        form->Form1_Load(arguments);
    }

    /// The same without message boxes and USB waits, and without the copy of messages on standard error.
    void startUnattended(QStringList arguments)
    {
        arguments << QStringLiteral("/Unattended") << QStringLiteral("/NoUSBDelay");
        start(std::move(arguments));
        form->messagePolicy().standardError = nullptr;
    }

    /// One service pass, with the event loop's work before it.
    void pass()
    {
        QCoreApplication::processEvents();
        form->serviceCycle().CommunicationManagement();
    }

    /// Runs passes until the service link is up, at most for `limit` of real time; whether it is.
    bool passUntilConnected(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return passUntil([this] { return serviceRuns(); }, limit);
    }

    /// Runs passes until `done`, at most for `limit` of real time: the device's own delays run on its
    /// clock, however fast the passes are. Whether `done` came true.
    template <class Done>
    bool passUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const QDeadlineTimer deadline(limit);
        while (!done() && !deadline.hasExpired()) {
            pass();
            QThread::msleep(1);
        }
        return done();
    }

    /// A file in the temporary folder with `content`; its path.
    QString writeFile(const QString& name, const QByteArray& content) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
        return path;
    }

    bool serviceRuns() const { return form->deviceLink().gbServiceComOK(); }
    presentation::ParameterSet& parameterSet() const { return form->deviceServices().parameterSet(); }
    /// Gives an entry of the parameter set a full value, as a read would, keeping what it shows.
    void setFullValue(const char* name, const QString& value) const
    {
        auto& set = parameterSet();
        const auto index = set.indexOf(QLatin1String(name));
        ASSERT_TRUE(index) << name;
        set.setShown(*index, set.at(*index).shown, value);
    }
    QString fullValue(const char* name) const
    {
        const auto* entry = parameterSet().find(QLatin1String(name));
        return entry ? entry->fullValue : QStringLiteral("<no entry %1>").arg(QLatin1String(name));
    }
    QString debugText() const { return get<QPlainTextEdit>("textBox_debug")->toPlainText(); }

    QTemporaryDir dir;
    /// The program's file dialogs; null when a test asked for the real ones.
    ScriptedFileChooser* files = nullptr;
    std::unique_ptr<Form1> form;
};

/// A virtual device that is ready at once; the options say where it listens.
inline std::unique_ptr<sim::VirtualDevice> startDevice(sim::DeviceOptions options)
{
    options.initMs = 0;
    auto device = std::make_unique<sim::VirtualDevice>(options);
    QString error;
    EXPECT_TRUE(device->start(&error)) << error.toStdString();
    return device;
}

/// A virtual device on a free loopback TCP port.
inline std::unique_ptr<sim::VirtualDevice> startTcpDevice(sim::DeviceOptions options = {})
{
    options.tcpPort = 0;
    return startDevice(std::move(options));
}

/// The "/IP" value that reaches a device started on loopback.
inline QString hostOf(const sim::VirtualDevice& device)
{
    return QStringLiteral("127.0.0.1:%1").arg(device.tcpPort());
}

/// How many requests the device received whose payload starts with `prefix` (a frame is the start
/// character, two address and four sequence digits, then the payload).
inline int countRequests(const sim::VirtualDevice& device, const QString& prefix)
{
    int count = 0;
    for (const QString& line : device.requestLog()) {
        const qsizetype start = line.indexOf(QLatin1String(" < "));
        if (start < 0) {
            continue;
        }
        const QString frame = line.mid(start + 3);
        count += frame.size() > 7 && frame.mid(7).startsWith(prefix);
    }
    return count;
}

/// A whole-program test in English number format.
class ProgramFixture : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static std::unique_ptr<sim::VirtualDevice> startDevice(sim::DeviceOptions options)
    {
        return test::startDevice(std::move(options));
    }

    /// Starts the program unattended with these arguments.
    void load(QStringList arguments) { f.startUnattended(std::move(arguments)); }
    void pass() { f.pass(); }
    bool serviceRuns() const { return f.serviceRuns(); }
    template <class Done>
    bool passUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        return f.passUntil(done, limit);
    }

    ProgramFixture() = default;
    /// With `realFileDialogs`, the program shows its own file dialogs instead of the scripted ones.
    explicit ProgramFixture(bool realFileDialogs) : showRealFileDialogs(realFileDialogs) {}

    /// The program's clock: the system's, whose wall time a test may step.
    std::shared_ptr<SteppableClock> programClock = std::make_shared<SteppableClock>();
    bool showRealFileDialogs = false;
    Program f{64, [this](Form1Settings& settings) {
                  settings.clock = programClock;
                  if (showRealFileDialogs) {
                      settings.fileChooser = nullptr;
                  }
              }};
};

}  // namespace soltara::test
