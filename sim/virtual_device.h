#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "sim/command_handler.h"
#include "sim/failure_injector.h"

namespace soltara::sim {

struct DeviceOptions
{
    QString tcpHost = QStringLiteral("127.0.0.1");
    int tcpPort = -1;  ///< -1 no TCP server, 0 an ephemeral port
    QString ptyLink;   ///< symlink path of the pseudo-terminal; empty: no pseudo-terminal
    int address = 1;
    QByteArray identification = "6240-RGB SW G01     ";
    int version = 205;  ///< version × 100
    int build = 4021;
    std::uint32_t deviceType = 2736;
    int hardwareVersion = 110;  ///< × 100
    std::int32_t serialNumber = 12345;
    FailureModes failures;
    std::uint32_t seed = 1;
    int baud = 0;       ///< initial line speed whose timing answers follow; 0: no byte timing (57600 nominal)
    int latencyMs = 0;  ///< added to every answer (the USB bridge's latency)
    int resetSilenceMs = 1500;
    int initMs = 300;        ///< "Init" status after power-up and reset
    int unplugAfterMs = -1;  ///< unplug the pseudo-terminal this long after start
    int replugAfterMs = -1;  ///< and plug it in again this long after the unplug
    QString logFile;
};

/// The virtual device: a device that speaks the real protocol over TCP and a pseudo-terminal, on
/// its own thread. Every public member is thread-safe.
class VirtualDevice
{
public:
    explicit VirtualDevice(DeviceOptions options);
    ~VirtualDevice();
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    /// Opens the transports and starts the device thread; returns once it listens.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const;

    quint16 tcpPort() const;
    QString ptyPath() const;       ///< the symlink
    QString ptySlavePath() const;  ///< what the symlink points to now; empty while unplugged
    bool isPlugged() const;
    /// Hangs up the pseudo-terminal, as an unplugged USB cable does.
    void unplug();
    /// Opens a new pseudo-terminal and re-points the symlink.
    bool replug(QString* error = nullptr);

    std::optional<std::uint32_t> parameterRaw(std::uint32_t id, std::uint8_t instance = 1) const;
    std::optional<double> parameterValue(std::uint32_t id, std::uint8_t instance = 1) const;
    /// Sets a value as the device itself would, without access or limit checks.
    bool setParameterRaw(std::uint32_t id, std::uint8_t instance, std::uint32_t raw);
    bool setParameterValue(std::uint32_t id, std::uint8_t instance, double value);
    std::optional<std::uint32_t> vexaParameterRaw(std::uint16_t id, std::uint8_t instance = 1) const;
    bool setVexaParameterRaw(std::uint16_t id, std::uint8_t instance, std::uint32_t raw);

    /// Raises a device error: the status turns to Error and the outputs go off until it is cleared.
    void setError(int number, int instance = 1, std::uint32_t parameter = 0);
    void clearError();

    DeviceStatus deviceStatus() const;
    int address() const;
    std::uint32_t lineSpeed() const;  ///< the current speed, as switched by "CS" and reset
    bool isResetting() const;
    /// Runs the plant model forward without waiting for the time to pass.
    void advancePlant(double seconds);

    FailureModes failureModes() const;
    void setFailureModes(const FailureModes& modes);
    void reseed(std::uint32_t seed);

    QStringList requestLog() const;
    void clearRequestLog();

    const DeviceOptions& options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace soltara::sim
