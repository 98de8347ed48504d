// Recording in real time: the virtual device samples six channels at 90 Hz behind a 1 Mbaud line
// with a 1 ms bridge latency; the whole program runs on its own service timer with the real-time
// CSV log on. Printed beside their targets: the samples lost (gaps in the logged sample indices,
// extrapolated to an hour; target 0), the stamps (strictly increasing; the largest distance of a
// stamp from the device's own even 90 Hz sample clock, once their common offset is taken out) and
// the program's CPU time (the GUI thread, where all of the program's work runs; the device's own
// threads are not counted; target <= 5 % of one core).
// Usage: bench_recorder [--seconds N] (default 120; --seconds 600 for a ten-minute run).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/device_services.h"
#include "app/form1.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "bench_program.h"
#include "monitor/recorder_module.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"

using namespace soltara;
using SteadyClock = std::chrono::steady_clock;

namespace {

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runFor(std::chrono::milliseconds duration)
{
    QTimer done;
    done.setSingleShot(true);
    bool finished = false;
    QObject::connect(&done, &QTimer::timeout, [&finished] { finished = true; });
    done.start(duration);
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 120;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[i + 1]);
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.baud = 1000000;
    options.latencyMs = 1;
    options.initMs = 0;
    options.deviceType = 3857;
    sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error) || !device.setParameterValue(sim::pid::kControlSpeed, 1, 1)) {
        std::fprintf(stderr, "virtual device: %s\n", qPrintable(error));
        return 1;
    }

    const auto program = bench::startProgram(dir.path(), device);
    Form1& form = *program;
    for (int i = 0; i < 300 && !form.deviceLink().gbServiceComOK(); ++i) {
        runFor(std::chrono::milliseconds(10));
    }
    auto& recorder = form.deviceServices().module<monitor::RecorderModule>();
    runFor(std::chrono::seconds(2));  // the time base is running
    if (!form.deviceLink().gbServiceComOK() || recorder.cache().pointsInCache == 0) {
        std::fprintf(stderr, "no recording from the virtual device\n");
        return 1;
    }

    const QString path = dir.filePath(QStringLiteral("realtime.csv"));
    recorder.realtimeLog().DSO_CsvStartLogging(path);
    const double cpuBefore = threadCpuSeconds();
    const auto start = SteadyClock::now();
    runFor(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - start).count();
    const double cpu = threadCpuSeconds() - cpuBefore;
    recorder.realtimeLog().DSO_CsvStopLogging();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    long rows = 0;
    long lost = 0;
    long lostRows = 0;
    long notIncreasing = 0;
    int previous = -1;
    std::int64_t previousStamp = 0;
    long samples = 0;             // since the first row, across the index wrap
    std::vector<double> offsets;  // stamp minus the sample's time on the device's clock, ms
    const double periodMs = 1000.0 / device.recorderRate();
    for (const QByteArray& line : file.readAll().split('\n').mid(1)) {
        const QList<QByteArray> fields = line.trimmed().split(';');
        if (fields.size() < 4) {
            continue;
        }
        if (fields[3] == "Connection Lost!") {
            ++lostRows;
            continue;
        }
        const int id = fields[3].toInt();
        const std::int64_t stamp =
            QDateTime::fromString(QString::fromLatin1(fields[0]), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .toMSecsSinceEpoch() +
            fields[1].toInt();
        if (previous >= 0) {
            const int step = (id - previous + 65536) % 65536;
            lost += step - 1;
            samples += step;
            notIncreasing += stamp <= previousStamp;
        }
        offsets.push_back(static_cast<double>(stamp) - static_cast<double>(samples) * periodMs);
        previous = id;
        previousStamp = stamp;
        ++rows;
    }
    double stampError = 0;
    if (!offsets.empty()) {
        std::vector<double> sorted = offsets;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (const double offset : offsets) {
            stampError = std::max(stampError, std::abs(offset - median));
        }
    }
    std::printf("recorded %.0f s at %d Hz: %ld rows, %ld connection-lost rows\n", elapsed,
                device.recorderRate(), rows, lostRows);
    std::printf("samples lost         %8ld   per hour %10.1f   (target 0)\n", lost,
                static_cast<double>(lost) * 3600.0 / elapsed);
    std::printf("stamps not rising    %8ld   (target 0)\n", notIncreasing);
    std::printf("largest stamp error  %8.1f ms from the device's sample clock\n", stampError);
    const double cpuShare = cpu * 100.0 / elapsed;
    std::printf("CPU                  %8.2f %% of one core, %.1f ms per second   (target <= 5 %%)\n",
                cpuShare, cpu * 1000.0 / elapsed);
    return lost == 0 && lostRows == 0 && notIncreasing == 0 && cpuShare <= 5.0 ? 0 : 1;
}
