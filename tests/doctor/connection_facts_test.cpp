// The doctor's findings on a fake /sys, /dev, /proc and udev database in a temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "doctor/connection_facts.h"
#include "doctor/diagnosis.h"

namespace soltara::doctor {
namespace {

/// The facts a file tree cannot fake for an unprivileged test.
class FakeAccess : public SystemAccess
{
public:
    // Answers from openErrors: a node without an entry opens, and one with an entry fails with
    // that errno and its message. The node is also added to opened, which is mutable because this
    // override is const, so tests can see which nodes were tried and in what order.
    OpenCheck tryOpen(const QString& node) const override
    {
        opened << node;
        const auto found = openErrors.find(node);
        if (found == openErrors.end()) {
            return {true, true, 0, {}};
        }
        return {false, false, found->second, QString::fromLocal8Bit(std::strerror(found->second))};
    }
    // One group answers for any node, so a case that changes it changes the owner of all ports.
    std::optional<QString> owningGroup(const QString&) const override { return group; }
    QStringList userGroups() const override { return groups; }
    // The two lists differ only when a case sets account. That models a user who was added to a
    // group after logging in: the user database has the group, the running session does not.
    QStringList accountGroups() const override { return account.value_or(groups); }
    QString userName() const override { return QStringLiteral("alice"); }
    bool isRoot() const override { return false; }
    // A fake process with pid 1000 therefore counts as this program, and one with another pid as a
    // different program.
    qint64 ownPid() const override { return 1000; }

    std::map<QString, int> openErrors;
    QString group = QStringLiteral("dialout");
    // The default user is in the group that owns the ports, so group membership causes no problem
    // until a case changes it.
    QStringList groups{QStringLiteral("alice"), QStringLiteral("dialout")};
    std::optional<QStringList> account;  ///< the user database's groups; the session's when unset
    mutable QStringList opened;
};

// Builds a small system tree in a temporary folder, has the gatherer read it, and lets the tests
// judge the findings drawn from the facts. SetUp makes a machine without problems; a test then
// changes files or the answers of access and gathers again.
class FakeSystem : public ::testing::Test
{
protected:
    // This folder is not one that udev reads, so the expected command starts with an install step.
    // The UdevRule test at the end covers a rule that is already in place.
    const QString rule = QStringLiteral("/opt/soltara/lib/udev/rules.d/60-soltara-service.rules");
    const QString ruleCommand = QStringLiteral(
        "sudo install -m 644 /opt/soltara/lib/udev/rules.d/60-soltara-service.rules /etc/udev/rules.d/ && "
        "sudo "
        "udevadm control --reload && sudo udevadm trigger");

    // The argument must be relative, as QTemporaryDir::filePath does not allow absolute paths.
    QString path(const QString& relative) const { return dir.filePath(relative); }

    // Makes missing parent folders and truncates an existing file, so a test can overwrite what
    // SetUp wrote. A failed ASSERT leaves only this helper; the calling test runs on with the
    // failure recorded.
    void write(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(content);
    }

    // The target comes first and is used as given, so callers pass a full path; the link's own
    // name is relative to the temporary folder. QFile::link does not overwrite, so a name can be
    // linked only once in a tree.
    void link(const QString& target, const QString& relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_TRUE(QFile::link(target, path(relative))) << relative.toStdString();
    }

    /// A serial port on USB the way the kernel shows it: the USB device with its ids, the port
    /// below its interface with the driver and the latency timer, the tty class entry and the node,
    /// its by-id name and udev's record.
    void addUsbPort(const QString& name, const QByteArray& vendor, const QByteArray& product,
                    const QString& driver, int minor, std::optional<int> latencyMs, bool modemManagerIgnores)
    {
        // The USB device number is the minor plus 2: minor 0 gives device 1-2 with interface
        // 1-2:1.0, and minor 1 gives 1-3. Tests that write to or remove 1-2 directly rely on this.
        const QString usb = QStringLiteral("sys/devices/pci0000:00/usb1/1-%1").arg(minor + 2);
        write(usb + "/idVendor", vendor + "\n");
        write(usb + "/idProduct", product + "\n");
        write(usb + "/product", "USB UART\n");
        // The serial number contains the minor, so two ports get different by-id names below.
        write(usb + "/serial", "A10K" + QByteArray::number(minor) + "\n");
        // This list of USB devices is separate from the tty entries. Through it a bridge can be
        // found even when no serial port came up for it.
        link(path(usb), QStringLiteral("sys/bus/usb/devices/1-%1").arg(minor + 2));
        const QString port = usb + QStringLiteral("/1-%1:1.0/").arg(minor + 2) + name;
        // Without a value there is no latency_timer file at all, as for the cdc_acm port in the
        // tests.
        if (latencyMs) {
            write(port + "/latency_timer", QByteArray::number(*latencyMs) + "\n");
        }
        // The empty file is there to create the driver's folder, so that the link from the port
        // has a target. The driver's name appears nowhere but in that path.
        write("sys/bus/usb-serial/drivers/" + driver + "/uevent", "");
        link(path("sys/bus/usb-serial/drivers/" + driver), port + "/driver");
        // The device number ties the port to its udev record: 188:0 here belongs to
        // run/udev/data/c188:0.
        write(port + "/tty/" + name + "/dev", "188:" + QByteArray::number(minor) + "\n");
        // This link leads from the tty entry back to the port's folder. From there the driver and
        // the latency timer are reached, and the USB ids in a folder further up.
        link(path(port), port + "/tty/" + name + "/device");
        link(path(port + "/tty/" + name), "sys/class/tty/" + name);
        // The node is an ordinary empty file. Whether it opens is decided by FakeAccess, not by
        // the file system.
        write("dev/" + name, "");
        link(path("dev/" + name),
             "dev/serial/by-id/usb-Bridge_USB_UART_A10K" + QString::number(minor) + "-if00-port0");
        // A record without ID_MM_DEVICE_IGNORE=1 stands for a port on which the udev rule had no
        // effect.
        write(QStringLiteral("run/udev/data/c188:%1").arg(minor),
              modemManagerIgnores ? "S:serial/by-id/x\nE:ID_MM_DEVICE_IGNORE=1\nG:systemd\n"
                                  : "S:serial/by-id/x\n");
    }

    // Imitates a process entry: its name in comm and one link in fd for each open file. The links
    // hold the full path of the node, which is how the holder of a port can be recognised.
    void addProcess(qint64 pid, const QByteArray& name, const QStringList& openNodes = {})
    {
        const QString base = QStringLiteral("proc/%1").arg(pid);
        write(base + "/comm", name + "\n");
        // Made separately because a process without open nodes would otherwise have no fd folder.
        QDir().mkpath(path(base + "/fd"));
        // Descriptors 0 to 2 are the standard streams, so opened files start at 3.
        int fd = 3;
        for (const QString& node : openNodes) {
            link(node, base + QStringLiteral("/fd/%1").arg(fd++));
        }
    }

    /// The clean machine: one bridge at 1 ms that ModemManager leaves alone, a user in dialout, a
    /// non-USB serial port and a virtual terminal beside it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        addUsbPort("ttyUSB0", "0403", "6001", "ftdi_sio", 0, 1, true);
        // ttyS0 has a device link, but it leads to a platform device without USB ids. tty0 below
        // has no device link at all. The gatherer must leave out both kinds.
        write("sys/devices/platform/serial8250/tty/ttyS0/dev", "4:64\n");
        link(path("sys/devices/platform/serial8250"), "sys/devices/platform/serial8250/tty/ttyS0/device");
        link(path("sys/devices/platform/serial8250/tty/ttyS0"), "sys/class/tty/ttyS0");
        write("sys/devices/virtual/tty/tty0/dev", "4:0\n");
        link(path("sys/devices/virtual/tty/tty0"), "sys/class/tty/tty0");
        write("dev/ttyS0", "");
        addProcess(1, "systemd");
        // ModemManager runs even on the clean machine and is no problem while the udev record of
        // the port has the ignore flag. A case therefore only has to rewrite or remove that
        // record.
        addProcess(77, "ModemManager");
    }

    // Reads the tree anew on each call, so changes made since the last one count. With neither
    // argument it looks at the ports on USB; a port narrows it to that one, and a host alone
    // leaves the ports out. Nodes tried are added to access.opened, which is not cleared between
    // calls.
    ConnectionFacts gather(const std::optional<QString>& port = {}, const std::optional<QString>& host = {})
    {
        return FactGatherer(Roots::under(dir.path()), access, rule).gather(port, host);
    }

    // A report also holds findings that merely describe the system. Filtering them out lets a test
    // demand an exact number of problems.
    static QList<Finding> problems(const QList<Finding>& findings)
    {
        QList<Finding> list;
        for (const Finding& finding : findings) {
            if (finding.severity == Finding::Problem) {
                list << finding;
            }
        }
        return list;
    }

    QTemporaryDir dir;
    FakeAccess access;
};

TEST_F(FakeSystem, ACleanBridgeIsDescribedAndHasNoProblem)
{
    // A USB serial port of another vendor joins the bridge. It is listed and opened too, but only
    // described, not counted as a problem.
    addUsbPort("ttyACM0", "2341", "0043", "cdc_acm", 1, std::nullopt, false);
    const ConnectionFacts facts = gather();
    ASSERT_EQ(facts.ports.size(), 2) << "the ports on USB, not ttyS0 or tty0";
    // ttyACM0 comes first in the list although SetUp made ttyUSB0 earlier, so the bridge is at
    // index 1.
    const PortFacts& bridge = facts.ports[1];
    EXPECT_EQ(bridge.node, path("dev/ttyUSB0"));
    EXPECT_EQ(bridge.driver, "ftdi_sio");
    EXPECT_EQ(bridge.byId, QStringList{path("dev/serial/by-id/usb-Bridge_USB_UART_A10K0-if00-port0")});
    EXPECT_EQ(bridge.latencyTimerMs, 1);
    EXPECT_EQ(access.opened, (QStringList{path("dev/ttyACM0"), path("dev/ttyUSB0")}));

    const QList<Finding> findings = diagnose(facts);
    const QString report = reportText(findings);
    EXPECT_FALSE(hasProblem(findings)) << report.toStdString();
    // Each text needs to appear somewhere in the report, so further lines do not fail the test.
    for (const QString& expected :
         {QStringLiteral("Running as alice, groups: alice, dialout."),
          path("dev/ttyUSB0") +
              ": USB serial bridge 0403:6001 \"USB UART\", serial number A10K0, driver ftdi_sio, "
              "also " +
              path("dev/serial/by-id/usb-Bridge_USB_UART_A10K0-if00-port0") + ".",
          path("dev/ttyUSB0") + " opens for reading and writing: usable.",
          QStringLiteral("The latency timer of ttyUSB0 is 1 ms."),
          "ModemManager runs but leaves ttyUSB0 alone (ID_MM_DEVICE_IGNORE=1 in " +
              path("run/udev/data/c188:0") + ").",
          "USB serial port 2341:0043 \"USB UART\", serial number A10K1, driver cdc_acm, also " +
              path("dev/serial/by-id/usb-Bridge_USB_UART_A10K1-if00-port0") +
              ". It is no bridge of this device: the program does not try it; /Port " + path("dev/ttyACM0") +
              " makes it use it anyway.",
          QStringLiteral("\nNo problem found.\n")}) {
        EXPECT_TRUE(report.contains(expected)) << expected.toStdString() << "\n" << report.toStdString();
    }
}

// Each case breaks one thing on the clean machine and expects a single problem with its whole text
// and its commands in order. An obstacle that set off a second finding would fail the count, so
// the causes must not overlap.
TEST_F(FakeSystem, EachObstacleIsOneProblemWithItsFix)
{
    const QString node = path("dev/ttyUSB0");
    struct Case
    {
        const char* name;
        // Runs after SetUp. The lambdas capture by reference and so change the fixture's current
        // tree and access.
        std::function<void()> arrange;
        QString text;
        QStringList fixes;
    };
    const Case cases[] = {
        {"not in the owning group",
         [&] {
             // account stays unset, so the user database shows the same groups without dialout.
             // That is what leads to the advice to add the user.
             access.openErrors[node] = EACCES;
             access.groups = {"alice", "plugdev"};
         },
         node + " cannot be opened (Permission denied): you (alice) are not in the group \"dialout\" that "
                "owns it. "
                "After adding yourself, log out and in again.",
         {"sudo usermod -aG dialout $USER", ruleCommand}},
        {"in the group only since the session began",
         [&] {
             // The refusal is the same, but the user database already has dialout. Adding the user
             // again would change nothing, so the fix is a shell that has the group.
             access.openErrors[node] = EACCES;
             access.groups = {"alice"};
             access.account = QStringList{"alice", "dialout"};
         },
         node + " cannot be opened (Permission denied): you (alice) are in the group \"dialout\" that owns "
                "it, but "
                "only since this session began. Log out and in again; or start the program from a shell that "
                "has "
                "the group.",
         {"newgrp dialout"}},
        {"a port only root may open",
         [&] {
             // The user is in dialout, but the port belongs to root. The fix does not put the user
             // into the group root; it moves the port to dialout by the udev rule.
             access.openErrors[node] = EACCES;
             access.group = "root";
         },
         node + " cannot be opened (Permission denied); it belongs to the group \"root\". The udev rule "
                "gives the "
                "bridge to the group dialout.",
         {ruleCommand, "sudo usermod -aG dialout $USER"}},
        {"held by another program",
         [&] { addProcess(4242, "minicom", {node}); },
         node + " is held by minicom (pid 4242): close that program, this one needs the port for itself.",
         {"kill 4242"}},
        {"locked by a process this user cannot see",
         [&] { access.openErrors[node] = EBUSY; },
         node +
             " cannot be opened: another program has it locked (Device or resource busy), one whose process "
             "this user cannot see.",
         {"sudo fuser -v " + node}},
        {"latency timer at 16 ms",
         [&] { write("sys/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer", "16\n"); },
         "The latency timer of ttyUSB0 is 16 ms: every answer waits up to that long in the bridge (1 ms is "
         "right). "
         "The first command sets it until the bridge is unplugged; the udev rule sets it at every plug-in.",
         {"echo 1 | sudo tee " + path("sys/class/tty/ttyUSB0/device/latency_timer"), ruleCommand}},
        {"ModemManager without the rule",
         [&] { write("run/udev/data/c188:0", "S:serial/by-id/x\n"); },
         "ModemManager runs (pid 77) and may probe ttyUSB0 with modem commands, which disturbs the device "
         "and "
         "holds the port: the udev rule is not in effect for it (" +
             path("run/udev/data/c188:0") + " has no E:ID_MM_DEVICE_IGNORE=1).",
         {ruleCommand, "sudo systemctl stop ModemManager"}},
        {"ModemManager and no udev",
         [&] { QFile::remove(path("run/udev/data/c188:0")); },
         "ModemManager runs (pid 77) and may probe ttyUSB0 with modem commands, which disturbs the device "
         "and "
         "holds the port: the udev rule is not in effect for it (udev has no record of ttyUSB0).",
         {ruleCommand, "sudo systemctl stop ModemManager"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is built anew because one case's change would count in the next, and because
        // link fails on names that still exist. The folder keeps its path: node and the expected
        // texts were made from it before the loop.
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        // Drops the errors, groups and opened nodes of the case before. It has to come before
        // arrange, which fills the new object.
        access = FakeAccess();
        SetUp();
        c.arrange();
        const QList<Finding> found = problems(diagnose(gather()));
        // ASSERT, not EXPECT: with no finding, found[0] below would read past the end of an empty
        // list.
        ASSERT_EQ(found.size(), 1) << reportText(diagnose(gather())).toStdString();
        EXPECT_EQ(found[0].text, c.text);
        EXPECT_EQ(found[0].fixes, c.fixes);
    }
}

// Goes through three states: another maker's port alone, a bridge without a serial port, and a
// system with no entries at all.
TEST_F(FakeSystem, WithoutABridgeTheReportSaysWhatToCheck)
{
    const QString noBridge = QStringLiteral(
        "No USB serial bridge (USB vendor id 0403) found. Check that the USB cable is plugged in at both "
        "ends and "
        "the device is powered; that `lsusb` lists a device with ID 0403:xxxx; and that the kernel's driver "
        "is "
        "loaded (`lsmod | grep ftdi_sio`, else `sudo modprobe ftdi_sio`).");
    // Another maker's USB port is no bridge of this device.
    QDir(path("sys/class/tty")).remove("ttyUSB0");
    // Both links have to go. With the tty entry alone removed, the bridge would still be listed as
    // a USB device and give the finding about a missing driver that is tested next.
    QDir(path("sys/bus/usb/devices")).remove("1-2");
    addUsbPort("ttyACM0", "2341", "0043", "cdc_acm", 1, std::nullopt, false);
    QList<Finding> found = problems(diagnose(gather()));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, noBridge);

    // A bridge on USB that no driver took has no port: the driver is named instead.
    write("sys/devices/pci0000:00/usb1/1-9/idVendor", "0403\n");
    write("sys/devices/pci0000:00/usb1/1-9/idProduct", "6015\n");
    // The device gets its ids and its place in the USB list but no tty entry, which is what
    // remains when no driver has bound to it.
    link(path("sys/devices/pci0000:00/usb1/1-9"), "sys/bus/usb/devices/1-9");
    found = problems(diagnose(gather()));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text,
              "A USB serial bridge 0403:6015 is plugged in, but no serial port came up for it: the "
              "kernel's driver ftdi_sio is not loaded.");
    EXPECT_EQ(found[0].fixes, QStringList{"sudo modprobe ftdi_sio"});

    QTemporaryDir empty;
    // The gatherer is built directly because gather() reads the fixture's folder. This root has no
    // sys, dev or proc folder, and the missing folders must lead to the same advice as a missing
    // bridge.
    const QList<Finding> findings =
        diagnose(FactGatherer(Roots::under(empty.path()), access, rule).gather(std::nullopt, std::nullopt));
    found = problems(findings);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, noBridge);
    EXPECT_TRUE(reportText(findings).endsWith("\n1 problem found.\n")) << reportText(findings).toStdString();
}

TEST_F(FakeSystem, ThePortThisProgramHoldsIsNotOpenedAgain)
{
    const QString node = path("dev/ttyUSB0");
    // 1000 is the pid FakeAccess reports as its own. With this link in fd the port counts as held
    // by this program, whereas minicom with pid 4242 is an obstacle.
    addProcess(1000, "soltara-service", {node});
    const ConnectionFacts facts = gather();
    EXPECT_TRUE(access.opened.isEmpty()) << "a second open would be refused by the program's own lock";
    const QList<Finding> findings = diagnose(facts);
    EXPECT_FALSE(hasProblem(findings)) << reportText(findings).toStdString();
    EXPECT_TRUE(reportText(findings).contains(
        node + " is open in this program (pid 1000): it is connected through it."));
}

TEST_F(FakeSystem, ANamedPortIsTheOnlyOneLookedAt)
{
    // The second bridge has a timer of 16 ms, which would be a problem if it were examined. It
    // shows whether the named port is really the only one looked at.
    addUsbPort("ttyUSB1", "0403", "6015", "ftdi_sio", 1, 16, true);
    const QString byId = path("dev/serial/by-id/usb-Bridge_USB_UART_A10K0-if00-port0");
    ConnectionFacts facts = gather(byId);
    ASSERT_EQ(facts.ports.size(), 1);
    EXPECT_EQ(facts.ports[0].node, path("dev/ttyUSB0")) << "the by-id name leads to the node";
    EXPECT_EQ(facts.ports[0].driver, "ftdi_sio");
    EXPECT_FALSE(hasProblem(diagnose(facts))) << "ttyUSB1's latency timer is not this port's";

    // A terminal without sysfs entry (a pseudo-terminal) is judged by opening it alone.
    write("dev/pts/7", "");
    // The file has no tty entry in the tree, so there is no driver, timer or USB id to judge.
    facts = gather(path("dev/pts/7"));
    ASSERT_EQ(facts.ports.size(), 1);
    EXPECT_FALSE(facts.ports[0].usb);
    QString report = reportText(diagnose(facts));
    EXPECT_TRUE(report.contains(path("dev/pts/7") + ": no USB information")) << report.toStdString();
    EXPECT_TRUE(report.contains("usable")) << report.toStdString();

    // A wrong name is a single problem with its own text. The advice for a missing bridge does not
    // appear, as two bridges are plugged in.
    facts = gather(path("dev/ttyUSB9"));
    const QList<Finding> found = problems(diagnose(facts));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, path("dev/ttyUSB9") +
                                 " does not exist. Check the name; ls -l /dev/serial/by-id lists "
                                 "the USB serial ports.");
}

TEST_F(FakeSystem, TheDeviceAddressAndTheConnectionOutcome)
{
    // "5x" is no port number. The whole address is refused; the port is not cut to 5.
    ConnectionFacts facts = gather(std::nullopt, QStringLiteral("device.local:5x"));
    ASSERT_TRUE(facts.tcp);
    EXPECT_TRUE(facts.ports.isEmpty()) << "Ethernet alone: the bridges do not matter";
    EXPECT_FALSE(facts.tcp->valid);
    QList<Finding> found = problems(diagnose(facts));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].text.startsWith("\"device.local:5x\" is no device address"))
        << found[0].text.toStdString();

    // An address without a port takes 50000.
    facts = gather(std::nullopt, QStringLiteral("device.local"));
    ASSERT_TRUE(facts.tcp->valid);
    EXPECT_EQ(facts.tcp->port, 50000);
    const struct
    {
        TcpOutcome outcome;
        bool problem;
        const char* text;
    } outcomes[] = {
        {TcpOutcome::Reachable, false, "device.local port 50000 is reachable"},
        {TcpOutcome::Refused, true, "device.local port 50000 refused the connection"},
        {TcpOutcome::UnknownHost, true, "The host name device.local is unknown"},
        {TcpOutcome::NoAnswer, true, "device.local port 50000 gives no answer"},
    };
    for (const auto& o : outcomes) {
        // The outcome is written into the facts by hand, so each result can be judged without a
        // connection that has to end that way.
        facts.tcp->outcome = o.outcome;
        const QList<Finding> findings = diagnose(facts);
        EXPECT_EQ(hasProblem(findings), o.problem) << o.text;
        EXPECT_TRUE(reportText(findings).contains(o.text)) << reportText(findings).toStdString();
    }
}

// Fills the facts by hand, without a file tree. The timer of 16 ms is there to bring up a finding
// whose fixes include the command for the rule, the part that changes with the rule's place.
TEST(UdevRule, InstalledWhereUdevReadsItOnlyNeedsAReload)
{
    ConnectionFacts facts;
    facts.fixedPort = QStringLiteral("/dev/ttyUSB0");
    PortFacts port;
    port.path = port.node = QStringLiteral("/dev/ttyUSB0");
    port.kernelName = QStringLiteral("ttyUSB0");
    port.latencyTimerMs = 16;
    port.latencyTimerPath = QStringLiteral("/sys/class/tty/ttyUSB0/device/latency_timer");
    facts.ports << port;
    const struct
    {
        // In the first row the rule is already in a folder that udev reads, so the install step is
        // left out and only reload and trigger remain.
        QString rule;
        QString command;
    } cases[] = {
        {"/usr/lib/udev/rules.d/60-soltara-service.rules",
         "sudo udevadm control --reload && sudo udevadm trigger"},
        {"",
         "sudo install -m 644 packaging/60-soltara-service.rules /etc/udev/rules.d/ && sudo udevadm control "
         "--reload && sudo udevadm trigger"},
    };
    for (const auto& c : cases) {
        facts.udevRuleFile = c.rule;
        const QList<Finding> findings = diagnose(facts);
        // Other findings may stand in the list, so the wanted one is picked by the start of its
        // text and not by position.
        const auto latency = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
            return f.text.startsWith("The latency timer");
        });
        // If no text matched, latency is the end iterator, which must not be dereferenced below.
        ASSERT_NE(latency, findings.end());
        EXPECT_EQ(latency->fixes,
                  (QStringList{"echo 1 | sudo tee /sys/class/tty/ttyUSB0/device/latency_timer", c.command}));
    }
}

}  // namespace
}  // namespace soltara::doctor
