#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "condition_wait.h"

// A bare client of the device protocol for tests: writes request frames to a descriptor (a TCP
// socket or a pseudo-terminal) and reads back whole '!' frames, raw, so that tests can also look
// at frames the program's decoder would reject.
namespace soltara::sim::testing {

struct DeviceFrame
{
    std::string raw;  ///< without the CR
    std::uint8_t address = 0;
    std::uint16_t sequence = 0;
    std::string payload;    ///< empty for an acknowledgement
    std::uint16_t crc = 0;  ///< last four digits: own CRC of an answer, echoed CRC of an acknowledgement
    bool isAck() const { return raw.size() == 11; }
    bool crcValid() const;
};

class TestClient
{
public:
    TestClient() = default;
    explicit TestClient(int fd) : fd_(fd) {}
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    TestClient(TestClient&& other) noexcept;
    TestClient& operator=(TestClient&& other) noexcept;

    static TestClient connectTcp(std::uint16_t port);
    /// Opens a pseudo-terminal's slave (or a symlink to it) as a serial program would.
    static TestClient openSerial(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    /// Sets the serial line's speed on this side, as a serial program does; false when it cannot.
    bool setSpeed(std::uint32_t baud);

    /// Sends a request; returns its CRC.
    std::uint16_t send(std::string_view payload, std::uint16_t sequence = 1, std::uint8_t address = 1,
                       char start = '%');
    void sendRaw(std::string_view bytes);
    /// What one read returns once bytes arrive (after what the buffer of receive() holds); empty
    /// when nothing arrives within the time-out.
    std::string readSome(int timeoutMs = static_cast<int>(kPatience.count()));
    /// The next '!' frame, or nothing within the time-out.
    std::optional<DeviceFrame> receive(int timeoutMs = static_cast<int>(kPatience.count()));
    /// Sends and waits for one frame.
    std::optional<DeviceFrame> transact(std::string_view payload, std::uint16_t sequence = 1,
                                        std::uint8_t address = 1, char start = '%');
    /// True when the other side closed or hung up within the time-out.
    bool waitForHangUp(int timeoutMs = static_cast<int>(kPatience.count()));

private:
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace soltara::sim::testing
