#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "sim/auto_tuning_options.h"
#include "sim/bootloader_options.h"
#include "sim/failure_injector.h"
#include "sim/lookup_table_options.h"
#include "sim/recorder_options.h"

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
    /// Compare the speed the program set on its side of the pseudo-terminal with the device's line
    /// speed, as a real line does: bytes sent at one and received at the other arrive garbled or
    /// not at all, both ways. A port plugged in again starts at the initial speed. Off: the device
    /// sets its speed on the pseudo-terminal itself, so a program that never switches gets through.
    bool checkHostSpeed = true;
    /// A reset drops the TCP connection once the acknowledgement is out, and new connections are
    /// closed at once until the device is back (reset silence and init time).
    bool resetDropsTcp = false;
    /// Real time per device time for the device's own delays: the reset silence, the init time, the
    /// unplug and replug times, the failure delay, the bootloader's times, the flash save, the recorder's
    /// sampling and the auto tuning's phases. 0.01 runs them a hundred times faster; the baud rate and
    /// latency timing is never scaled. Above 0, at most 1000.
    double timeScale = 1.0;
    QString logFile;
    BootloaderOptions bootloader;
    LookupTableOptions lookupTable;
    RecorderOptions recorder;
    AutoTuningOptions autoTuning;
};

}  // namespace soltara::sim
