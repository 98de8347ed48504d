// The sensors' default settings without a window: the sensors the converter has defaults for go into
// the state, a copy into the parameter set's pending values, and a write sends them to the virtual
// device over TCP.
#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "../link/fake_link_window.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"
#include "presentation/parameter_walks.h"
#include "sensors/adc_variant.h"
#include "sensors/sensor_defaults.h"
#include "sensors/sensor_defaults_state.h"
#include "sim/virtual_device.h"
#include "support/tcp_link.h"

namespace soltara {
namespace {

using sensors::AdcVariant;

// ParameterWalks needs a status line to report to; these tests check the state and the device
// instead, so its texts are discarded.
struct IgnoredStatus : presentation::StatusLine
{
    QString text() const override { return {}; }
    void show(const QString&) override {}
};

/// The program's measurement settings as data, the sensor defaults with their state, and the lists
/// a window would give the choices that do not depend on the converter.
struct Measurement
{
    // The order of the items counts, not just their texts. Each list starts with a blank item, and
    // a write sends the position less one: gain "2" is item 2 and goes out as 1.
    Measurement()
    {
        choices("label_TempMeasCh1PGAGain",
                {"", "1", "2", "4", "8", "16", "32", "64", "128", "1 or 8", "1 or 8 or 32"});
        choices("label_PAR_TOBJ_PGA_BYPASS1", {"", "Disabled", "Enabled"});
        choices("label_PAR_TOBJ_MEAS_TYPE1", {"", "Resistance", "Voltage"});
        choices("label_PAR_TOBJ_SENS_TYPE1", {"", "NTC", "Pt100", "Pt1000", "Voltage"});
    }

    void choices(const char* name, const QStringList& items) { set.setChoices(index(name), items); }
    // An unknown name is recorded as a failure, and the test goes on with entry 0 instead of
    // reading an empty optional. ASSERT_TRUE can't be used here, as the function returns a value.
    std::size_t index(const char* name) const
    {
        const auto found = set.indexOf(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found.value_or(0);
    }
    /// The item a choice entry has pending.
    QString chosen(const char* name) const
    {
        const presentation::ParameterEntry& entry = set.at(index(name));
        // A pending position outside the list gives an empty string, so a missing choice shows up
        // as a failed comparison.
        return entry.choices.value(entry.pendingChoice);
    }

    // The order of these members is their order of construction: each is built from references to
    // those above it, and they are destroyed in reverse. Moving one up would hand it an object
    // that doesn't exist yet.
    link::testing::FakeLinkWindow window;
    link::DeviceLink link{window, window, {}, std::make_unique<link::FixedPortList>(QStringList{})};
    params::LimitCache limits{window};
    params::ParameterCommands commands{link, limits};
    presentation::ParameterSet set{limits};
    sensors::SensorDefaultsState state;
    sensors::SensorDefaults defaults{set, state};
};

TEST(SensorDefaultsWithoutAWindow, ACopiedSensorIsPendingAndAWriteSendsItToTheDevice)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.initMs = 0;
    options.deviceType = 2736;  // ADS1220
    sim::VirtualDevice device(options);
    ASSERT_TRUE(device.start());
    Measurement m;
    // The link has to be up before the limits are read and the converter is determined, as both
    // steps work with the connected device.
    ASSERT_TRUE(test::connectOverTcp(m.link, m.window, device));
    IgnoredStatus status;
    presentation::ParameterWalks walks(m.set, m.link, m.commands, m.limits, status, {});
    walks.readLimits();
    sensors::ExpertMeasurement expert(m.set, m.commands, m.window);
    // Runs before variant() is used below, which passes the converter found for type 2736 on to
    // the sensor list.
    expert.ExpObjectRCurrent_Run();

    m.defaults.ExpTempLoadDefault_FillDropdown(expert.variant());
    EXPECT_TRUE(m.state.offered());
    EXPECT_EQ(m.state.sensors(), QStringList({"PT100", "PT1000", "NTC56K", "NTC1M", "VIN1"}));
    EXPECT_TRUE(m.state.note().isEmpty()) << "the page's own note stays";

    // The copy takes a position in the offered list, not a name. "PT1000" is at 1 here, and a name
    // that isn't offered would give -1, which copies nothing.
    m.defaults.ExpTempLoadDefault_CopySettings(static_cast<int>(m.state.sensors().indexOf("PT1000")));
    EXPECT_EQ(m.chosen("label_TempMeasCh1_ISource"), "500uA") << "the ADS1220's PT1000 current";
    EXPECT_EQ(m.chosen("label_PAR_TOBJ_SENS_TYPE1"), "Pt1000");
    EXPECT_EQ(m.set.at(m.index("label_PAR_VEXA_TOBJ_RV1")).pendingText, "3600");

    // Sends the pending values and clears them, so what was copied has to be checked before this
    // call.
    walks.writePending();
    EXPECT_FALSE(m.set.hasPendingValues());
    // Choices arrive as their list position less one, so "500uA", item 6 of the ADS1220's list, is
    // 5. Text entries arrive as the number itself, such as 3600.
    const std::pair<std::uint32_t, double> written[] = {
        {0x00020049, 1},     // PGA gain "2"
        {0x0002004B, 5},     // current source "500uA"
        {0x0002004D, 2},     // sensor type "Pt1000"
        {0x0202000B, 3600},  // Rs
        {0x0202000F, 1},     // calibration gain
    };
    for (const auto& [parameter, value] : written) {
        EXPECT_EQ(device.parameterValue(parameter).value_or(-1), value) << std::hex << parameter;
    }
}

TEST(SensorDefaultsWithoutAWindow, OnlyAnOfferedSensorIsCopied)
{
    const struct
    {
        AdcVariant variant;
        // Position in the offered list. The ADS1220 has five sensors, so 4 is the last one and 5
        // the first beyond the end; with no converter the list is empty and even 0 is out of
        // range.
        int selected;
        bool copies;
        const char* note;
    } cases[] = {
        {AdcVariant::ADS1220, 4, true, ""},  // VIN1
        {AdcVariant::ADS1220, -1, false, ""},
        {AdcVariant::ADS1220, 5, false, ""},  // past the list
        {AdcVariant::ADS1247A5V, 4, true, ""},
        {AdcVariant::None, 0, false, sensors::SensorDefaults::kNoDefaultsNote},
    };
    // Shared by the rows, so each fill also has to replace the sensors and the note of the row
    // before. No device is needed, because the variant is passed in directly.
    Measurement m;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "variant " << static_cast<int>(c.variant) << ", sensor " << c.selected);
        // Without this, the values copied by the first row would still be pending in the second
        // and look like a copy made with nothing selected.
        m.set.dropPendingValues();
        m.defaults.ExpTempLoadDefault_FillDropdown(c.variant);
        EXPECT_EQ(m.state.note(), QLatin1String(c.note));
        m.defaults.ExpTempLoadDefault_CopySettings(c.selected);
        EXPECT_EQ(m.set.hasPendingValues(), c.copies);
    }
}

}  // namespace
}  // namespace soltara
