#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "sim/bootloader_options.h"
#include "sim/command_handler.h"
#include "sim/device_options.h"
#include "sim/failure_injector.h"
#include "sim/lookup_table_unit.h"

namespace soltara::sim {

class DeviceEngine;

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
    /// The current speed: switched by "CS", back at the initial one after a reset and, while the
    /// host's speed is checked, after a replug.
    std::uint32_t lineSpeed() const;
    bool isResetting() const;
    /// Runs the plant model forward without waiting for the time to pass.
    void advancePlant(double seconds);

    FailureModes failureModes() const;
    void setFailureModes(const FailureModes& modes);
    void reseed(std::uint32_t seed);

    /// Flag bits ORed into every bootloader answer given in `step` from now on; 0 ends them.
    void setBootloaderErrors(BootloaderStep step, std::uint32_t flags);
    /// The bytes downloaded since the last clear, by address; kept after the boot.
    std::map<std::uint32_t, std::uint8_t> bootloaderImage() const;
    /// Valid HEX records downloaded since the last clear.
    int bootloaderRecordCount() const;
    /// How often a downloaded firmware was installed and started.
    int bootCount() const;

    /// The lookup table's status, as VexaCom 52002 reads it (table_status).
    int lookupTableStatus() const;
    /// The index of the record being executed (VexaCom 52003); the last one once the table stopped.
    std::size_t lookupTableLine() const;
    /// Pages taken since the last page 0.
    int lookupTablePagesAccepted() const;
    /// Record `index` of the table memory; nothing past its end.
    std::optional<TableRecord> lookupTableRecord(std::size_t index) const;
    /// "Busy" answers to each page and to each analysis request from now on.
    void setLookupTableBusy(int pages, int analyses);

    /// The index the recorder's next sample gets.
    std::uint16_t recorderPosition() const;
    /// Its samples per second of device time, from the control speed and the device type.
    int recorderRate() const;
    /// Holds back channel `instance`'s (1-6) newest `samples` samples from its answers and its
    /// position; 0 samples ends it.
    void setRecorderLag(int instance, int samples);
    /// Sample `index` of channel `instance` (1-6) while the ring still holds it.
    std::optional<float> recorderSample(int instance, std::uint16_t index) const;
    /// The record mode, VexaCom 52309: 1 records, 0 pauses.
    int recordMode() const;
    /// Sets it as a write of 52309 would: a pause stops the index, and what passes is not caught up.
    void setRecordMode(int mode);

    /// The auto tuning's status and progress, as VexaCom 51020 and 51021 read them (tuning_status).
    int tuningStatus() const;
    float tuningProgress() const;
    /// The thermal model (51002) the last start took; before any start, what 51002 holds.
    int tuningModel() const;
    /// Tuning starts asked for (51000 = 1), refused ones included.
    int tuningStarts() const;
    /// Makes 51020 read `status` (51021 `progress`) whatever the run is at; nothing ends it.
    void forceTuningStatus(std::optional<int> status);
    void forceTuningProgress(std::optional<float> progress);

    QStringList requestLog() const;
    void clearRequestLog();

    const DeviceOptions& options() const;

private:
    std::unique_ptr<DeviceEngine> engine_;
};

}  // namespace soltara::sim
