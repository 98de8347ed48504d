/*
 * Turns the gathered facts into findings, each a sentence with a severity and perhaps shell
 * commands as fixes, and the findings into the printed report. The entry is diagnose, which picks
 * the checks by what was asked for: a named port, an Ethernet address, both or neither. For a
 * port, checkPort runs the single checks, which append to one shared list, so the order of the
 * calls is the order of the report. A check whose fact is unset adds nothing. No port is opened
 * and no connection made here, so the same facts can be diagnosed again once the TCP outcome has
 * changed.
 */
#include "doctor/diagnosis.h"

#include <algorithm>
#include <cerrno>

#include <QFileInfo>

namespace soltara::doctor {
namespace {

// Pads to four digits, the form lsusb prints: 0x0403 becomes "0403", not "403".
QString hex4(quint16 value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')); }

Finding ok(QString text) { return {Finding::Ok, std::move(text), {}}; }

Finding problem(QString text, QStringList fixes = {})
{
    return {Finding::Problem, std::move(text), std::move(fixes)};
}

/// The command that puts the udev rule into effect: installing it first when udev does not read
/// it where it is.
QString ruleCommand(const QString& ruleFile)
{
    const QString apply = QStringLiteral("sudo udevadm control --reload && sudo udevadm trigger");
    // Compared as text with the folders udev reads. A rule in /usr/lib/udev/rules.d only needs the
    // reload, while one in /opt/x/lib/udev/rules.d has to be copied first.
    const QString dir = QFileInfo(ruleFile).absolutePath();
    if (!ruleFile.isEmpty() &&
        (dir == QLatin1String("/etc/udev/rules.d") || dir == QLatin1String("/usr/lib/udev/rules.d") ||
         dir == QLatin1String("/lib/udev/rules.d"))) {
        return apply;
    }
    // With no rule file found, the command names the one in the source tree, relative to the
    // folder the user runs it from.
    const QString source =
        ruleFile.isEmpty() ? QStringLiteral("packaging/") + QString::fromLatin1(kUdevRuleName) : ruleFile;
    // Joined with && so that udev is reloaded only after the copy succeeded.
    return QStringLiteral("sudo install -m 644 %1 /etc/udev/rules.d/ && %2").arg(source, apply);
}

/// What the port is, where it comes from and what else it is called.
Finding describe(const PortFacts& port)
{
    QString text = port.path;
    // The node is added only when it differs from the name given, as with a by-id link that leads
    // to /dev/ttyUSB0.
    if (!port.node.isEmpty() && port.node != port.path) {
        text += QStringLiteral(" (%1)").arg(port.node);
    }
    if (port.usb) {
        text += port.isBridge() ? QStringLiteral(": USB serial bridge %1:%2")
                                      .arg(hex4(port.usb->vendorId), hex4(port.usb->productId))
                                : QStringLiteral(": USB serial port %1:%2")
                                      .arg(hex4(port.usb->vendorId), hex4(port.usb->productId));
        if (!port.usb->product.isEmpty()) {
            text += QStringLiteral(" \"%1\"").arg(port.usb->product);
        }
        if (!port.usb->serialNumber.isEmpty()) {
            text += QStringLiteral(", serial number %1").arg(port.usb->serialNumber);
        }
    } else {
        text += QStringLiteral(": no USB information (a pseudo-terminal or a built-in serial port)");
    }
    if (!port.driver.isEmpty()) {
        text += QStringLiteral(", driver %1").arg(port.driver);
    }
    if (!port.byId.isEmpty()) {
        text += QStringLiteral(", also %1").arg(port.byId.join(QStringLiteral(", ")));
    }
    // A description is never a problem by itself; diagnose relies on this for ports that are not
    // bridges and adds its own sentence to the text.
    return ok(text + u'.');
}

// Adds one finding per holding process. Only a holder of kind Other is a problem; this program and
// the device side of a pseudo-terminal are expected to have the port open.
void checkHolders(const PortFacts& port, QList<Finding>& findings)
{
    for (const PortHolder& holder : port.holders) {
        switch (holder.kind) {
            case PortHolder::ThisProgram:
                findings << ok(
                    QStringLiteral("%1 is open in this program (pid %2): it is connected through it.")
                        .arg(port.node)
                        .arg(holder.pid));
                break;
            case PortHolder::OtherEnd:
                findings << ok(QStringLiteral("%1 (pid %2) holds the other end of %3: the device side.")
                                   .arg(holder.name)
                                   .arg(holder.pid)
                                   .arg(port.node));
                break;
            case PortHolder::Other:
                findings << problem(QStringLiteral("%1 is held by %2 (pid %3): close that program, this one "
                                                   "needs the port for itself.")
                                        .arg(port.node, holder.name)
                                        .arg(holder.pid),
                                    {QStringLiteral("kill %1").arg(holder.pid)});
                break;
        }
    }
}

void checkOpen(const ConnectionFacts& facts, const PortFacts& port, QList<Finding>& findings)
{
    // Nothing was tried because this program holds the port; checkHolders has already said so.
    if (!port.open) {
        return;
    }
    const OpenCheck& open = *port.open;
    if (open.opened) {
        // Opening is not enough: a regular file given as /Port may open as well, but has no line
        // settings.
        findings << (open.terminal
                         ? ok(QStringLiteral("%1 opens for reading and writing: usable.").arg(port.node))
                         : problem(
                               QStringLiteral("%1 opens, but it is no terminal: no serial line can be set "
                                              "up on it. Name a serial port with /Port.")
                                   .arg(port.node)));
        return;
    }
    const QString rule = ruleCommand(facts.udevRuleFile);
    if (open.error == EACCES || open.error == EPERM) {
        // An owning group that could not be found out is treated as empty, which rules out the
        // first two cases and leads to the last.
        const QString group = port.owningGroup.value_or(QString());
        // The account has the group but the running session does not, since groups are fixed at
        // login. With owner dialout, session groups {users} and account groups {users, dialout},
        // the advice is newgrp. This case has to come before the next, whose condition would
        // usually hold too and would advise adding a membership that already exists.
        if (!group.isEmpty() && !facts.userGroups.contains(group) && facts.accountGroups.contains(group)) {
            findings << problem(
                QStringLiteral("%1 cannot be opened (%2): you (%3) are in the group \"%4\" that owns "
                               "it, but only since this session began. Log out and in again; or "
                               "start the program from a shell that has the group.")
                    .arg(port.node, open.errorText, facts.userName, group),
                {QStringLiteral("newgrp %1").arg(group)});
        } else if (!group.isEmpty() && group != QLatin1String("root") && !facts.userGroups.contains(group)) {
            findings << problem(
                QStringLiteral("%1 cannot be opened (%2): you (%3) are not in the group \"%4\" that owns it. "
                               "After adding yourself, log out and in again.")
                    .arg(port.node, open.errorText, facts.userName, group),
                {QStringLiteral("sudo usermod -aG %1 $USER").arg(group), rule});
        } else {
            // Reached when joining the owning group is no remedy: it is unknown, it is root, or
            // the session already has it and was refused all the same.
            findings << problem(
                QStringLiteral("%1 cannot be opened (%2); it belongs to the group \"%3\". The "
                               "udev rule gives the bridge to the group dialout.")
                    .arg(port.node, open.errorText, group),
                {rule, QStringLiteral("sudo usermod -aG dialout $USER")});
        }
        return;
    }
    if (open.error == EBUSY) {
        // A rival in the holder list was already reported by checkHolders with a kill command, so
        // no fix is repeated here. Without one, the holder belongs to a process whose descriptors
        // this user may not read, and fuser needs sudo to show it.
        const bool rivalSeen =
            std::any_of(port.holders.cbegin(), port.holders.cend(),
                        [](const PortHolder& holder) { return holder.kind == PortHolder::Other; });
        findings << problem(
            rivalSeen ? QStringLiteral("%1 cannot be opened: another program has it locked (%2).")
                            .arg(port.node, open.errorText)
                      : QStringLiteral("%1 cannot be opened: another program has it locked (%2), one whose "
                                       "process this user cannot see.")
                            .arg(port.node, open.errorText),
            rivalSeen ? QStringList{} : QStringList{QStringLiteral("sudo fuser -v %1").arg(port.node)});
        return;
    }
    findings << problem(QStringLiteral("%1 cannot be opened: %2.").arg(port.node, open.errorText));
}

void checkLatency(const ConnectionFacts& facts, const PortFacts& port, QList<Finding>& findings)
{
    // Unset for ports whose driver has no latency_timer attribute, or when its text is no number.
    if (!port.latencyTimerMs) {
        return;
    }
    // 0 passes as well as 1; a value of 16 goes on to the problem below.
    if (*port.latencyTimerMs <= 1) {
        findings << ok(QStringLiteral("The latency timer of %1 is %2 ms.")
                           .arg(port.kernelName)
                           .arg(*port.latencyTimerMs));
        return;
    }
    // The fixes go from quick to lasting. The first pipes into sudo tee because a plain
    // redirection would be opened by the user's own shell, without root's rights.
    findings << problem(
        QStringLiteral("The latency timer of %1 is %2 ms: every answer waits up to that long in "
                       "the bridge (1 ms is right). The first command sets it until the bridge "
                       "is unplugged; the udev rule sets it at every plug-in.")
            .arg(port.kernelName)
            .arg(*port.latencyTimerMs),
        {QStringLiteral("echo 1 | sudo tee %1").arg(port.latencyTimerPath), ruleCommand(facts.udevRuleFile)});
}

void checkModemManager(const ConnectionFacts& facts, const PortFacts& port, QList<Finding>& findings)
{
    // ModemManager only probes ports on USB.
    if (facts.modemManagerPids.isEmpty() || !port.usb) {
        return;
    }
    if (port.modemManagerIgnores) {
        findings << ok(QStringLiteral("ModemManager runs but leaves %1 alone (ID_MM_DEVICE_IGNORE=1 in %2).")
                           .arg(port.kernelName, port.udevRecord));
        return;
    }
    // Tells the two causes apart: udev has no readable record of the port, or it has one that
    // lacks the property.
    const QString why = port.udevRecord.isEmpty()
                            ? QStringLiteral("udev has no record of %1").arg(port.kernelName)
                            : QStringLiteral("%1 has no E:ID_MM_DEVICE_IGNORE=1").arg(port.udevRecord);
    findings << problem(
        QStringLiteral("ModemManager runs (pid %1) and may probe %2 with modem commands, which "
                       "disturbs the device and holds the port: the udev rule is not in effect "
                       "for it (%3).")
            .arg(facts.modemManagerPids.first())
            .arg(port.kernelName, why),
        {ruleCommand(facts.udevRuleFile), QStringLiteral("sudo systemctl stop ModemManager")});
}

void checkPort(const ConnectionFacts& facts, const PortFacts& port, QList<Finding>& findings)
{
    // Must come first: without a node the other facts were not gathered, and the later texts would
    // print an empty name.
    if (port.node.isEmpty()) {
        findings << problem(
            QStringLiteral("%1 does not exist. Check the name; ls -l /dev/serial/by-id lists the "
                           "USB serial ports.")
                .arg(port.path));
        return;
    }
    findings << describe(port);
    checkHolders(port, findings);
    checkOpen(facts, port, findings);
    checkLatency(facts, port, findings);
    checkModemManager(facts, port, findings);
}

void checkTcp(const TcpTarget& target, QList<Finding>& findings)
{
    // Host and port are unset when the address did not split, so only the text as given can be
    // shown.
    if (!target.valid) {
        findings << problem(QStringLiteral("\"%1\" is no device address: give a host name or IP address, "
                                           "optionally with :port (1 to 65535).")
                                .arg(target.text));
        return;
    }
    const QString where = QStringLiteral("%1 port %2").arg(target.host).arg(target.port);
    // Tested before the outcome, which may still be Pending when no attempt is made because of the
    // existing connection.
    if (target.connectedHere) {
        findings << ok(QStringLiteral("This program is connected to %1.").arg(where));
        return;
    }
    switch (target.outcome) {
        // Counts as ok, so an attempt still running does not make hasProblem true.
        case TcpOutcome::Pending:
            findings << ok(QStringLiteral("Trying to reach %1 ...").arg(where));
            break;
        case TcpOutcome::Reachable:
            findings << ok(QStringLiteral("%1 is reachable: a TCP connection was made.").arg(where));
            break;
        case TcpOutcome::Refused:
            findings << problem(
                QStringLiteral("%1 refused the connection: the host is there, but nothing listens "
                               "on that port. Check the port (the device uses 50000) and that "
                               "no other program is connected to the device.")
                    .arg(where));
            break;
        case TcpOutcome::UnknownHost:
            findings << problem(
                QStringLiteral("The host name %1 is unknown (%2). Check its spelling, or give the "
                               "device's IP address.")
                    .arg(target.host, target.detail));
            break;
        case TcpOutcome::NoAnswer:
            findings << problem(
                QStringLiteral("%1 gives no answer. Check the network cable, the device's power "
                               "and address, and whether `ping %2` answers.")
                    .arg(where, target.host));
            break;
        case TcpOutcome::Failed:
            findings << problem(QStringLiteral("%1 cannot be reached: %2.").arg(where, target.detail));
            break;
    }
}

}  // namespace

QList<Finding> diagnose(const ConnectionFacts& facts)
{
    QList<Finding> findings;
    // True for no arguments, for /Port alone and for /Port with /IP; false for /IP alone, where
    // gather returns before it looks at ports or processes.
    const bool serial = facts.fixedPort || !facts.tcp;
    if (serial) {
        findings << ok(QStringLiteral("Running as %1%2, groups: %3.")
                           .arg(facts.userName,
                                facts.root && facts.userName != QLatin1String("root")
                                    ? QStringLiteral(" (as root)")
                                    : QString(),
                                facts.userGroups.join(QStringLiteral(", "))));
    }
    if (!facts.fixedPort && !facts.tcp) {
        const bool bridge = std::any_of(facts.ports.cbegin(), facts.ports.cend(),
                                        [](const PortFacts& port) { return port.isBridge(); });
        // These bridges were seen on the USB bus, but no serial port leads to them.
        for (const UsbIds& unbound : facts.bridgesWithoutPort) {
            findings << problem(
                QStringLiteral("A USB serial bridge %1:%2 is plugged in, but no serial port came up "
                               "for it: the kernel's driver ftdi_sio is not loaded.")
                    .arg(hex4(unbound.vendorId), hex4(unbound.productId)),
                {QStringLiteral("sudo modprobe ftdi_sio")});
        }
        // Needs both lists to be without a bridge: one that is plugged in but has no driver gets
        // the modprobe advice above, and saying that none was found would contradict it.
        if (!bridge && facts.bridgesWithoutPort.isEmpty()) {
            findings << problem(
                QStringLiteral(
                    "No USB serial bridge (USB vendor id %1) found. Check that the USB cable is plugged in "
                    "at both "
                    "ends and the device is powered; that `lsusb` lists a device with ID %1:xxxx; and that "
                    "the "
                    "kernel's driver is loaded (`lsmod | grep ftdi_sio`, else `sudo modprobe ftdi_sio`).")
                    .arg(hex4(kBridgeVendorId)));
        }
        for (const PortFacts& port : facts.ports) {
            if (port.isBridge()) {
                checkPort(facts, port, findings);
            } else {
                // Other USB serial ports are described but not checked: a busy or locked one is no
                // concern of this program unless it is named with /Port.
                Finding other = describe(port);
                other.text += QStringLiteral(
                                  " It is no bridge of this device: the program does not try it; "
                                  "/Port %1 makes it use it anyway.")
                                  .arg(port.path);
                findings << other;
            }
        }
    } else if (facts.fixedPort) {
        // A named port gets the full set of checks whether or not it is a bridge.
        for (const PortFacts& port : facts.ports) {
            checkPort(facts, port, findings);
        }
    }
    // Limited to the serial case because gather does not look for ModemManager with /IP alone; the
    // empty list would then prove nothing. When it does run, checkModemManager speaks for each USB
    // port checked.
    if (serial && facts.modemManagerPids.isEmpty()) {
        findings << ok(QStringLiteral("ModemManager is not running."));
    }
    if (facts.tcp) {
        checkTcp(*facts.tcp, findings);
    }
    return findings;
}

// False for an empty list. It agrees with reportText, which prints "No problem found." in the same
// cases.
bool hasProblem(const QList<Finding>& findings)
{
    return std::any_of(findings.cbegin(), findings.cend(),
                       [](const Finding& finding) { return finding.severity == Finding::Problem; });
}

QString reportText(const QList<Finding>& findings)
{
    QString text;
    int problems = 0;
    for (const Finding& finding : findings) {
        const bool isProblem = finding.severity == Finding::Problem;
        problems += isProblem ? 1 : 0;
        // Both labels, like those of the fixes below, are padded to 9 characters so that the texts
        // line up in one column.
        text +=
            (isProblem ? QStringLiteral("PROBLEM  ") : QStringLiteral("ok       ")) + finding.text + u'\n';
        // The first fix is labelled "fix:" and the following ones "or:", so the order in which a
        // check lists its commands decides which one is offered first.
        for (qsizetype i = 0; i < finding.fixes.size(); ++i) {
            text += (i == 0 ? QStringLiteral("  fix:   ") : QStringLiteral("  or:    ")) + finding.fixes[i] +
                    u'\n';
        }
    }
    // Counts findings, not fixes: one problem with two fixes gives "1 problem found.", two
    // problems give "2 problems found."
    text += problems == 0
                ? QStringLiteral("\nNo problem found.\n")
                : QStringLiteral("\n%1 problem%2 found.\n").arg(problems).arg(problems == 1 ? "" : "s");
    return text;
}

}  // namespace soltara::doctor
