// Request-to-reply latency of "Get Parameter" through the remote interface with a device connected,
// beside the service cycle's interval measured in the same run: a reply goes out at the end of the
// pass after the one that took the request, so about one to two intervals is the expected figure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "app/device_services.h"
#include "app/form1.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "bench_program.h"
#include "sim/virtual_device.h"

using namespace soltara;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The main thread runs the event loop, and with it the service cycle, while a second thread plays
// the remote station on a blocking loopback socket. The cycle's "DuViTCP_Run" step is wrapped to
// stamp the end of each pass, and the station times each request until its reply is in. The stamps
// stay on the main thread; the latencies are read there only after the station has been joined.
constexpr int kRequests = 100;

// Sorts its own copy and truncates the index, without interpolating: of 100 values, 0.5 gives
// index 49 and 0.99 gives index 98, the second largest. The list must not be empty, since size() -
// 1 would wrap.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    sim::DeviceOptions deviceOptions;
    deviceOptions.tcpPort = 0;
    deviceOptions.initMs = 0;
    sim::VirtualDevice device(deviceOptions);
    if (!device.start()) {
        std::fprintf(stderr, "the virtual device did not start\n");
        return 1;
    }

    const auto program =
        bench::startProgram(dir.path(), device, {QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
    Form1& form = *program;

    std::vector<SteadyClock::time_point> passEnds;
    auto& steps = form.serviceCycle().steps;
    // Fetched before the replacement, so that the wrapper can still run the real step and stamp
    // the time after it.
    const auto serve = steps.find("DuViTCP_Run");
    steps.replace("DuViTCP_Run", [&] {
        serve();
        passEnds.push_back(SteadyClock::now());
    });

    // Let the real timer drive the cycle until the device is connected and the server listens.
    const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
    while (
        (!form.deviceLink().gbServiceComOK() || form.deviceServices().commandServer().listeningPort() == 0) &&
        SteadyClock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const quint16 port = form.deviceServices().commandServer().listeningPort();
    // The wait may also have ended at its deadline, so both conditions are tested again.
    if (!form.deviceLink().gbServiceComOK() || port == 0) {
        std::fprintf(stderr, "not connected\n");
        return 1;
    }

    std::vector<double> latencies;
    std::atomic<bool> done = false;
    std::thread station([&] {
        // Created inside the thread because a Qt socket belongs to the thread that made it.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (socket.waitForConnected(3000)) {
            for (int i = 0; i < kRequests; ++i) {
                const auto start = SteadyClock::now();
                socket.write(">Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature\r");
                socket.flush();
                QByteArray reply;
                // TCP may deliver a reply in pieces, so they are gathered up to the closing CR LF.
                while (!reply.endsWith("\r\n") && socket.waitForReadyRead(5000)) {
                    reply += socket.readAll();
                }
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
            }
        }
        // Also reached when the connection fails, otherwise the main loop would never end.
        done = true;
    });
    // Drops the passes made while connecting.
    passEnds.clear();
    // Joining right away would stop the event loop that serves the station.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    station.join();
    if (latencies.size() != kRequests || passEnds.size() < 2) {
        std::fprintf(stderr, "the station was not served\n");
        return 1;
    }
    // n stamps bound n - 1 intervals: 11 stamps spanning 2000 ms give 200 ms.
    const double interval =
        std::chrono::duration<double, std::milli>(passEnds.back() - passEnds.front()).count() /
        static_cast<double>(passEnds.size() - 1);
    std::printf(
        "Get Parameter reply: median %.1f ms, 99th percentile %.1f ms; service cycle interval %.1f ms "
        "(pass end to pass end, %zu passes)\n",
        percentile(latencies, 0.5), percentile(latencies, 0.99), interval, passEnds.size());
    return 0;
}
