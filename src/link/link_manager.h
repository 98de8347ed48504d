#pragma once

#include <optional>
#include <string>

#include <QString>

#include "link/firmware_version.h"

namespace soltara::link {

class DeviceLink;

/// The steps of a connection. Both transports walk the same steps; only the USB link searches for
/// devices (`Search`, `NextCandidate`) and sets addresses, and only the Ethernet link waits for its
/// transport to open (`WaitOpen`).
enum class ConnectionStep {
    Search,          ///< list the devices to try
    NextCandidate,   ///< close the device tried last and go on to the next one
    Open,            ///< open the transport to the current device
    WaitOpen,        ///< wait for the transport being opened
    Identify,        ///< ask for the identification string
    CheckVersion,    ///< ask for the firmware version; switch the line speed
    Serving,         ///< connected; service functions run
    UpdateOnly,      ///< connected to a device whose firmware can only be updated
    SetAddressMode,  ///< connected for the address-setting broadcast only, until the program ends
};

/// The connection state machine both links share: search or open, identify, version class, speed
/// switch, start of service, lost and reconnect. Every transition is made here. A link adds how it
/// finds and opens its device, how it asks for the identification, and what it shows on the way,
/// through the hooks below.
class LinkManager
{
public:
    virtual ~LinkManager() = default;

    ConnectionStep stateConnection() const { return step; }

protected:
    enum class Opening { Opened, Pending, Failed };

    struct FirmwareVersion
    {
        unsigned version = 0;                 ///< v = version x 100
        std::optional<unsigned> buildNumber;  ///< the digits after the version, when readable
        FirmwareClass versionClass = FirmwareClass::TooOld;
    };

    LinkManager(DeviceLink& owner, ConnectionStep first) : link(owner), step(first) {}

    /// One step of the connection; each link's manager calls it once per service pass.
    void advance();
    /// Starts over from `next`, e.g. with a new list of devices.
    void restartAt(ConnectionStep next) { step = next; }

    // What a link does at the steps where the two differ.
    /// Before every step, e.g. reading settings the pass depends on.
    virtual void startPass() {}
    /// Whether there are several devices to try: a device that does not identify is then passed
    /// over for the next, instead of being connected to again.
    virtual bool searchesDevices() const = 0;
    /// Lists the devices; false, after showing why, when there is none.
    virtual bool searchDevices() { return true; }
    /// Closes the device tried last and selects the next; false, after showing so, when none is left.
    virtual bool selectNextDevice() { return false; }
    virtual Opening open() = 0;
    /// Polls an opening that was pending.
    virtual Opening pollOpening() { return Opening::Failed; }
    /// When address setting is wanted: shows so and returns true.
    virtual bool enterAddressMode() { return false; }
    /// The status text while service communication is disabled.
    virtual QString serviceDisabledText() const = 0;
    /// The device's identification, or nothing when it did not give one.
    virtual std::optional<std::string> askIdentification() = 0;
    virtual void identificationMissing() = 0;
    virtual void identified(const QString& identification) = 0;
    virtual void identificationWrong(const QString& identification) = 0;
    virtual void prepareVersionCheck() {}
    /// Whether the link shows the version and build number and counts a refused version as
    /// connected to the wrong version.
    virtual bool showsVersion() const { return false; }
    /// Switches to the high speed where the transport has one; false when the device was lost.
    virtual bool switchSpeed() { return true; }
    virtual void settleIntoUpdateOnly() {}
    /// After service was lost: true when the device stays open because it restarts on request.
    virtual bool keepDeviceOverRestart() { return false; }
    /// The pause before a device whose service was lost is opened again.
    virtual int reopenAfterServiceLostMs() const = 0;

    DeviceLink& link;

private:
    void afterOpening(Opening opening);
    void identify();
    void checkVersion();
    void superviseService();
    void superviseUpdateOnly();

    /// With service communication disabled the connection serves the Control tab at once, without an
    /// identification: true then, after the state and `statusText` are shown.
    bool serveWithoutService(const QString& statusText);
    /// Asks the device for its firmware version. Nothing, and the connection ended, when no answer
    /// came, the device refused, or the answer holds no readable version, or no readable build
    /// number when `buildRequired` (never classify garbage as "too old").
    std::optional<FirmwareVersion> askFirmwareVersion(bool buildRequired);
    void showUpdateOnly(unsigned version);
    void startService();
    /// A version too old or too new: its message, in black; the next pass asks again.
    void refuseVersion(unsigned version);

    ConnectionStep step;
};

}  // namespace soltara::link
