// The parameter set, its walks, the configuration files and the status panel against the virtual
// device over loopback TCP, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "../link/fake_link_window.h"
#include "../support/test_files.h"
#include "config/ini_configuration.h"
#include "config/settings_dump.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"
#include "presentation/parameter_walks.h"
#include "presentation/status_panel.h"
#include "sensors/adc_variant.h"
#include "sim/virtual_device.h"
#include "support/link_test_access.h"
#include "support/tcp_link.h"

using soltara::link::testing::LinkTestAccess;

using namespace soltara;
using presentation::ParameterEntry;
using presentation::Validation;

namespace {

// Ids are the same eight hex digits the protocol uses: the refusal set up below matches
// "PS00020013", and a dumped line for this parameter starts with 00020013.
constexpr std::uint32_t kTargetTemperature = 0x00020013;
constexpr std::uint32_t kBaudRate = 0x0003006F;
constexpr std::uint32_t kWatchdog = 0x00010067;    // integer, factor 0.1
constexpr std::uint32_t kSetVoltage = 0x00020006;  // float
constexpr std::uint32_t kTecMode = 0x00020000;     // choice
constexpr std::uint32_t kPgaGain = 0x00020049;     // choice guarded by the serial number
constexpr std::uint32_t kSerialNumber = 0x02010001;

// Keeps the last shown text in memory, so the walks can run without any widget behind their status
// line.
struct RecordedStatus : presentation::StatusLine
{
    QString text() const override { return shown; }
    void show(const QString& text) override { shown = text; }
    QString shown;
};

/// A device and the program's parameter side connected to it, without a window.
struct Connection : test::ParameterSide
{
    // The options are a copy whose port and init time are overwritten whatever the caller set;
    // other choices, such as the serial number, pass through. gtest's ASSERT macros cannot be used
    // in a constructor, so a failed start or connect is recorded and the test still runs on.
    explicit Connection(sim::DeviceOptions options = {})
    {
        options.tcpPort = 0;
        options.initMs = 0;
        device = std::make_unique<sim::VirtualDevice>(options);
        EXPECT_TRUE(device->start());
        EXPECT_TRUE(test::connectOverTcp(link, window, *device));
    }

    // An unknown name is reported and then falls back to entry 0, so the test goes on with the
    // wrong entry; later failures may only follow from the first.
    std::size_t index(const char* name) const
    {
        const auto found = set.indexOf(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found.value_or(0);
    }
    const ParameterEntry& entry(const char* name) const { return set.at(index(name)); }
    // Fills the pending text only; the device gets nothing until writePending(). Numbers have to
    // be typed in the default locale, here with a decimal comma.
    void type(const char* name, const char* text)
    {
        set.setPendingText(index(name), QString::fromUtf8(text));
    }

    // Gives, in log order, the command and the two characters after it for each line that holds
    // both the command and a '%'. For "?PX" those two characters are the batch size, as in
    // "?PX32".
    QStringList requests(const QString& command) const
    {
        QStringList found;
        for (const auto& line : device->requestLog()) {
            const auto at = line.indexOf(command);
            if (at >= 0 && line.contains('%')) {
                found << line.mid(at, 5);
            }
        }
        return found;
    }

    std::unique_ptr<sim::VirtualDevice> device;
    RecordedStatus status;
    // Has to stay below status, from which it is initialised; the other objects belong to the base
    // class and exist by then. Destruction runs the other way: walks, status, device, then the
    // base with the link.
    presentation::ParameterWalks walks{set, link, commands, cache, status, {}};
};

class ParameterSetAgainstDevice : public ::testing::Test
{
protected:
    // The default locale is shared by the whole process, so TearDown puts the C locale back for
    // the tests that run afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST_F(ParameterSetAgainstDevice, ReadsLimitsAndConfigurationInBatches)
{
    Connection c;
    // Drops what connecting may have logged, so that the counts below cover a single walk.
    c.device->clearRequestLog();
    c.walks.readLimits();
    EXPECT_EQ(c.requests("?PL").size(), 149);
    EXPECT_EQ(c.cache.storedPairs(), 129u);

    c.device->clearRequestLog();
    c.walks.readConfiguration();
    // The batch sizes are in hex: three times 0x32 (50) and once 0x1C (28) make 178 values. The
    // poll further down asks for 50 and 0x11 (17), which gives its 67.
    EXPECT_EQ(c.requests("?PX"), QStringList({"?PX32", "?PX32", "?PX32", "?PX1C"}));
    EXPECT_EQ(c.entry("label_uc_Version").shown, "2,05");
    EXPECT_EQ(c.entry("label_uc_Version").fullValue, "2,05");
    EXPECT_EQ(c.entry("label_PAR_UART_BAUDRATE1").shown, "57600");
    EXPECT_EQ(c.entry("label_PAR_TEC1_MODE").shown, "Temperature Controller") << "device value 2";
    EXPECT_EQ(c.entry("label_PAR_TEMP1_REGUL_NOM").lastRead, 1u);

    c.device->clearRequestLog();
    c.walks.pollMonitored();
    EXPECT_EQ(c.requests("?PX"), QStringList({"?PX32", "?PX11"})) << "67 monitored values";
    EXPECT_EQ(c.set.reported("label_ErrorDescription"), "No Error");
    // The poll moves lastRead on for the entries it reads; an entry it leaves out keeps the 1 from
    // the configuration walk.
    EXPECT_EQ(c.entry("label_PAR_OBJ1_TEMPERATURE").lastRead, 2u);
    EXPECT_EQ(c.entry("label_PAR_TEMP1_REGUL_NOM").lastRead, 1u) << "not polled";
    // The history is searched because the current status text would hide an error that was shown
    // briefly and then replaced.
    EXPECT_EQ(c.window.statusHistory.count("Communication error with Device"), 0);
}

TEST_F(ParameterSetAgainstDevice, WritesPendingValuesAndStopsAtTheFirstFailure)
{
    Connection c;
    // Writing takes each parameter's type and limits from the cache, so the limits are read before
    // anything is written.
    c.walks.readLimits();
    c.type("label_PAR_TEMP1_REGUL_NOM", "31,5");
    // The baud rate is an integer parameter: the fraction is rounded away and the device gets
    // 115200.
    c.type("label_PAR_UART_BAUDRATE1", "115200,4");
    c.walks.writePending();
    EXPECT_EQ(c.device->parameterValue(kTargetTemperature, 1), 31.5);
    EXPECT_EQ(c.device->parameterValue(kBaudRate, 1), 115200.0);
    EXPECT_EQ(c.entry("label_PAR_TEMP1_REGUL_NOM").shown, "31,5");
    // A successful write clears the pending text, so the next walk does not send the value again.
    EXPECT_TRUE(c.entry("label_PAR_TEMP1_REGUL_NOM").pendingText.isEmpty());
    EXPECT_EQ(c.walks.lastWrite().number, 1u);

    // Rounded half to even, clamped to the device's limit, refused without a type, a choice.
    const auto baudLimit = c.cache.PAR_LimitStoreGetLimit(kBaudRate, 1);
    // An empty limit replaces the one just read. The set voltage then has no known type, and its
    // entry ends up with "Typ Err" instead of being sent.
    c.cache.PAR_LimitStoreSaveNewLimit(kSetVoltage, 1, {});
    // With the factor 0.1, 12,35 becomes 123.5, halfway between two integers. The even one, 124,
    // is sent and reads back as 12,4.
    c.type("label_PAR_CONECT_WATCH_DOG", "12,35");
    c.type("label_PAR_UART_BAUDRATE1", "2000000");
    c.type("label_PAR_TEC1_Set_U", "1");
    // Item 0 means that nothing is pending, so item 2 stands for device value 1. After the write
    // the choice goes back to 0.
    c.set.setPendingChoice(c.index("label_PAR_TEC1_MODE"), 2);
    c.walks.writePending();
    EXPECT_EQ(c.device->parameterValue(kWatchdog, 1), 124.0);
    EXPECT_EQ(c.entry("label_PAR_CONECT_WATCH_DOG").shown, "12,4");
    // The limit's maximum is cut to a whole number before the comparison, since the clamped baud
    // rate reaches the device as an integer.
    EXPECT_EQ(c.device->parameterValue(kBaudRate, 1),
              static_cast<double>(static_cast<std::int32_t>(baudLimit.max)));
    EXPECT_EQ(c.entry("label_PAR_TEC1_Set_U").pendingText, "Typ Err");
    EXPECT_EQ(c.device->parameterValue(kTecMode, 1), 1.0);
    EXPECT_EQ(c.entry("label_PAR_TEC1_MODE").shown, "Live Current/Voltage");
    EXPECT_EQ(c.entry("label_PAR_TEC1_MODE").pendingChoice, 0);

    // The device refuses one value: it stays pending and is named, the others are written, and the
    // link stays up.
    auto modes = c.device->failureModes();
    modes.errorForRequest = "PS00020013";  // the target temperature
    modes.errorCode = 0x05;
    c.device->setFailureModes(modes);
    c.type("label_PAR_TEMP1_REGUL_NOM", "20");  // entry 59
    c.type("label_PAR_CONECT_WATCH_DOG", "3");
    c.walks.writePending();
    EXPECT_EQ(c.entry("label_PAR_TEMP1_REGUL_NOM").pendingText, "20");
    EXPECT_EQ(c.device->parameterValue(kTargetTemperature, 1), 31.5);
    EXPECT_EQ(c.device->parameterValue(kWatchdog, 1), 30.0);
    EXPECT_TRUE(c.entry("label_PAR_CONECT_WATCH_DOG").pendingText.isEmpty());
    EXPECT_TRUE(c.link.gbServiceComOK());
    // The count covers the whole test so far, so it also shows that the earlier "Typ Err" entry
    // raised no message.
    ASSERT_EQ(c.window.messages.size(), 1);
    EXPECT_TRUE(c.window.messages.front().contains("Write Configuration Error"));
    EXPECT_TRUE(c.window.messages.front().contains(
        "label_PAR_TEMP1_REGUL_NOM: refused by the device (error code 5)"));
    EXPECT_EQ(c.walks.lastWrite().refused.size(), 1);

    // A lost link stops the walk at the first pending entry and keeps the rest.
    modes = {};
    // The modes were reset first, which lifts the refusal: the "20" now stays pending because of
    // the lost link and not because of error code 5.
    modes.dropRate = 1;
    c.device->setFailureModes(modes);
    // A short timeout keeps the wait for the missing answer brief.
    LinkTestAccess::setEthQueryTimeout(c.link, 300);
    // Entry 51 comes before the target temperature at entry 59, so the walk meets it sooner and
    // breaks off without reaching the "20".
    c.type("label_PAR_TEC1_Set_I", "1");  // entry 51
    c.walks.writePending();
    EXPECT_EQ(c.entry("label_PAR_TEC1_Set_I").pendingText, "1");
    EXPECT_EQ(c.entry("label_PAR_TEMP1_REGUL_NOM").pendingText, "20");
    EXPECT_FALSE(c.link.gbServiceComOK());
    EXPECT_EQ(c.window.status, "Communication error with Device");
}

// Read, edit, check, write, export, import into another device, dump: the whole configuration
// workflow on the data alone.
TEST_F(ParameterSetAgainstDevice, ConfigurationRoundTripWithoutAWindow)
{
    QTemporaryDir dir;
    const QString iniPath = dir.filePath("a.ini");
    {
        sim::DeviceOptions options;
        // Differs from the second device's 2002, which is what makes the import hold back the
        // guarded gain.
        options.serialNumber = 1001;
        Connection a(options);
        // Set on the device directly, so the gain is read and exported as its display text "32"
        // and not as the raw 5.
        a.device->setParameterValue(kPgaGain, 1, 5);
        a.walks.readLimits();
        a.walks.readConfiguration();
        EXPECT_EQ(a.entry("label_TempMeasCh1PGAGain").shown, "32");

        // Validation only marks the entry and sends nothing, so a value out of range can be tried
        // and then typed over before the write.
        a.type("label_PAR_TEMP1_REGUL_NOM", "-200");
        a.type("label_PAR_UART_BAUDRATE1", "9600");
        a.walks.validatePending();
        EXPECT_EQ(a.entry("label_PAR_TEMP1_REGUL_NOM").validation, Validation::OutOfRange);
        EXPECT_EQ(a.entry("label_PAR_UART_BAUDRATE1").validation, Validation::WithinLimits);
        a.type("label_PAR_TEMP1_REGUL_NOM", "31,125");
        a.walks.validatePending();
        EXPECT_EQ(a.entry("label_PAR_TEMP1_REGUL_NOM").validation, Validation::WithinLimits);
        a.walks.writePending();
        EXPECT_FALSE(a.set.hasPendingValues());
        EXPECT_EQ(a.device->parameterValue(kTargetTemperature, 1), 31.125);

        config::IniConfiguration ini;
        ASSERT_TRUE(ini.setIniPath(iniPath));
        ASSERT_TRUE(ini.exportConfig(a.set));
    }
    const QByteArray exported = test::readAll(iniPath);
    // The line breaks on both sides make the match cover a whole line, so a longer key or extra
    // digits would not pass.
    EXPECT_TRUE(exported.contains("\nlabel_PAR_TEMP1_REGUL_NOM=31.125\n")) << "numbers with a point";
    EXPECT_TRUE(exported.contains("\nlabel_PAR_UART_BAUDRATE1=9600\n"));
    EXPECT_TRUE(exported.contains("\nlabel_TempMeasCh1PGAGain=32\n"));

    sim::DeviceOptions options;
    options.serialNumber = 2002;
    Connection b(options);
    b.walks.readLimits();
    b.walks.readConfiguration();
    config::IniConfiguration ini;
    ASSERT_TRUE(ini.setIniPath(iniPath));
    // With true, entries guarded by the serial number are skipped when the numbers differ; the
    // second import passes false and takes them too. Both only fill pending values.
    ASSERT_TRUE(ini.importConfig(b.set, true));
    EXPECT_EQ(b.entry("label_PAR_TEMP1_REGUL_NOM").pendingText, "31,125") << "shown in the user's format";
    EXPECT_EQ(b.entry("label_TempMeasCh1PGAGain").pendingChoice, 0) << "guarded: another serial number";
    EXPECT_TRUE(b.entry("label_PAR_VER_HW_SERNR").pendingText.isEmpty()) << "never imported";
    ASSERT_TRUE(ini.importConfig(b.set, false));
    EXPECT_EQ(b.entry("label_TempMeasCh1PGAGain").pendingChoice, 6);

    config::SettingsDump dump(b.set, b.link, b.window);
    const QString dumpPath = dir.filePath("b.vexapar");
    // Dumped before b is written, so the lines searched for below carry the imported pending
    // values and not what the device holds.
    ASSERT_TRUE(dump.CreateFile_vexapar(dumpPath));
    const QList<QByteArray> lines = test::readAll(dumpPath).split('\n');
    const auto dumped = [&lines](const char* start) {
        return std::any_of(lines.begin(), lines.end(), [start](const QByteArray& line) {
            // The 27 characters are 8 for the id, 2 for the instance, 8 for the value, 8 for the
            // check and the CR that splitting at the line feed leaves behind.
            return line.startsWith(start) && line.size() == 27;  // id, instance, value, check, CR
        });
    };
    // 0x41F90000 is 1.9453125 times 16 in IEEE 754 single precision, exactly 31.125, so no
    // rounding blurs the comparison.
    EXPECT_TRUE(dumped("000200130141F90000")) << "31.125 as a float";
    EXPECT_TRUE(dumped("0003006F0100002580")) << "9600";
    EXPECT_TRUE(dumped("000200490100000005")) << "the seventh item stands for device value 5";
    EXPECT_TRUE(b.window.messages.isEmpty()) << b.window.messages.join('\n').toStdString();

    b.walks.writePending();
    EXPECT_EQ(b.device->parameterValue(kTargetTemperature, 1), 31.125);
    EXPECT_EQ(b.device->parameterValue(kBaudRate, 1), 9600.0);
    EXPECT_EQ(b.device->parameterValue(kPgaGain, 1), 5.0);
    // The import leaves the serial number out, so writing everything else must not give b the
    // identity of a.
    EXPECT_EQ(b.device->parameterValue(kSerialNumber, 1), 2002.0);
}

TEST_F(ParameterSetAgainstDevice, StatusPanelShowsLaserWordsAndStability)
{
    Connection c;
    // Stays empty until the panel calls back, so the ASSERT below also proves that a strip was
    // delivered.
    std::optional<presentation::StatusStrip> strip;
    presentation::StatusPanel panel(c.set, c.link, c.commands,
                                    [&strip](const presentation::StatusStrip& shown) { strip = shown; });

    c.device->setParameterRaw(presentation::StatusPanel::kLaserEnable, 1, 1);
    // The temperature controller on and settled: the object temperature is stable.
    c.device->setParameterRaw(0x00020000, 1, 2);  // temperature controller
    c.device->setParameterRaw(0x00020002, 1, 1);  // static on
    // Moves the simulated plant ahead without waiting in real time, so that the temperature has
    // settled when the panel looks at it.
    c.device->advancePlant(600);
    c.device->setParameterRaw(presentation::StatusPanel::kDigitalEnable, 2, 1);
    // No configuration is read in this test. The text put here turns up in the strip with its
    // unit, which shows that the panel takes the temperature from the set.
    c.set.setShown(c.index("label_PAR_OBJ1_TEMPERATURE"), "NA", QString());
    panel.ServiceSpecialFunctions();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->objectTemperature, "NA °C");
    EXPECT_EQ(strip->stability, presentation::StatusStrip::Stability::Stable);
    EXPECT_TRUE(strip->laserOn);
    EXPECT_EQ(c.entry("label_PAR_LDD_EN_STATUS_2").shown, "On");
    EXPECT_EQ(c.entry("label_PAR_LDD_DIG_EN2").shown, "On");
    EXPECT_EQ(c.entry("label_PAR_LDD_DIG_EN1_2").shown, "Off");

    // The link is lost part-way: the remaining reads count as 0.
    auto modes = c.device->failureModes();
    modes.dropRate = 1;
    c.device->setFailureModes(modes);
    LinkTestAccess::setEthQueryTimeout(c.link, 200);
    panel.ServiceSpecialFunctions();
    EXPECT_EQ(c.entry("label_PAR_LDD_EN_STATUS").shown, "Off");
    EXPECT_EQ(c.entry("label_PAR_LDD_MODE_2").shown, "Analog");
    // The second pass replaces the strip even though the link is gone, so the earlier "stable" and
    // "laser on" do not linger on screen.
    EXPECT_EQ(strip->stability, presentation::StatusStrip::Stability::NotStable);
    EXPECT_FALSE(strip->laserOn);
}

TEST(ExpertMeasurementAgainstDevice, VariantFromDeviceTypeAndHardwareVersion)
{
    struct Case
    {
        std::uint32_t type;
        int hardware;
        const char* thirdItem;
    };
    // Hardware versions 299 and 300 of type 7029 sit on either side of the switch from 50uA to
    // 10uA.
    for (const Case& test :
         {Case{2736, 110, "10uA"}, Case{7029, 299, "50uA"}, Case{7029, 300, "10uA"}, Case{1111, 100, ""}}) {
        sim::DeviceOptions options;
        options.deviceType = test.type;
        options.hardwareVersion = test.hardware;
        Connection c(options);
        const std::size_t source = c.index("label_TempMeasCh1_ISource");
        sensors::ExpertMeasurement expert(c.set, c.commands, c.window);
        expert.ExpObjectRCurrent_Run();
        // QList::value() returns an empty string when there is no third item, so this line also
        // works for a type without choices.
        EXPECT_EQ(c.set.at(source).choices.value(2), test.thirdItem) << test.type;
        // A list of one or two items would pass the check above as well, so emptiness is checked
        // separately.
        EXPECT_EQ(c.set.at(source).choices.isEmpty(), test.thirdItem[0] == '\0');
    }
}
