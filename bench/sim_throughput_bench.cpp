// Requests per second the virtual device serves on loopback TCP, without timing emulation, to a
// bare client that waits for each answer before sending the next request (as the program does).
// Reference, measured in the same run: the round trips per second of a raw loopback echo of the
// same frames, i.e. what the socket path alone allows.
// Then the serial timing emulation: the answer time against the wire time it promises (the
// answer's bits at the baud rate plus the bridge latency), at time scale 1 and 0.01; the scale must
// not shorten it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "link/frame_codec.h"
#include "sim/virtual_device.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDuration = std::chrono::seconds(2);
constexpr long kMaxRequests = 1'000'000;

int connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

/// Sends `payload` requests back to back, each after the previous answer's CR; returns per second.
double roundTrips(int fd, const std::string& payload, long* count)
{
    std::string pending;
    char buffer[2048];
    std::uint16_t sequence = 0;
    long done = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < kDuration && done < kMaxRequests) {
        const auto frame = soltara::link::buildRequestFrame('%', 1, payload, ++sequence);
        if (::write(fd, frame->bytes.data(), frame->bytes.size()) !=
            static_cast<ssize_t>(frame->bytes.size())) {
            break;
        }
        for (;;) {
            const std::size_t end = pending.find('\r');
            if (end != std::string::npos) {
                pending.erase(0, end + 1);
                break;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                *count = done;
                return 0;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        ++done;
    }
    *count = done;
    return static_cast<double>(done) / std::chrono::duration<double>(Clock::now() - start).count();
}

/// The reference: a loopback peer that answers every frame with a frame of the device's answer size.
double echoRoundTrips(const std::string& payload, std::size_t answerSize)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    std::thread peer([listener, answerSize] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const std::string answer = std::string(answerSize - 1, 'A') + '\r';
        char buffer[2048];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            if (buffer[n - 1] == '\r' && ::write(fd, answer.data(), answer.size()) <= 0) {
                break;
            }
        }
        ::close(fd);
    });
    const int fd = connectTo(ntohs(address.sin_port));
    long count = 0;
    const double rate = roundTrips(fd, payload, &count);
    ::close(fd);
    peer.join();
    ::close(listener);
    return rate;
}

/// Times "?IF" round trips against a device that emulates a serial line.
void wireTiming(double timeScale)
{
    constexpr int kBaud = 9600;
    constexpr int kLatencyMs = 20;
    constexpr int kRounds = 30;
    soltara::sim::DeviceOptions options;
    options.tcpPort = 0;
    options.initMs = 0;
    options.baud = kBaud;
    options.latencyMs = kLatencyMs;
    options.timeScale = timeScale;
    soltara::sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "cannot start the virtual device: %s\n", qPrintable(error));
        return;
    }
    const int fd = connectTo(device.tcpPort());
    std::vector<double> milliseconds;
    std::size_t answerSize = 0;
    std::size_t requestSize = 0;
    char buffer[256];
    for (int round = 0; round < kRounds; ++round) {
        const auto frame = soltara::link::buildRequestFrame('%', 1, "?IF", static_cast<std::uint16_t>(round));
        requestSize = frame->bytes.size();
        std::string answer;
        const auto start = Clock::now();
        if (::write(fd, frame->bytes.data(), frame->bytes.size()) !=
            static_cast<ssize_t>(frame->bytes.size())) {
            break;
        }
        while (answer.find('\r') == std::string::npos) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        answerSize = answer.size();
    }
    ::close(fd);
    device.stop();
    if (milliseconds.empty()) {
        return;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // Both directions cross the line: the request's bits, then the answer's, then the latency.
    const double promised = 1000.0 * static_cast<double>(requestSize + answerSize) * 10 / kBaud + kLatencyMs;
    std::printf(
        "serial timing, %zu-byte request and %zu-byte answer at %d baud + %d ms latency, time scale %g: "
        "median %.2f ms, minimum %.2f ms; promised wire time %.2f ms (%s)\n",
        requestSize, answerSize, kBaud, kLatencyMs, timeScale, milliseconds[milliseconds.size() / 2],
        milliseconds.front(), promised, milliseconds.front() >= promised ? "never shorter" : "SHORTER");
}

}  // namespace

int main()
{
    soltara::sim::DeviceOptions options;
    options.tcpPort = 0;
    options.initMs = 0;
    soltara::sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "cannot start the virtual device: %s\n", qPrintable(error));
        return 1;
    }

    struct Case
    {
        const char* name;
        std::string payload;
        std::size_t answerSize;
    };
    std::string bulk = "?PX32";
    for (int i = 0; i < 50; ++i) {
        bulk += soltara::link::ulHex(0x01020047) + "01";
    }
    const Case cases[] = {
        {"?PR (one parameter)", "?PR" + soltara::link::ulHex(0x01020047) + "01", 20},
        {"?PX (50 parameters)", bulk, 412},
    };
    for (const Case& c : cases) {
        const int fd = connectTo(device.tcpPort());
        long count = 0;
        const double rate = roundTrips(fd, c.payload, &count);
        ::close(fd);
        // Let the device see the close before the next connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double reference = echoRoundTrips(c.payload, c.answerSize);
        std::printf(
            "virtual device %-20s %10.0f requests/s (%ld requests); raw loopback echo %10.0f round trips/s "
            "(device at %.0f%% of it)\n",
            c.name, rate, count, reference, reference > 0 ? 100.0 * rate / reference : 0.0);
    }
    device.stop();

    wireTiming(1.0);
    wireTiming(0.01);
    return 0;
}
