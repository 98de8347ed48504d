// Median query round trip of the device link against the virtual device, over loopback TCP and
// over a pseudo-terminal, beside a bare POSIX client (a blocking socket without Nagle's delay, a raw
// terminal descriptor) that writes the same frame and blocks until the answer's carriage return. The link
// should add no polling delay: target <= 1.2x the bare client.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "../tests/link/fake_link_window.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"

using namespace soltara;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 2000;
// The same text that the codec benchmark assembles from its hex helpers. Both clients send it, so
// their medians compare the same query.
const std::string kPayload = "?PR0102004701";

double medianMicros(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Runs `round` kRounds times with the numbers 0 to 1999 and times each call separately. The first
// failure abandons the series and returns -1, which no real median can be, so a partial series
// never yields a figure.
template <typename Round>
double measure(Round&& round)
{
    std::vector<double> samples;
    samples.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        if (!round(static_cast<std::uint16_t>(i))) {
            std::fprintf(stderr, "round %d failed\n", i);
            return -1;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return medianMicros(std::move(samples));
}

// The round number is ignored here; only the bare client puts it into its frame as the sequence
// number.
double linkRoundTrip(link::DeviceLink& deviceLink)
{
    return measure([&](std::uint16_t) { return deviceLink.Service_Query(kPayload).ok(); });
}

// Expects ChangeServiceCommunication to have been called with the wanted settings. Each pass
// delivers pending events first and then lets the link take its next step; after 100 passes
// without a connection the result is false.
bool connect(link::DeviceLink& deviceLink)
{
    for (int pass = 0; pass < 100 && !deviceLink.gbServiceComOK(); ++pass) {
        QCoreApplication::processEvents();
        deviceLink.manageConnection();
    }
    return deviceLink.gbServiceComOK();
}

// Ratio above 1 means the link is slower: 120 us against 100 us prints 1.20, just on the target.
// The figure is only printed and does not affect the exit code.
void report(const char* transport, double linkMedian, double bareMedian)
{
    std::printf("%-4s link median %8.1f us   bare client %8.1f us   ratio %.2f (target <= 1.20)\n", transport,
                linkMedian, bareMedian, linkMedian / bareMedian);
}

/// Writes the frame, then reads until the answer's carriage return: the least any client can do.
bool bareRound(int fd, std::uint16_t seq)
{
    const auto frame = link::buildRequestFrame(link::kServiceStart, 1, kPayload, seq);
    // A short write counts as a failed round, since the device would be left with an incomplete
    // request.
    if (::write(fd, frame->bytes.data(), frame->bytes.size()) != static_cast<ssize_t>(frame->bytes.size())) {
        return false;
    }
    char buffer[700];
    // An answer may arrive in several pieces, so reading goes on until a piece ends in the
    // carriage return. Looking at the last byte is enough because one request is outstanding at a
    // time and nothing follows its answer. The content itself is discarded.
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // The 3 s limit applies to each wait for data, not to the whole round. Both a timeout (0)
        // and an error (-1) end the round.
        if (::poll(&wait, 1, 3000) <= 0) {
            return false;
        }
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        if (buffer[count - 1] == '\r') {
            return true;
        }
    }
}

/// A blocking POSIX socket with Nagle's delay off.
double bareTcp(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The rounds block this thread without processing Qt events, which works because the virtual
    // device answers from its own threads.
    const double median = measure([&](std::uint16_t seq) { return bareRound(fd, seq); });
    ::close(fd);
    return median;
}

double barePty(const QString& path)
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    // Raw mode is essential: in the usual line mode the terminal may turn a carriage return into a
    // newline on input, and bareRound would then never see the end of the answer. The speed
    // matches the 57600 that main gives the link.
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B57600);
    ::tcsetattr(fd, TCSANOW, &settings);
    const double median = measure([&](std::uint16_t seq) { return bareRound(fd, seq); });
    ::close(fd);
    return median;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    sim::DeviceOptions options;
    // Port 0 lets the system choose a free port; the real number is read from device.tcpPort()
    // once the device has started.
    options.tcpPort = 0;
    options.ptyLink = dir.filePath(QStringLiteral("devsim-tty"));
    options.initMs = 0;
    sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "virtual device: %s\n", qPrintable(error));
        return 1;
    }

    // Holds the settings the link works with and the status text printed on failure. It is passed
    // to both links by reference, so it is declared outside the two blocks and outlives them.
    link::testing::FakeLinkWindow window;
    link::LinkOptions linkOptions;
    linkOptions.DuViTCP_NoUSBDelay = true;

    {
        // The block ends this link's life before the second one is built. Its port list is empty,
        // so switching to USB further down gives it no port to open.
        link::DeviceLink deviceLink(window, window, linkOptions,
                                    std::make_unique<link::FixedPortList>(QStringList{}));
        window.linkSettings.connection = QStringLiteral("Ethernet");
        window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:%1").arg(device.tcpPort());
        deviceLink.ChangeServiceCommunication();
        if (!connect(deviceLink)) {
            std::fprintf(stderr, "no Ethernet connection: %s\n", qPrintable(window.status));
            return 1;
        }
        // Measured before the switch, while the link still has its connection; the bare client
        // gets its turn only after that.
        const double linkMedian = linkRoundTrip(deviceLink);
        window.linkSettings.connection = QStringLiteral("USB");
        deviceLink.ChangeServiceCommunication();  // closes the connection for the bare client
        report("TCP", linkMedian, bareTcp(device.tcpPort()));
    }
    {
        // Both speeds are set before the link is created and equal the bare client's B57600, so
        // the two run with the same line setting.
        window.linkSettings.initialComSpeed = window.linkSettings.hiComSpeed = QStringLiteral("57600");
        link::DeviceLink deviceLink(window, window, linkOptions,
                                    std::make_unique<link::FixedPortList>(QStringList{device.ptyPath()}));
        window.linkSettings.connection = QStringLiteral("USB");
        deviceLink.ChangeServiceCommunication();
        if (!connect(deviceLink)) {
            std::fprintf(stderr, "no USB connection: %s\n", qPrintable(window.status));
            return 1;
        }
        const double linkMedian = linkRoundTrip(deviceLink);
        window.linkSettings.connection = QStringLiteral("Ethernet");
        window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:1");
        // After this call neither manageConnection nor the event loop runs again in this block, so
        // the link is not driven further while the bare client uses the terminal.
        deviceLink.ChangeServiceCommunication();  // closes the port for the bare client
        report("PTY", linkMedian, barePty(device.ptyPath()));
    }
    return 0;
}
