/*
 * Talks to a device over one descriptor, either a loopback TCP socket or a serial terminal.
 * Requests are built by the link library and written whole; incoming bytes collect in a buffer
 * until a frame from ! to CR can be cut out. The client owns its descriptor: moving hands it over,
 * and closing or destroying releases it. Time-outs and failures come back as empty results, not as
 * exceptions.
 */
#include "sim_test_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <utility>

#include "link/frame_codec.h"

namespace soltara::sim::testing {

using Clock = std::chrono::steady_clock;

// False for an acknowledgement, which has 11 characters and carries the CRC of the request. In
// longer frames the CRC covers everything before the last four digits, including the !.
bool DeviceFrame::crcValid() const
{
    return raw.size() >= 12 && link::crc16(std::string_view(raw).substr(0, raw.size() - 4)) == crc;
}

TestClient::~TestClient() { close(); }

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
TestClient::TestClient(TestClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_))
{}

TestClient& TestClient::operator=(TestClient&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is about to keep. The old one is
    // closed first, or it would leak.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

void TestClient::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the client as closed, so a second close() or the destructor does nothing and
        // cannot hit a reused number.
        fd_ = -1;
    }
}

TestClient TestClient::connectTcp(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // A failed connection gives a client that is not open; callers test isOpen().
        return TestClient();
    }
    return TestClient(fd);
}

TestClient TestClient::openSerial(const std::string& path)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return TestClient();
    }
    // Raw mode is needed because a terminal by default turns CR into NL, echoes and holds input
    // back until a line ends, while frames end in CR.
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    return TestClient(fd);
}

bool TestClient::setSpeed(std::uint32_t baud)
{
    termios settings{};
    // glibc takes the speed as a number as well as a B constant.
    return ::tcgetattr(fd_, &settings) == 0 && ::cfsetspeed(&settings, baud) == 0 &&
           ::tcsetattr(fd_, TCSANOW, &settings) == 0;
}

std::string TestClient::readSome(int timeoutMs)
{
    // Takes over what receive() had read beyond its frame; those bytes are gone for a later
    // receive().
    std::string bytes = std::exchange(buffer_, {});
    if (!bytes.empty()) {
        return bytes;
    }
    pollfd pfd{fd_, POLLIN, 0};
    // The descriptor is tested first because poll ignores a negative one and would wait out the
    // whole time-out.
    if (fd_ < 0 || ::poll(&pfd, 1, timeoutMs) <= 0) {
        return bytes;
    }
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
        bytes.assign(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

void TestClient::sendRaw(std::string_view bytes)
{
    // A write may take only part of the bytes, so the rest is sent in further rounds.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::uint16_t TestClient::send(std::string_view payload, std::uint16_t sequence, std::uint8_t address,
                               char start)
{
    const auto frame = link::buildRequestFrame(start, address, payload, sequence);
    sendRaw(frame->bytes);
    return frame->crc;
}

std::optional<DeviceFrame> TestClient::receive(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is searched before the time-out is checked, so a frame already read is
        // returned even with a time-out of 0, and two frames from one read serve two calls.
        const std::size_t start = buffer_.find('!');
        if (start != std::string::npos) {
            const std::size_t end = buffer_.find('\r', start);
            if (end != std::string::npos) {
                DeviceFrame frame;
                frame.raw = buffer_.substr(start, end - start);
                // Also removes anything that stood before the !.
                buffer_.erase(0, end + 1);
                const char* p = frame.raw.c_str();
                frame.address = link::HexToUc(p + 1);
                frame.sequence = static_cast<std::uint16_t>(link::HexToUi(p + 3));
                // Header and CRC take 11 characters. The test keeps the subtraction below from
                // wrapping round on shorter frames, whose payload and CRC stay at their defaults.
                if (frame.raw.size() >= 11) {
                    frame.payload = frame.raw.substr(7, frame.raw.size() - 11);
                    frame.crc = static_cast<std::uint16_t>(link::HexToUi(p + frame.raw.size() - 4));
                }
                return frame;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || fd_ < 0) {
            return std::nullopt;
        }
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            // A partial frame stays in the buffer and can be completed by the next call.
            return std::nullopt;
        }
        char chunk[1024];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<DeviceFrame> TestClient::transact(std::string_view payload, std::uint16_t sequence,
                                                std::uint8_t address, char start)
{
    send(payload, sequence, address, start);
    return receive();
}

bool TestClient::waitForHangUp(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        pollfd pfd{fd_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // At least 1 ms: a negative time-out would make poll wait for ever, and 0 would spin until
        // the deadline.
        if (::poll(&pfd, 1, static_cast<int>(std::max<long long>(1, left))) <= 0) {
            continue;
        }
        // poll reports these two without being asked for them in events.
        if (pfd.revents & (POLLHUP | POLLERR)) {
            return true;
        }
        char chunk[256];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        // A read of 0 bytes is the other side's orderly close. Data that still arrives is read and
        // discarded, so the wait goes on.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return true;
        }
    }
    return false;
}

}  // namespace soltara::sim::testing
