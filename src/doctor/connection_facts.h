#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "doctor/system_access.h"
#include "doctor/tcp_probe.h"

namespace soltara::doctor {

/// The USB vendor id of the device's bridges: the one the program's bridge search takes.
constexpr quint16 kBridgeVendorId = 0x0403;
/// The udev rule that gives the bridge to `dialout`, keeps ModemManager off it and sets 1 ms latency.
inline constexpr char kUdevRuleName[] = "60-soltara-service.rules";

/// Where the system's file trees are; a test points them into a temporary folder.
struct Roots
{
    QString sys = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
    QString proc = QStringLiteral("/proc");
    QString udev = QStringLiteral("/run/udev");

    /// The four trees below `base`: base/sys, base/dev, base/proc and base/run/udev.
    static Roots under(const QString& base);
    /// Below $SOLTARA_SYSTEM_ROOT when that is set (tests of the whole program), else the system's.
    static Roots fromEnvironment();
};

/// A process that has a port open.
struct PortHolder
{
    enum Kind {
        ThisProgram,
        OtherEnd,  ///< holds the master of the pseudo-terminal too: the device side, not a rival
        Other,
    };
    qint64 pid = 0;
    QString name;
    Kind kind = Other;
};

struct UsbIds
{
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString product;  ///< the device's own name for itself, when it gives one
    QString serialNumber;
    QString sysfsPath;  ///< the USB device's folder in /sys, links resolved
};

struct PortFacts
{
    QString path;        ///< as named: the /Port argument or the node under /dev
    QString node;        ///< the device node it leads to, links resolved; empty when there is none
    QString kernelName;  ///< e.g. ttyUSB0
    std::optional<UsbIds> usb;
    QString driver;    ///< the kernel driver bound to the port, e.g. ftdi_sio
    QStringList byId;  ///< the /dev/serial/by-id names that lead to the node
    std::optional<int> latencyTimerMs;
    QString latencyTimerPath;
    QString udevRecord;                ///< udev's database entry for the node; empty when there is none
    bool modemManagerIgnores = false;  ///< the record carries E:ID_MM_DEVICE_IGNORE=1
    std::optional<OpenCheck> open;     ///< nothing when not tried: this program holds the port
    std::optional<QString> owningGroup;
    QList<PortHolder> holders;

    bool isBridge() const { return usb && usb->vendorId == kBridgeVendorId; }
};

/// The device's Ethernet address and, once tried, the outcome of a connection to it.
struct TcpTarget
{
    QString text;  ///< as given
    bool valid = false;
    QString host;
    quint16 port = 0;
    TcpOutcome outcome = TcpOutcome::Pending;
    QString detail;
    /// This program is connected to it now: nothing to try, and a second connection might be refused.
    bool connectedHere = false;
};

struct ConnectionFacts
{
    std::optional<QString> fixedPort;  ///< "/Port"
    std::optional<TcpTarget> tcp;      ///< "/IP"
    /// The named port alone, or else every USB serial port, sorted by name.
    QList<PortFacts> ports;
    /// Bridges on USB without a serial port: no driver took them.
    QList<UsbIds> bridgesWithoutPort;
    QString userName;
    QStringList userGroups;
    QStringList accountGroups;
    bool root = false;
    QList<qint64> modemManagerPids;
    /// The udev rule file to install; empty when it was not found.
    QString udevRuleFile;
};

/// Reads what the system tells about the serial ports, the processes holding them, ModemManager
/// and udev's view of the ports, from the file trees in `roots` and through `access`.
class FactGatherer
{
public:
    FactGatherer(Roots roots, const SystemAccess& access, QString udevRuleFile = {});

    /// Without `fixedPort`, every USB serial port; with it, that port alone. `host` is only split
    /// into host and port here; the connection attempt is the caller's.
    ConnectionFacts gather(const std::optional<QString>& fixedPort, const std::optional<QString>& host) const;

    /// The rule shipped with the program at `programPath`: installed, or in the build tree.
    static QString udevRuleBeside(const QString& programPath);

private:
    struct Process
    {
        qint64 pid = 0;
        QString name;
        QStringList openFiles;
        QList<int> ptyMasters;  ///< indices of the pseudo-terminals whose master it holds
    };

    QList<Process> processes() const;
    QStringList usbSerialPorts() const;
    QList<UsbIds> usbBridges() const;
    PortFacts portFacts(const QString& path, const QList<Process>& running) const;
    void readSysfs(PortFacts& port) const;
    void readUdev(PortFacts& port) const;

    Roots roots;
    const SystemAccess& access;
    QString ruleFile;
};

}  // namespace soltara::doctor
