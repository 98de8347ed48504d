// Connection start-up (limits + configuration) and one full service pass of the program against
// the virtual device with 1 Mbaud line timing and a 1 ms bridge latency, each beside the limit of
// the same requests on that wire: (request + answer bytes) x 10 / baud + one latency per request.
// The virtual device delays each answer by exactly that (its request's and its own wire time and the
// latency), so the limit is a floor the program cannot beat. Target: <= 1.3x the limit.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QTemporaryDir>

#include "app/device_services.h"
#include "app/form1.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "bench_program.h"
#include "feature/parameter_module.h"
#include "sim/virtual_device.h"

using namespace soltara;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr double kBaud = 1000000.0;
constexpr double kLatencyMs = 1.0;

/// Bytes of one logged frame: escaped bytes ("\x0d") count once; the CR ends every frame.
int frameBytes(const QString& text)
{
    const int escaped = static_cast<int>(text.count(QStringLiteral("\\x")));
    const int bytes = static_cast<int>(text.size()) - 3 * escaped;
    return text.endsWith(QStringLiteral("\\x0d")) ? bytes : bytes + 1;
}

struct WireLoad
{
    int requests = 0;
    double limitMs = 0.0;  ///< the wire-time limit
};

/// The requests the device log holds and their wire-time limit.
WireLoad wireLoad(const QStringList& log)
{
    int bytes = 0;
    int requests = 0;
    for (const auto& line : log) {
        const auto request = line.indexOf(QStringLiteral(" < "));
        const auto answer = line.indexOf(QStringLiteral(" > "));
        if (request >= 0) {
            bytes += frameBytes(line.mid(request + 3));
            ++requests;
        } else if (answer >= 0) {
            bytes += frameBytes(line.mid(answer + 3));
        }
    }
    return {requests, bytes * 10.0 / kBaud * 1000.0 + requests * kLatencyMs};
}

template <typename Work>
void report(const char* what, sim::VirtualDevice& device, Work&& work)
{
    device.clearRequestLog();
    const auto start = SteadyClock::now();
    work();
    const double measured = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    const WireLoad load = wireLoad(device.requestLog());
    std::printf("%-34s %8.1f ms   %4d requests   wire limit %8.1f ms   ratio %.2f (target <= 1.30)\n", what,
                measured, load.requests, load.limitMs, measured / load.limitMs);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.baud = static_cast<int>(kBaud);
    options.latencyMs = static_cast<int>(kLatencyMs);
    options.initMs = 0;
    sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "virtual device: %s\n", qPrintable(error));
        return 1;
    }

    const auto program = bench::startProgram(dir.path(), device);
    Form1& form = *program;
    for (int pass = 0; pass < 100 && !form.deviceLink().gbServiceComOK(); ++pass) {
        QCoreApplication::processEvents();
        form.serviceCycle().CommunicationManagement();
    }
    if (!form.deviceLink().gbServiceComOK()) {
        std::fprintf(stderr, "no connection to the virtual device\n");
        return 1;
    }

    auto& walks = form.deviceServices().module<feature::ParameterModule>().walks();
    report("connection start-up (149 + 4 req.)", device, [&] {
        walks.readLimits();
        walks.readConfiguration();
    });
    for (int i = 0; i < 3; ++i) {
        report("one service pass", device, [&] { form.serviceCycle().CommunicationManagement(); });
    }
    return 0;
}
