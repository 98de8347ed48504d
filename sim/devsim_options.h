#pragma once

#include <QString>
#include <QStringList>

#include "sim/virtual_device.h"

namespace soltara::sim {

struct DevsimCommandLine
{
    DeviceOptions options;
    bool help = false;
    QString error;     ///< empty when the command line is valid
    QString helpText;  ///< documents every option
};

/// Reads devsim's command line (arguments[0] is the program). Without --tcp and --pty the device
/// listens on 127.0.0.1:50000.
DevsimCommandLine parseDevsimCommandLine(const QStringList& arguments);

}  // namespace soltara::sim
