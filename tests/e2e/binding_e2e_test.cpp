// The binding walk and the status panel against the virtual device over loopback TCP.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "../link/fake_link_window.h"
#include "../presentation/binding_controls.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/binding_walk.h"
#include "presentation/status_panel.h"
#include "sensors/adc_variant.h"
#include "sim/virtual_device.h"
#include "support/link_test_access.h"

using soltara::link::testing::LinkTestAccess;

using namespace soltara;
using presentation::BindingWalk;

namespace {

// The device's request text carries these ids as eight hex digits: 0x00020013 is the "PS00020013"
// that is made to fail further down.
constexpr std::uint32_t kTargetTemperature = 0x00020013;
constexpr std::uint32_t kBaudRate = 0x0003006F;
constexpr std::uint32_t kWatchdog = 0x00010067;    // integer, factor 0.1
constexpr std::uint32_t kSetVoltage = 0x00020006;  // float
constexpr std::uint32_t kTecMode = 0x00020000;     // choice

// Members are built in declaration order and destroyed in reverse. The link has to exist before
// the commands that take it, and the device comes first so that it outlives the link connected to
// it. Keep this order when adding members.
class BindingAgainstDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // German settings make the decimal sign a comma, which the typed values ("31,5") and the
        // expected label texts ("2,05") rely on.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        sim::DeviceOptions options;
        // Port 0 lets the system pick a free port, so the real number can only be asked for after
        // start().
        options.tcpPort = 0;
        options.initMs = 0;
        device = std::make_unique<sim::VirtualDevice>(options);
        ASSERT_TRUE(device->start());
        // The link was constructed with the window before these settings were filled in, so they
        // are set first and ChangeServiceCommunication is called after them.
        window.linkSettings.connection = QStringLiteral("Ethernet");
        window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:%1").arg(device->tcpPort());
        link.ChangeServiceCommunication();
        // Connecting takes several turns of manageConnection, with Qt events handled in between.
        // The deadline turns a connection that never comes into a failed assertion, which also
        // keeps the test body from running.
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!link.gbServiceComOK() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            link.manageConnection();
        }
        ASSERT_TRUE(link.gbServiceComOK());
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    BindingWalk makeWalk() { return BindingWalk(controls, link, commands, cache); }

    // Returns the command and the two characters after it, once for each log line that contains
    // both the command and a '%'. For "?PX" those two characters are the number of values asked
    // for, in hex.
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
    link::testing::FakeLinkWindow window;
    link::DeviceLink link{window, window, {}, std::make_unique<link::FixedPortList>(QStringList{})};
    params::LimitCache cache{window};
    params::ParameterCommands commands{link, cache};
    presentation::testing::BindingControls controls;
};

}  // namespace

// The three passes share one walk, and the log is cleared before each, so every list of requests
// belongs to a single pass.
TEST_F(BindingAgainstDevice, ReadsLimitsAndConfigurationInBatches)
{
    auto walk = makeWalk();
    device->clearRequestLog();
    walk.PAR_Config(BindingWalk::Limits);
    // There are more limit requests than stored pairs, so these two numbers are not meant to
    // match.
    EXPECT_EQ(requests("?PL").size(), 149);
    EXPECT_EQ(cache.storedPairs(), 129u);

    device->clearRequestLog();
    walk.PAR_Config(BindingWalk::Read);
    // The counts are hex: 0x32 is 50 and 0x1C is 28, so the read fetches 3 * 50 + 28 = 178 values
    // in four requests.
    EXPECT_EQ(requests("?PX"), QStringList({"?PX32", "?PX32", "?PX32", "?PX1C"}));
    EXPECT_EQ(controls.get<QLabel>("label_uc_Version")->text(), "2,05");
    EXPECT_EQ(controls.get<QLabel>("label_PAR_UART_BAUDRATE1")->text(), "57600");
    EXPECT_NE(controls.get<QLabel>("label_PAR_TEMP1_REGUL_NOM")->text(), "?");

    device->clearRequestLog();
    walk.PAR_Config(BindingWalk::Poll);
    // 0x32 + 0x11 is 50 + 17 = 67.
    EXPECT_EQ(requests("?PX"), QStringList({"?PX32", "?PX11"})) << "67 monitored values";
    EXPECT_EQ(controls.get<QLabel>("label_ErrorDescription")->text(), "No Error");
    // The history is not cleared between the passes, so this covers all three of them.
    EXPECT_EQ(window.statusHistory.count("Communication error with Device"), 0);
}

// The stages build on each other. The 31.5 written first is what the refused 20 must leave in
// place, and that 20 is still pending when the link is lost.
TEST_F(BindingAgainstDevice, WritesPendingValuesAndStopsAtTheFirstFailure)
{
    auto walk = makeWalk();
    // Writing depends on the limits stored by this pass: an entry whose stored limit is blanked
    // ends as "Typ Err" below.
    walk.PAR_Config(BindingWalk::Limits);
    controls.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("31,5");
    controls.get<QLineEdit>("textBox_PAR_UART_BAUDRATE1")->setText("115200,4");
    walk.PAR_Config(BindingWalk::Nothing);
    walk.PAR_Config(BindingWalk::Write);
    EXPECT_EQ(device->parameterValue(kTargetTemperature, 1), 31.5);
    EXPECT_EQ(device->parameterValue(kBaudRate, 1), 115200.0);
    EXPECT_EQ(controls.get<QLabel>("label_PAR_TEMP1_REGUL_NOM")->text(), "31,5");
    // An emptied box means that nothing is pending any more; the accepted value has moved to the
    // label.
    EXPECT_TRUE(controls.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text().isEmpty());

    // Rounded half to even, clamped to the device's limit, refused without a type, a choice.
    const auto baudLimit = cache.PAR_LimitStoreGetLimit(kBaudRate, 1);
    // Overwrites the stored limit with a default one, so the "1" typed for this parameter has no
    // known type.
    cache.PAR_LimitStoreSaveNewLimit(kSetVoltage, 1, {});
    // 12.35 divided by the factor 0.1 is 123.5, which is rounded to 124 and shown as 12,4.
    controls.get<QLineEdit>("textBox_PAR_CONECT_WATCH_DOG")->setText("12,35");
    controls.get<QLineEdit>("textBox_PAR_UART_BAUDRATE1")->setText("2000000");
    controls.get<QLineEdit>("textBox_PAR_TEC1_Set_U")->setText("1");
    // Entry 0 stands for "nothing pending", so the index is one above the value: index 2 writes 1,
    // and the box returns to 0 afterwards.
    controls.get<QComboBox>("comboBox_PAR_TEC1_MODE")->setCurrentIndex(2);
    walk.PAR_Config(BindingWalk::Nothing);
    walk.PAR_Config(BindingWalk::Write);
    EXPECT_EQ(device->parameterValue(kWatchdog, 1), 124.0);
    EXPECT_EQ(controls.get<QLabel>("label_PAR_CONECT_WATCH_DOG")->text(), "12,4");
    // The parameter is an integer, so the expected maximum is cut to one before the comparison.
    EXPECT_EQ(device->parameterValue(kBaudRate, 1),
              static_cast<double>(static_cast<std::int32_t>(baudLimit.max)));
    EXPECT_EQ(controls.get<QLineEdit>("textBox_PAR_TEC1_Set_U")->text(), "Typ Err");
    EXPECT_EQ(device->parameterValue(kTecMode, 1), 1.0);
    EXPECT_EQ(controls.get<QLabel>("label_PAR_TEC1_MODE")->text(), "On");
    EXPECT_EQ(controls.get<QComboBox>("comboBox_PAR_TEC1_MODE")->currentIndex(), 0);

    // The device refuses one value: it stays pending and is named, the others are written, and the
    // link stays up.
    auto modes = device->failureModes();
    modes.errorForRequest = "PS00020013";  // the target temperature
    modes.errorCode = 0x05;
    device->setFailureModes(modes);
    controls.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("20");  // entry 59
    controls.get<QLineEdit>("textBox_PAR_CONECT_WATCH_DOG")->setText("3");
    walk.PAR_Config(BindingWalk::Write);
    EXPECT_EQ(controls.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text(), "20");
    EXPECT_EQ(device->parameterValue(kTargetTemperature, 1), 31.5);
    // 3 divided by the factor 0.1 is 30.
    EXPECT_EQ(device->parameterValue(kWatchdog, 1), 30.0);
    EXPECT_TRUE(controls.get<QLineEdit>("textBox_PAR_CONECT_WATCH_DOG")->text().isEmpty());
    EXPECT_TRUE(link.gbServiceComOK());
    // The test never clears the messages, so a single one also means that the earlier "Typ Err"
    // raised none.
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages.front().contains("Write Configuration Error"));
    EXPECT_TRUE(
        window.messages.front().contains("label_PAR_TEMP1_REGUL_NOM: refused by the device (error code 5)"));

    // A lost link stops the walk at the first pending entry and keeps the rest.
    modes = {};
    // The modes were reset first, so the refusal from the previous stage cannot be what keeps the
    // 20 pending this time.
    modes.dropRate = 1;
    device->setFailureModes(modes);
    LinkTestAccess::setEthQueryTimeout(link, 300);
    // Entry 51 comes before entry 59, so the walk fails here and never reaches the target
    // temperature; both boxes keep their text.
    controls.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->setText("1");  // entry 51
    walk.PAR_Config(BindingWalk::Write);
    EXPECT_EQ(controls.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->text(), "1");
    EXPECT_EQ(controls.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text(), "20");
    EXPECT_FALSE(link.gbServiceComOK());
    EXPECT_EQ(window.status, "Communication error with Device");
}

TEST_F(BindingAgainstDevice, StatusPanelShowsLaserWordsAndStability)
{
    for (const char* name : {"label_ObjectSensorType1", "label_Bar_ObjectTemp1", "label_Bar_ActCurrent1",
                             "label_Bar_ActVoltage1"}) {
        // The panel works on controls found by name, so these labels are added before it is built.
        controls.add<QLabel>(QLatin1String(name));
    }
    presentation::StatusPanel withStrip(controls, link, commands);

    device->setParameterRaw(presentation::StatusPanel::kLaserEnable, 1, 1);
    // The temperature controller on and settled: the object temperature is stable.
    device->setParameterRaw(0x00020000, 1, 2);  // temperature controller
    device->setParameterRaw(0x00020002, 1, 1);  // static on
    // Moves the simulated plant forward instead of waiting for the temperature to settle in real
    // time.
    device->advancePlant(600);
    // Only number 2 is switched on, so EN2 must read "On" while EN1_2 stays "Off"; mixing up the
    // two would show.
    device->setParameterRaw(presentation::StatusPanel::kDigitalEnable, 2, 1);
    // The strip appends the unit to the label's text without reading it as a number, and the green
    // background comes from the device's state, not from this text.
    controls.get<QLabel>("label_PAR_OBJ1_TEMPERATURE")->setText("NA");
    withStrip.ServiceSpecialFunctions();
    auto* bar = controls.root.findChild<QLabel*>("label_Bar_ObjectTemp1");
    EXPECT_EQ(bar->text(), "NA °C");
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(controls.get<QLabel>("label_PAR_LDD_EN_STATUS_2")->text(), "On");
    EXPECT_EQ(controls.get<QLabel>("label_PAR_LDD_DIG_EN2")->text(), "On");
    EXPECT_EQ(controls.get<QLabel>("label_PAR_LDD_DIG_EN1_2")->text(), "Off");

    // The link is lost part-way: the remaining reads count as 0.
    auto modes = device->failureModes();
    modes.dropRate = 1;
    device->setFailureModes(modes);
    LinkTestAccess::setEthQueryTimeout(link, 200);
    withStrip.ServiceSpecialFunctions();
    EXPECT_EQ(controls.get<QLabel>("label_PAR_LDD_EN_STATUS")->text(), "Off");
    // "Off" and "Analog" are the words for 0, and a stability read as 0 takes the bar back to the
    // standard background.
    EXPECT_EQ(controls.get<QLabel>("label_PAR_LDD_MODE_2")->text(), "Analog");
    EXPECT_EQ(bar->palette().color(QPalette::Window),
              bar->style()->standardPalette().color(QPalette::Window));
}

// The device type and hardware version differ per case, so each turn builds its own device, link
// and controls instead of using the fixture, which starts its device with fixed options.
TEST(ExpertMeasurementAgainstDevice, VariantFromDeviceTypeAndHardwareVersion)
{
    struct Case
    {
        std::uint32_t type;
        int hardware;
        const char* thirdItem;
    };
    // For type 7029 the cases sit on both sides of the change: hardware 299 offers "50uA" as third
    // item, 300 offers "10uA".
    for (const Case& c :
         {Case{2736, 110, "10uA"}, Case{7029, 299, "50uA"}, Case{7029, 300, "10uA"}, Case{1111, 100, ""}}) {
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.deviceType = c.type;
        options.hardwareVersion = c.hardware;
        sim::VirtualDevice device(options);
        ASSERT_TRUE(device.start());
        link::testing::FakeLinkWindow window;
        link::DeviceLink link(window, window, {}, std::make_unique<link::FixedPortList>(QStringList{}));
        window.linkSettings.connection = QStringLiteral("Ethernet");
        window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:%1").arg(device.tcpPort());
        link.ChangeServiceCommunication();
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!link.gbServiceComOK() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            link.manageConnection();
        }
        ASSERT_TRUE(link.gbServiceComOK());
        params::LimitCache cache(window);
        params::ParameterCommands commands(link, cache);
        presentation::testing::BindingControls controls;
        auto* currentSource = controls.get<QComboBox>("comboBox_TempMeasCh1_ISource");
        // Disabled beforehand, so that finding it enabled proves the run did it, even for a type
        // that gets no items.
        currentSource->setEnabled(false);
        sensors::ExpertMeasurement expert(controls, commands, window);
        expert.ExpObjectRCurrent_Run();
        EXPECT_TRUE(currentSource->isEnabled());
        EXPECT_EQ(currentSource->itemText(2), c.thirdItem) << c.type;
        // itemText also returns an empty text for an index past the end, so the count is checked
        // too: the list is empty exactly when the case names no item.
        EXPECT_EQ(currentSource->count() == 0, c.thirdItem[0] == '\0');
    }
}
