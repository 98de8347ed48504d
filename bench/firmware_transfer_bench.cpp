// Transfer time of a firmware file with 64 KiB of data (the download requests, from the first to the
// verification) through the whole program against the virtual device with 1 Mbaud line timing and
// a 1 ms bridge latency, beside the wire-time limit of the same requests: (request + answer bytes)
// x 10 / baud + one latency per request. The program runs on its own service timer, as it does for
// a user. Target: <= 1.3x the update-only wire limit (a device too old to serve), in update-only mode
// and in full-service mode, where the passes also read the monitored values once a second.
#include <chrono>
#include <cstdio>
#include <optional>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../tests/support/intel_hex.h"
#include "app/device_services.h"
#include "app/form1.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "bench_program.h"
#include "firmware/firmware_module.h"
#include "sim/virtual_device.h"

using namespace soltara;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr double kBaud = 1000000.0;
constexpr double kLatencyMs = 1.0;
constexpr int kDataBytes = 64 * 1024;

/// Bytes of one logged frame: escaped bytes ("\x0d") count once; the CR ends every frame.
int frameBytes(const QString& text)
{
    const int escaped = static_cast<int>(text.count(QStringLiteral("\\x")));
    const int bytes = static_cast<int>(text.size()) - 3 * escaped;
    return text.endsWith(QStringLiteral("\\x0d")) ? bytes : bytes + 1;
}

struct WireLimit
{
    double ms = 0;
    int requests = 0;
    int downloads = 0;
};

WireLimit wireLimit(const QStringList& log)
{
    WireLimit limit;
    int bytes = 0;
    for (const auto& line : log) {
        const auto request = line.indexOf(QStringLiteral(" < "));
        const auto answer = line.indexOf(QStringLiteral(" > "));
        if (request >= 0) {
            bytes += frameBytes(line.mid(request + 3));
            ++limit.requests;
            limit.downloads += line.contains(QStringLiteral("?BS"));
        } else if (answer >= 0) {
            bytes += frameBytes(line.mid(answer + 3));
        }
    }
    limit.ms = bytes * 10.0 / kBaud * 1000.0 + limit.requests * kLatencyMs;
    return limit;
}

struct Measured
{
    double ms = 0;
    WireLimit limit;
};

/// One update of `path` on a device running `version`; nothing when it could not be measured.
std::optional<Measured> measure(const char* mode, int version, const QString& path, const QString& folder)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.baud = static_cast<int>(kBaud);
    options.latencyMs = static_cast<int>(kLatencyMs);
    options.initMs = 0;
    options.version = version;
    options.timeScale = 0.01;  // the bootloader's own waits are not what is measured
    // The passes that end the download poll for the verification a few times in the same pass; a
    // long verification keeps the run from booting the device meanwhile.
    options.bootloader.verifyMs = 100000;
    sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "virtual device: %s\n", qPrintable(error));
        return std::nullopt;
    }

    const auto program = bench::startProgram(folder, device, {QStringLiteral("/NoUSBDelay")});
    Form1& form = *program;
    auto& link = form.deviceLink();
    for (int pass = 0; pass < 200 && !(link.gbServiceComOK() || link.gbBootloaderComOK()); ++pass) {
        QCoreApplication::processEvents();
        form.serviceCycle().CommunicationManagement();
    }
    if (!(link.gbServiceComOK() || link.gbBootloaderComOK())) {
        std::fprintf(stderr, "no connection to the virtual device\n");
        return std::nullopt;
    }

    // Up to the download by hand, then the program's own timer drives the transfer.
    auto& update = form.deviceServices().module<firmware::FirmwareModule>().update();
    form.controls().get<QLineEdit>("textBox_BootloaderPath")->setText(path);
    if (update.start(true)) {
        std::fprintf(stderr, "%s: the run did not start\n", mode);
        return std::nullopt;
    }
    const auto setUpUntil = SteadyClock::now() + std::chrono::seconds(30);
    while (update.step() != firmware::FirmwareUpdate::Download && update.running() &&
           SteadyClock::now() < setUpUntil) {
        update.BootloaderExec();
    }
    if (update.step() != firmware::FirmwareUpdate::Download) {
        std::fprintf(stderr, "%s: the run did not reach the download: %s\n", mode,
                     qPrintable(update.BootloaderDuViTcpErrorText));
        return std::nullopt;
    }
    device.clearRequestLog();
    const auto start = SteadyClock::now();
    while (update.step() == firmware::FirmwareUpdate::Download && update.running()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    const double measured = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    if (update.step() != firmware::FirmwareUpdate::Verify) {
        std::fprintf(stderr, "%s: the download failed: %s\n", mode,
                     qPrintable(update.BootloaderDuViTcpErrorText));
        return std::nullopt;
    }
    const WireLimit limit = wireLimit(device.requestLog());
    std::printf("%-13s %8.1f ms   wire limit %8.1f ms (%d requests, %d downloads)   ratio %.2f\n", mode,
                measured, limit.ms, limit.requests, limit.downloads, measured / limit.ms);
    return Measured{measured, limit};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());  // the full-service run saves a backup
    QApplication app(argc, argv);

    const test::FirmwareImage image = test::makeFirmwareImage(kDataBytes / 16);
    const QString path = dir.filePath(QStringLiteral("app.hex"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image.text("\r\n")) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();
    std::printf("firmware file: %zu lines, %d data bytes\n", image.lines.size(), kDataBytes);

    const auto updateOnly = measure("update-only", 150, path, dir.path());
    const auto fullService = measure("full-service", 205, path, dir.path());
    if (!updateOnly || !fullService) {
        return 1;
    }
    // The reference is the update alone: whatever else a full-service pass polls is overhead.
    const double reference = updateOnly->limit.ms;
    std::printf(
        "against the update-only wire limit %.1f ms (target <= 1.30): update-only %.2f, "
        "full-service %.2f\n",
        reference, updateOnly->ms / reference, fullService->ms / reference);
    return 0;
}
