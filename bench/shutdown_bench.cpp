// How long the program takes to close on SIGTERM while it logs the recorder, downloads a lookup
// table or updates the firmware of a virtual device at its real speed: from the signal to the end
// of the event loop, and to the window's end (every log closed, port and sockets released), beside
// the one-second target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>

#include "../tests/support/intel_hex.h"
#include "app/device_services.h"
#include "app/form1.h"
#include "app/shutdown_signals.h"
#include "bench_program.h"
#include "firmware/firmware_module.h"
#include "lut/lookup_table_module.h"
#include "monitor/recorder_module.h"
#include "sim/virtual_device.h"

using namespace soltara;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 5;
constexpr double kTargetMs = 1000.0;

struct Activity
{
    const char* name;
    /// Starts the activity in `form`; files go into `folder`.
    std::function<void(Form1& form, const QString& folder)> start;
    /// Whether it is under way, so that the signal cuts it.
    std::function<bool(const sim::VirtualDevice& device)> underWay;
};

QString writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    return path;
}

double ms(SteadyClock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

/// One run: the program on a fresh device, the activity, SIGTERM; the two close times in ms, or
/// nothing when the activity never got under way.
bool measure(const Activity& activity, double& loopMs, double& windowMs)
{
    QTemporaryDir dir;
    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.initMs = 0;
    options.bootloader.activateMs = 0;
    sim::VirtualDevice device(options);
    if (!device.start()) {
        std::fprintf(stderr, "the virtual device did not start\n");
        return false;
    }
    auto form =
        bench::startProgram(dir.path(), device, {QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
    bool started = false;
    bool sent = false;
    SteadyClock::time_point signalled;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!started && form->deviceLink().gbServiceComOK()) {
            started = true;
            activity.start(*form, dir.path());
        } else if (started && !sent && activity.underWay(device)) {
            sent = true;
            signalled = SteadyClock::now();
            ::kill(::getpid(), SIGTERM);
        }
    });
    poll.start();
    QTimer::singleShot(120000, [] { QCoreApplication::quit(); });
    runUntilClosed(*form);
    const auto loopEnd = SteadyClock::now();
    form.reset();
    const auto windowEnd = SteadyClock::now();
    if (!sent) {
        return false;
    }
    loopMs = ms(loopEnd - signalled);
    windowMs = ms(windowEnd - signalled);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The configuration backup of the firmware update goes to the user's data folder.
    QTemporaryDir dataFolder;
    qputenv("XDG_DATA_HOME", dataFolder.path().toUtf8());
    QApplication app(argc, argv);

    const Activity activities[] = {
        {"real-time log",
         [](Form1& form, const QString& folder) {
             form.deviceServices().module<monitor::RecorderModule>().realtimeLog().DSO_CsvStartLogging(
                 folder + "/log.csv");
         },
         [](const sim::VirtualDevice& device) { return device.recorderPosition() > 200; }},
        {"table download",
         [](Form1& form, const QString& folder) {
             QByteArray table = "Instruction;Field 1;Field 2\nTABLE_INFO;START;1\n";
             for (int i = 0; i < 4000; ++i) {
                 table += "WAIT;TIME;10\n";
             }
             table += "TABLE_INFO;END;1\nEOF;;\n";
             form.deviceServices().module<lut::LookupTableModule>().loadFile(
                 writeFile(folder + "/table.csv", table));
             form.controls().get<QPushButton>("button_LUT_Download")->click();
         },
         [](const sim::VirtualDevice& device) { return device.lookupTablePagesAccepted() >= 5; }},
        {"firmware update",
         [](Form1& form, const QString& folder) {
             const auto image = test::makeFirmwareImage(20000);
             form.controls()
                 .get<QLineEdit>("textBox_BootloaderPath")
                 ->setText(writeFile(folder + "/app.hex", image.text("\r\n")));
             auto* button = form.controls().get<QPushButton>("button_UpdateDevice");
             button->setEnabled(true);
             button->click();
         },
         [](const sim::VirtualDevice& device) { return device.bootloaderRecordCount() >= 500; }},
    };

    std::printf("close on SIGTERM, %d rounds each (target %.0f ms)\n", kRounds, kTargetMs);
    int failures = 0;
    for (const Activity& activity : activities) {
        std::vector<double> loop;
        std::vector<double> window;
        for (int round = 0; round < kRounds; ++round) {
            double loopMs = 0;
            double windowMs = 0;
            if (measure(activity, loopMs, windowMs)) {
                loop.push_back(loopMs);
                window.push_back(windowMs);
            }
        }
        if (loop.empty()) {
            std::printf("  %-16s the activity never got under way\n", activity.name);
            ++failures;
            continue;
        }
        std::sort(loop.begin(), loop.end());
        std::sort(window.begin(), window.end());
        const double worst = window.back();
        std::printf("  %-16s event loop ended %.1f ms (worst %.1f), window gone %.1f ms (worst %.1f)  %s\n",
                    activity.name, loop[loop.size() / 2], loop.back(), window[window.size() / 2], worst,
                    worst <= kTargetMs ? "within target" : "OVER TARGET");
    }
    return failures == 0 ? 0 : 1;
}
