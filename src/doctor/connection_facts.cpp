/*
 * Collects the state of the serial ports from sysfs, /proc, /dev and udev's database as plain
 * facts, leaving the verdict to whoever reads them. The entry is gather: it takes one snapshot of
 * the processes, chooses the ports (the named one, or those found on USB) and hands the snapshot
 * to portFacts for each. There the node is resolved first, because the sysfs, udev and holder
 * lookups all work from the names it yields. Paths from different trees are matched as strings, so
 * both sides must have their links resolved. What cannot be read stays empty or unset instead of
 * raising an error.
 */
#include "doctor/connection_facts.h"

#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "link/eth_link.h"

namespace soltara::doctor {
namespace {

/// A sysfs attribute or /proc entry as trimmed text; null when it cannot be read.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Attributes are short; the limit keeps a strange file from being read whole.
    return QString::fromLocal8Bit(file.read(4096)).trimmed();
}

/// Where a symbolic link points, relative targets resolved; empty for no link.
QString linkTarget(const QString& link)
{
    // readlink writes no terminating zero, so the text is cut by the returned length. Targets that
    // are no paths, such as "socket:[123]" below /proc/PID/fd, are relative too and come back
    // joined to the link's folder; that is harmless, as they match no device node.
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof(buffer));
    if (length <= 0) {
        return {};
    }
    const QString target = QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(length)));
    return QDir::isAbsolutePath(target) ? target
                                        : QDir::cleanPath(QFileInfo(link).absolutePath() + u'/' + target);
}

// Text that is no hexadecimal number, or one above 16 bits, gives nothing rather than 0: "0403"
// becomes 0x0403, while "10403" and an empty text (a missing attribute) are refused.
std::optional<quint16> hexId(const QString& text)
{
    bool ok = false;
    const ushort value = text.toUShort(&ok, 16);
    return ok ? std::optional<quint16>(value) : std::nullopt;
}

/// The index of a pseudo-terminal's slave node (/dev/pts/N), or nothing for any other node.
std::optional<int> ptyIndex(const QString& node)
{
    const QFileInfo info(node);
    if (info.dir().dirName() != QLatin1String("pts")) {
        return std::nullopt;
    }
    // The name check matters as well as the folder: /dev/pts/3 gives 3, but /dev/pts/ptmx lies in
    // the same folder and has no index.
    bool ok = false;
    const int index = info.fileName().toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

}  // namespace

Roots Roots::under(const QString& base)
{
    Roots roots;
    roots.sys = base + QStringLiteral("/sys");
    roots.dev = base + QStringLiteral("/dev");
    roots.proc = base + QStringLiteral("/proc");
    roots.udev = base + QStringLiteral("/run/udev");
    return roots;
}

Roots Roots::fromEnvironment()
{
    // Unset and empty count the same: both give the default trees.
    const QString base = qEnvironmentVariable("SOLTARA_SYSTEM_ROOT");
    return base.isEmpty() ? Roots{} : under(base);
}

// The access object is kept by reference, so it must outlive the gatherer.
FactGatherer::FactGatherer(Roots fileRoots, const SystemAccess& systemAccess, QString udevRuleFile)
    : roots(std::move(fileRoots)), access(systemAccess), ruleFile(std::move(udevRuleFile))
{}

QString FactGatherer::udevRuleBeside(const QString& programPath)
{
    const QString programDir = QFileInfo(programPath).absolutePath();
    const QString name = QString::fromLatin1(kUdevRuleName);
    // Installed below the same prefix as the program (the build tree copies it the same way), else
    // wherever udev itself reads rules.
    for (const QString& dir :
         {programDir + QStringLiteral("/../lib/udev/rules.d"), QStringLiteral("/etc/udev/rules.d"),
          QStringLiteral("/usr/lib/udev/rules.d"), QStringLiteral("/lib/udev/rules.d")}) {
        // Cleaning turns /usr/bin/../lib/udev/rules.d into /usr/lib/udev/rules.d, the spelling
        // that ruleCommand in diagnosis.cpp compares to tell whether udev already reads the rule
        // there.
        const QString path = QDir::cleanPath(dir + u'/' + name);
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return {};
}

ConnectionFacts FactGatherer::gather(const std::optional<QString>& fixedPort,
                                     const std::optional<QString>& host) const
{
    ConnectionFacts facts;
    facts.fixedPort = fixedPort;
    facts.userName = access.userName();
    facts.userGroups = access.userGroups();
    facts.accountGroups = access.accountGroups();
    facts.root = access.isRoot();
    facts.udevRuleFile = ruleFile;

    // An address that does not split is kept with valid false, so that the report can quote the
    // text as given. The outcome stays Pending here.
    if (host) {
        TcpTarget target;
        target.text = *host;
        if (const auto split = link::splitHostAndPort(*host)) {
            target.valid = true;
            target.host = split->host;
            target.port = split->port;
        }
        facts.tcp = target;
    }

    // Ethernet alone needs nothing of the ports or the processes.
    if (!fixedPort && host) {
        return facts;
    }
    // Reading /proc is the costly part; one list serves the search for ModemManager and the
    // holders of all ports.
    const QList<Process> running = processes();
    for (const Process& process : running) {
        if (process.name == QLatin1String("ModemManager")) {
            facts.modemManagerPids << process.pid;
        }
    }
    if (fixedPort) {
        facts.ports << portFacts(*fixedPort, running);
    } else {
        for (const QString& path : usbSerialPorts()) {
            facts.ports << portFacts(path, running);
        }
        // A bridge counts as served when some port's climb through sysfs ended at the same USB
        // folder. Both paths are canonical, which this comparison relies on.
        for (const UsbIds& bridge : usbBridges()) {
            const bool hasPort = std::any_of(
                facts.ports.cbegin(), facts.ports.cend(),
                [&](const PortFacts& port) { return port.usb && port.usb->sysfsPath == bridge.sysfsPath; });
            if (!hasPort) {
                facts.bridgesWithoutPort << bridge;
            }
        }
    }
    return facts;
}

QList<FactGatherer::Process> FactGatherer::processes() const
{
    QList<Process> list;
    const QDir proc(roots.proc);
    // /proc also has folders such as "sys" and "bus"; those with a numeric name are the processes.
    // A process that ends during the walk just yields an empty name or no files.
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) {
            continue;
        }
        Process process;
        process.pid = pid;
        process.name = readText(proc.filePath(entry + QStringLiteral("/comm")));
        // Another user's descriptors are hidden unless we are root: those processes list none.
        const QDir fds(proc.filePath(entry + QStringLiteral("/fd")));
        // QDir lists a link whose target does not exist only with the System filter.
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = linkTarget(fds.filePath(fd));
            if (target.isEmpty()) {
                continue;
            }
            process.openFiles << target;
            // Every pseudo-terminal master is opened through the same ptmx node, so the link does
            // not tell which one it is. The descriptor's fdinfo does: "tty-index:" is 10
            // characters long, and what follows it, say a tab and 3, stands for /dev/pts/3.
            if (target.endsWith(QLatin1String("/ptmx"))) {
                const QString info = readText(proc.filePath(entry + QStringLiteral("/fdinfo/") + fd));
                for (const QString& line : info.split(u'\n')) {
                    if (line.startsWith(QLatin1String("tty-index:"))) {
                        process.ptyMasters << line.mid(10).trimmed().toInt();
                    }
                }
            }
        }
        list << process;
    }
    return list;
}

QStringList FactGatherer::usbSerialPorts() const
{
    QStringList paths;
    const QDir ttys(roots.sys + QStringLiteral("/class/tty"));
    const QString sysRoot = QFileInfo(roots.sys).canonicalFilePath();
    // Without this return the climb below might not end: any path starts with an empty prefix, and
    // the parent of "/" is "/" again.
    if (sysRoot.isEmpty()) {
        return paths;
    }
    for (const QString& name : ttys.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only ports with hardware behind them have a device; of those, the ones on USB.
        QString dir = QFileInfo(ttys.filePath(name + QStringLiteral("/device"))).canonicalFilePath();
        bool onUsb = false;
        // Climbs from the port's device towards the root of sysfs until a folder has idVendor, the
        // mark of a USB device. For example .../1-2/1-2:1.0/ttyUSB0 has none, nor has the
        // interface 1-2:1.0, but 1-2 has. A tty without a device link starts with an empty path
        // and skips the loop.
        while (!dir.isEmpty() && dir.startsWith(sysRoot) && dir != sysRoot && !onUsb) {
            onUsb = QFileInfo::exists(dir + QStringLiteral("/idVendor"));
            dir = QFileInfo(dir).absolutePath();
        }
        if (onUsb) {
            paths << roots.dev + u'/' + name;
        }
    }
    return paths;
}

QList<UsbIds> FactGatherer::usbBridges() const
{
    QList<UsbIds> bridges;
    const QDir devices(roots.sys + QStringLiteral("/bus/usb/devices"));
    for (const QString& name : devices.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = QFileInfo(devices.filePath(name)).canonicalFilePath();
        // The folder also lists interfaces such as 1-2:1.0, which have no idVendor; hexId then
        // gives nothing, which compares unequal to the bridge's vendor id.
        const auto vendor = hexId(readText(dir + QStringLiteral("/idVendor")));
        const auto product = hexId(readText(dir + QStringLiteral("/idProduct")));
        if (vendor == kBridgeVendorId && product) {
            bridges << UsbIds{*vendor, *product, readText(dir + QStringLiteral("/product")),
                              readText(dir + QStringLiteral("/serial")), dir};
        }
    }
    return bridges;
}

PortFacts FactGatherer::portFacts(const QString& path, const QList<Process>& running) const
{
    PortFacts port;
    port.path = path;
    // Empty when the path does not exist or is a dangling link. The remaining facts then stay
    // unset, and checkPort reports the port as missing.
    port.node = QFileInfo(path).canonicalFilePath();
    port.kernelName = QFileInfo(port.node.isEmpty() ? path : port.node).fileName();
    if (!port.node.isEmpty()) {
        readSysfs(port);
        readUdev(port);
        const QDir byId(roots.dev + QStringLiteral("/serial/by-id"));
        for (const QString& name : byId.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
            if (QFileInfo(byId.filePath(name)).canonicalFilePath() == port.node) {
                port.byId << byId.filePath(name);
            }
        }
        const auto pty = ptyIndex(port.node);
        for (const Process& process : running) {
            // Exact match with the resolved node. A process is listed once, however many
            // descriptors it has on the port.
            if (!process.openFiles.contains(port.node)) {
                continue;
            }
            PortHolder holder{process.pid, process.name, PortHolder::Other};
            // The own pid is tested first, so this program counts as ThisProgram even if it holds
            // the master too. OtherEnd needs both ends open in one process; a holder of the master
            // alone was skipped above.
            if (process.pid == access.ownPid()) {
                holder.kind = PortHolder::ThisProgram;
            } else if (pty && process.ptyMasters.contains(*pty)) {
                holder.kind = PortHolder::OtherEnd;
            }
            port.holders << holder;
        }
        port.owningGroup = access.owningGroup(port.node);
        const bool ours =
            std::any_of(port.holders.cbegin(), port.holders.cend(),
                        [](const PortHolder& holder) { return holder.kind == PortHolder::ThisProgram; });
        // The program's own open port is locked against a second open, by this process too.
        if (!ours) {
            port.open = access.tryOpen(port.node);
        }
    }
    return port;
}

void FactGatherer::readSysfs(PortFacts& port) const
{
    const QString classDir = roots.sys + QStringLiteral("/class/tty/") + port.kernelName;
    const QString device = classDir + QStringLiteral("/device");
    if (port.kernelName.isEmpty() || !QFileInfo::exists(device)) {
        return;
    }
    // The driver's name is the last part of the link's target. Without a bound driver the target
    // is empty, and so is the name.
    port.driver = QFileInfo(linkTarget(device + QStringLiteral("/driver"))).fileName();
    const QString latency = device + QStringLiteral("/latency_timer");
    if (QFileInfo::exists(latency)) {
        bool ok = false;
        const int ms = readText(latency).toInt(&ok);
        // Value and path are set together: checkLatency prints the path whenever there is a value.
        if (ok) {
            port.latencyTimerMs = ms;
            port.latencyTimerPath = latency;
        }
    }
    const QString sysRoot = QFileInfo(roots.sys).canonicalFilePath();
    // The same climb as in usbSerialPorts, but it needs both ids and stops at the nearest folder
    // that has them, so a hub further up is not taken for the port's device.
    for (QString dir = QFileInfo(device).canonicalFilePath();
         !sysRoot.isEmpty() && dir.startsWith(sysRoot) && dir != sysRoot;
         dir = QFileInfo(dir).absolutePath()) {
        const auto vendor = hexId(readText(dir + QStringLiteral("/idVendor")));
        const auto product = hexId(readText(dir + QStringLiteral("/idProduct")));
        if (vendor && product) {
            port.usb = UsbIds{*vendor, *product, readText(dir + QStringLiteral("/product")),
                              readText(dir + QStringLiteral("/serial")), dir};
            break;
        }
    }
}

void FactGatherer::readUdev(PortFacts& port) const
{
    // The attribute holds the node's major and minor number, and udev names its record after them:
    // "188:0" leads to data/c188:0.
    const QString numbers =
        readText(roots.sys + QStringLiteral("/class/tty/") + port.kernelName + QStringLiteral("/dev"));
    if (numbers.isEmpty()) {
        return;
    }
    const QString record = roots.udev + QStringLiteral("/data/c") + numbers;
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // Set only once the record could be opened, so an empty path tells checkModemManager that udev
    // has none.
    port.udevRecord = record;
    const QList<QByteArray> lines = file.read(1 << 16).split('\n');
    // Compares whole lines: a value of 10 or a longer property name does not match.
    port.modemManagerIgnores = lines.contains(QByteArrayLiteral("E:ID_MM_DEVICE_IGNORE=1"));
}

}  // namespace soltara::doctor
