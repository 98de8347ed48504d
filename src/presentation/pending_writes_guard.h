#pragma once

#include <optional>

#include <QString>

namespace soltara {
class Notifier;
struct PendingActions;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}

namespace soltara::presentation {

class ParameterSet;

/// Keeps what is waiting to be written (a Write Config held over a lost link, typed or chosen "New"
/// values, the Control tab's writes) for the device it was meant for. At the start of every service
/// connection it compares the device's serial number with the one of the connection before; for
/// another device it drops all of it and says so, naming both numbers.
class PendingWritesGuard
{
public:
    PendingWritesGuard(ParameterSet& set, PendingActions& actions, link::DeviceLink& link,
                       Notifier& notifier);

    /// Runs once a new connection has read the configuration (the serial number among it).
    void checkDevice();

    /// The serial number of the device the pending writes belong to; nothing before the first one.
    const std::optional<QString>& lastSerialNumber() const { return lastSerial; }

private:
    bool anyPending() const;
    void dropAll();

    ParameterSet& set;
    PendingActions& actions;
    link::DeviceLink& link;
    Notifier& notifier;
    std::optional<QString> lastSerial;
};

}  // namespace soltara::presentation
