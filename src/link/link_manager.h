#pragma once

#include <optional>

#include <QString>

#include "link/firmware_version.h"

namespace soltara::link {

class DeviceLink;

/// What the USB and the Ethernet link managers share once a transport is open: the shortcut when
/// service communication is disabled, the firmware version check, and where each version class
/// leads. Each manager adds how it finds and opens the device and what its transport needs around
/// these steps (the USB speed switch, its timer paces).
class LinkManager
{
public:
    virtual ~LinkManager() = default;

protected:
    struct FirmwareVersion
    {
        unsigned version = 0;                 ///< v = version x 100
        std::optional<unsigned> buildNumber;  ///< the digits after the version, when readable
        FirmwareClass versionClass = FirmwareClass::TooOld;
    };

    explicit LinkManager(DeviceLink& owner) : link(owner) {}

    /// With service communication disabled the connection serves the Control tab at once, without an
    /// identification: true then, after the state and `statusText` are shown.
    bool serveWithoutService(const QString& statusText);
    /// Asks the device for its firmware version. Nothing, and the connection ended, when no answer
    /// came, the device refused, or the answer holds no readable version, or no readable build
    /// number when `buildRequired` (never classify garbage as "too old").
    std::optional<FirmwareVersion> askFirmwareVersion(bool buildRequired);
    /// A version only good for an update: its message, in orange.
    void showUpdateOnly(unsigned version);
    /// A supported version: service starts.
    void startService();
    /// A version too old or too new: its message, in black; the next pass asks again.
    void refuseVersion(unsigned version);

    DeviceLink& link;
};

}  // namespace soltara::link
