// The sensors' default settings against the virtual device: the list the connected converter
// offers, the copy into the "New" fields, and the remote "Temp ADC Calibration".
#include <gtest/gtest.h>

#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/device_services.h"
#include "sensors/sensor_module.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

// Parameter numbers under which the tests ask the virtual device what "Write Config" has stored.
constexpr std::uint32_t kSensorType = 0x0002004D;
constexpr std::uint32_t kCurrentSource = 0x0002004B;
constexpr std::uint32_t kCurrentSource2Out = 0x00020088;

// The "New" fields that "Load Settings" fills.
constexpr const char* kTextTargets[] = {"textBox_PAR_VEXA_TOBJ_RV1", "textBox_PAR_TO1_ADCADJ_A0",
                                        "textBox_PAR_TO1_ADCADJ_A1", "textBox_PAR_TOBJ_RP1"};
// Kept apart from the text fields because a list is checked by its selected position, a text field
// by its content.
constexpr const char* kListTargets[] = {"comboBox_TempMeasCh1PGAGain",  "comboBox_PAR_TOBJ_PGA_BYPASS1",
                                        "comboBox_TempMeasCh1_ISource", "comboBox_PAR_TOBJ_IOUT21",
                                        "comboBox_PAR_TOBJ_MEAS_TYPE1", "comboBox_PAR_TOBJ_SENS_TYPE1"};

// Runs the whole program against a virtual device and reads the page's controls by name. A test
// calls connect() first, as that creates the device and brings up the link; anything the device is
// to refuse has to be in `failures` before that call.
class SensorDefaultsE2e : public test::ProgramFixture
{
protected:
    // Starts the device before the program, since the program gets the device's address on its
    // command line. The function returns void because ASSERT_TRUE leaves it without a value.
    void connect(std::uint32_t deviceType, int hardwareVersion = 110, QStringList arguments = {})
    {
        sim::DeviceOptions options;
        // Port 0 asks for a free port; device->tcpPort() then tells which one is in use.
        options.tcpPort = 0;
        options.deviceType = deviceType;
        options.hardwareVersion = hardwareVersion;
        options.failures = failures;
        device = test::startDevice(options);
        load(arguments << QStringLiteral("/IP") << test::hostOf(*device));
        ASSERT_TRUE(f.passUntilConnected());
    }

    QComboBox* list() const { return f.get<QComboBox>("comboBox_ExpertTempLoadDefault"); }
    // Gives the visible text of either kind of control. qobject_cast yields null when the named
    // control isn't a combo box, and the name is then looked up as a line edit.
    QString shown(const char* name) const
    {
        if (auto* combo = qobject_cast<QComboBox*>(f.form->controls().find(QLatin1String(name)))) {
            return combo->currentText();
        }
        return f.get<QLineEdit>(name)->text();
    }
    QStringList items() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i) {
            names << list()->itemText(i);
        }
        return names;
    }
    // Selects a sensor and presses "Load Settings" as a user would. A name that isn't in the list
    // makes findText() return -1, which clears the selection, and the click then copies nothing.
    void load_(const char* sensor)
    {
        list()->setCurrentIndex(list()->findText(QLatin1String(sensor)));
        f.get<QPushButton>("button_ExpertTempLoadDefault")->click();
    }

    sim::FailureModes failures;  ///< the next connect's
    // Owns the running device: reset() ends it, which the reconnection tests use to break the
    // link.
    std::unique_ptr<sim::VirtualDevice> device;
};

TEST_F(SensorDefaultsE2e, AnA3VDeviceCopiesThePt100Defaults)
{
    // Type 4620 is an ADS1247A3V whatever its hardware version, so the default version of
    // connect() plays no part here.
    connect(4620);
    EXPECT_EQ(items(), QStringList({"PT100", "PT1000", "NTC18K", "NTC39K", "NTC56K", "NTC1M", "VIN1"}));
    EXPECT_TRUE(f.get<QWidget>("groupBox_ExpertTempLoadDefault")->isEnabled());
    load_("PT100");
    const std::pair<const char*, const char*> expected[] = {
        {"comboBox_TempMeasCh1PGAGain", "8"},
        {"comboBox_PAR_TOBJ_PGA_BYPASS1", "Disabled"},
        {"comboBox_TempMeasCh1_ISource", "1000uA"},
        {"textBox_PAR_VEXA_TOBJ_RV1", "1500"},
        {"textBox_PAR_TO1_ADCADJ_A0", "0"},
        {"textBox_PAR_TO1_ADCADJ_A1", "1"},
        {"textBox_PAR_TOBJ_RP1", "0"},
        {"comboBox_PAR_TOBJ_IOUT21", "OFF"},
        {"comboBox_PAR_TOBJ_MEAS_TYPE1", "Resistance"},
        {"comboBox_PAR_TOBJ_SENS_TYPE1", "Pt100"},
    };
    for (const auto& [control, value] : expected) {
        EXPECT_EQ(shown(control), value) << control;
    }
}

TEST_F(SensorDefaultsE2e, EachVariantHasItsListAndAnUnknownDeviceSaysSo)
{
    // Type 2736 has an ADS1220, whose list lacks NTC18K and NTC39K.
    connect(2736);
    EXPECT_EQ(items(), QStringList({"PT100", "PT1000", "NTC56K", "NTC1M", "VIN1"}));
    load_("VIN1");
    EXPECT_EQ(shown("comboBox_PAR_TOBJ_PGA_BYPASS1"), "Enabled");
    // The second current output depends on the converter: for the same VIN1 an ADS1247A3V gets
    // "AIN2 (IA)".
    EXPECT_EQ(shown("comboBox_PAR_TOBJ_IOUT21"), "AIN3 (IA)");
    EXPECT_EQ(shown("comboBox_TempMeasCh1_ISource"), "1500uA");

    // Nothing selected: "Load Settings" changes nothing.
    f.get<QLineEdit>("textBox_PAR_VEXA_TOBJ_RV1")->setText("keep");
    list()->setCurrentIndex(-1);
    f.get<QPushButton>("button_ExpertTempLoadDefault")->click();
    EXPECT_EQ(shown("textBox_PAR_VEXA_TOBJ_RV1"), "keep");
}

TEST_F(SensorDefaultsE2e, ADeviceTypeWithoutDefaultsLeavesTheListEmptyAndSaysSo)
{
    // Type 1234 maps to no converter variant, so there is neither a sensor to offer nor a setting
    // to copy.
    connect(1234);
    EXPECT_TRUE(items().isEmpty());
    EXPECT_EQ(f.get<QLabel>("label_ExpertTempLoadDefault_Note")->text(),
              "The connected device type has no default settings.");
    // Nothing to copy: every target keeps what it held.
    for (const auto& name : kTextTargets) {
        f.get<QLineEdit>(name)->setText("keep");
    }
    // Positions are recorded instead of texts because some of these lists may be empty. There
    // count() - 1 is -1, the position stays -1, and the comparison after the click still holds.
    std::vector<int> selected;
    for (const auto& name : kListTargets) {
        auto* target = f.get<QComboBox>(name);
        target->setCurrentIndex(target->count() - 1);  // the last item, where there are items
        selected.push_back(target->currentIndex());
    }
    f.get<QPushButton>("button_ExpertTempLoadDefault")->click();
    for (const auto& name : kTextTargets) {
        EXPECT_EQ(shown(name), "keep") << name;
    }
    for (std::size_t i = 0; i < std::size(kListTargets); ++i) {
        EXPECT_EQ(f.get<QComboBox>(kListTargets[i])->currentIndex(), selected[i]) << kListTargets[i];
    }
}

TEST_F(SensorDefaultsE2e, TempAdcCalibrationLoadsASensorAndWriteConfigSendsIt)
{
    // The remote interface has to be switched on at the start of the program, and its port 0 again
    // means a free one. The station below therefore asks the running server for the port it
    // listens on.
    connect(2736, 110, {QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    // The first field has to name the supported operation; another text gets an error reply, and a
    // command without fields gets an exception reply.
    EXPECT_EQ(station.ask(">Temp ADC Calibration|Something else|PT100\r"),
              ">Error Field 1 Parameter not supported\r\n");
    EXPECT_TRUE(station.ask(">Temp ADC Calibration\r").startsWith(">ERROR Exception: "));

    EXPECT_EQ(station.ask(">Temp ADC Calibration|Load Hardware depending Default Settings|PT100\r"),
              ">OK\r\n");
    EXPECT_EQ(shown("comboBox_PAR_TOBJ_SENS_TYPE1"), "Pt100");
    EXPECT_EQ(shown("comboBox_TempMeasCh1_ISource"), "1500uA") << "the ADS1220's PT100 current";
    // An unknown sensor keeps the selection and copies nothing.
    f.get<QLineEdit>("textBox_PAR_VEXA_TOBJ_RV1")->setText("2200");
    // Differs on purpose from the "Pt100" that the accepted request loaded. A copy made in spite
    // of the error reply would overwrite it, and the write below can show that an entry made by
    // hand is what gets sent.
    f.get<QComboBox>("comboBox_PAR_TOBJ_SENS_TYPE1")->setCurrentText("Pt1000");
    EXPECT_EQ(station.ask(">Temp ADC Calibration|Load Hardware depending Default Settings|PT9\r"),
              ">Error value not available\r\n");
    EXPECT_EQ(list()->currentText(), "PT100");
    EXPECT_EQ(shown("textBox_PAR_VEXA_TOBJ_RV1"), "2200");
    EXPECT_EQ(shown("comboBox_PAR_TOBJ_SENS_TYPE1"), "Pt1000");

    // "<" separates two commands within one request, and the reply has one part for each, in the
    // same order.
    EXPECT_EQ(station.ask(">Write Config<Is Connected\r"), ">OK<OK\r\n");
    // The value written is the list position less one, as the first item is blank: "Pt1000" is
    // item 3 and arrives as 2. A parameter the device doesn't hold would read as -1 and fail.
    EXPECT_EQ(device->parameterValue(kSensorType).value_or(-1), 2.0) << "Pt1000, as entered, written";
}

TEST_F(SensorDefaultsE2e, AnUnreadHardwareVersionOffersNoListWhereTheConverterDependsOnIt)
{
    // The device refuses the hardware version (VexaCom 101); the link stays up.
    failures.errorForRequest = "?VR006501";
    const struct
    {
        std::uint32_t type;
        QStringList excitation;  ///< comboBox_TempMeasCh1_ISource's items
    } cases[] = {
        {7029, {}},  // A5V below version 300, ADS1220 from it: unknown
        {4620, {"", "OFF", "50uA", "100uA", "250uA", "500uA", "750uA", "1000uA", "1500uA"}},  // always A3V
    };
    // With version 320 read, type 7029 would count as an ADS1220. The refusal leaves the version
    // unknown, so the program must offer neither excitation items nor sensor defaults instead of
    // assuming a converter.
    connect(7029, 320);
    // Taken while the device exists, because its successor has to listen on the same port for the
    // program to find it again.
    const quint16 port = device->tcpPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The first row uses the device that connect() started; the second row replaces it.
        if (device->options().deviceType != c.type) {
            device.reset();
            // Waits until the program has noticed the loss. Otherwise serviceRuns() could still be
            // true from the old link, and the wait after the restart would end before the new
            // device is connected.
            ASSERT_TRUE(f.passUntil([this] { return !serviceRuns(); }));
            sim::DeviceOptions options;
            options.tcpPort = port;
            options.deviceType = c.type;
            options.hardwareVersion = 320;
            options.failures = failures;
            device = test::startDevice(options);
            ASSERT_TRUE(f.passUntil([this] { return serviceRuns(); }));
        }
        auto* excitation = f.get<QComboBox>("comboBox_TempMeasCh1_ISource");
        QStringList items;
        for (int i = 0; i < excitation->count(); ++i) {
            items << excitation->itemText(i);
        }
        EXPECT_EQ(items, c.excitation);
        // Needs this-> because the local `items` hides the member function of that name.
        EXPECT_EQ(this->items().isEmpty(), c.excitation.isEmpty()) << "the defaults follow the converter";
        // Shows that the empty list comes from a refused request and not from one that was never
        // sent. The log belongs to the device object, so a restarted device has to be asked again.
        EXPECT_TRUE(device->requestLog().join(' ').contains("?VR006501")) << "the version was asked for";
        EXPECT_TRUE(f.form->deviceLink().gbServiceComOK());
    }
}

TEST_F(SensorDefaultsE2e, ExcitationChoicesSurviveAReconnectionWhereTheNewListHoldsThem)
{
    connect(4620);  // A3V
    const quint16 port = device->tcpPort();
    // The order of the rows matters. Both begin with an ADS1247A3V connected, which the first row
    // leaves in place; after the second an ADS1220 is connected, and VIN1 would no longer select
    // "AIN2 (IA)".
    const struct
    {
        std::uint32_t nextType;
        const char* current;     ///< after the reconnection
        const char* current2;    ///< after the reconnection
        // Positions count from the item after the blank one: "1500uA" is item 8 of the ADS1247A3V
        // list and is written as 7, "AIN2 (IA)" is item 4 and is written as 3.
        double currentWritten;   ///< the position written, in the next device's list
        double current2Written;  ///< 0, the device's own value, when nothing is written
    } cases[] = {
        {4620, "1500uA", "AIN2 (IA)", 7, 3},  // the same lists
        {2736, "1500uA", "", 7, 0},           // ADS1220: the current is there, "AIN2 (IA)" is not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nextType);
        load_("VIN1");
        ASSERT_EQ(shown("comboBox_TempMeasCh1_ISource"), "1500uA");
        ASSERT_EQ(shown("comboBox_PAR_TOBJ_IOUT21"), "AIN2 (IA)");

        // The link is lost before "Write Config"; the device that answers next gets the entered setup.
        device.reset();
        // The loss has to be seen before the next device starts, so that the wait for
        // serviceRuns() below can only be met by the new connection.
        ASSERT_TRUE(f.passUntil([this] { return !serviceRuns(); }));
        sim::DeviceOptions options;
        options.tcpPort = port;
        options.deviceType = c.nextType;
        device = test::startDevice(options);
        ASSERT_TRUE(f.passUntil([this] { return serviceRuns(); }));
        EXPECT_EQ(shown("comboBox_TempMeasCh1_ISource"), c.current);
        // An entry the new list doesn't hold becomes blank. It must not keep its old position,
        // which could mean a different output on the other converter.
        EXPECT_EQ(shown("comboBox_PAR_TOBJ_IOUT21"), c.current2);

        // Sets the request that a click on "Write Config" would leave, and the next pass carries
        // it out.
        f.form->pendingActions().gbButton_WriteConfig_Clicked = true;
        pass();
        EXPECT_EQ(device->parameterValue(kCurrentSource).value_or(-1), c.currentWritten);
        EXPECT_EQ(device->parameterValue(kCurrentSource2Out).value_or(-1), c.current2Written);
        // VIN1 sets the sensor type to "Voltage", item 4 of its list, written as 3. It arrives
        // even where the second current output was dropped.
        EXPECT_EQ(device->parameterValue(kSensorType).value_or(-1), 3.0) << "the rest of the setup";
    }
}

}  // namespace
}  // namespace soltara
