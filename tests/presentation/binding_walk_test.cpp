// The walks that need no device: range colouring, writing while the link is down, the settings
// dump, the INI import guards, the monitor log and the error description.
#include "presentation/binding_walk.h"

#include <gtest/gtest.h>

#include <bit>

#include "../link/fake_link_window.h"
#include "binding_controls.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"

using namespace soltara;
using namespace soltara::presentation;
using params::sParLimits;

namespace {

constexpr std::uint32_t kSetCurrent = 0x00020004;  // float, general format
constexpr std::uint32_t kCurrentLimit = 0x00020008;
constexpr std::uint32_t kBaudRate = 0x0003006F;  // integer, 0 decimals
// With factor 0.1, one step of the device's integer is a tenth of the typed unit: "2.5" stands for
// 25.
constexpr std::uint32_t kWatchdog = 0x00010067;  // integer, factor 0.1, general format

const QColor kLightRed(255, 192, 192);

// Holds the objects a walk needs, with a link that has an empty port list and therefore stays
// down. The members are declared in the order they depend on each other, since link and cache take
// the window, and commands takes link and cache.
class BindingWalkTest : public ::testing::Test
{
protected:
    BindingWalkTest()
        : link(window, window, {}, std::make_unique<link::FixedPortList>(QStringList{})),
          cache(window),
          commands(link, cache)
    {
        // Typed text is read with the default locale, and the cases use a decimal point. The
        // default is global to the process, so the destructor puts the C locale back for later
        // tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Limits are kept as raw 32-bit words, so float bounds go in as their bits. Entries that
        // get no limits here serve the cases without cached limits.
        cache.PAR_LimitStoreSaveNewLimit(
            kSetCurrent, 1,
            {sParLimits::kFloat, std::bit_cast<std::uint32_t>(-10.0f), std::bit_cast<std::uint32_t>(10.0f)});
        cache.PAR_LimitStoreSaveNewLimit(kCurrentLimit, 1, {sParLimits::kFloat, 0, 0});
        cache.PAR_LimitStoreSaveNewLimit(kBaudRate, 1, {sParLimits::kInteger, 0, 1000});
        cache.PAR_LimitStoreSaveNewLimit(kWatchdog, 1, {sParLimits::kInteger, 0, 1000});
    }
    ~BindingWalkTest() override { QLocale::setDefault(QLocale::c()); }

    BindingWalk makeWalk(WalkHooks hooks = {})
    {
        // The conversion operator of BindingControls hands its registry to the walk. The hooks
        // came by value and are moved on, so a test keeps its own copy.
        return BindingWalk(controls, link, commands, cache, std::move(hooks));
    }

    QLineEdit* box(const char* name) { return controls.get<QLineEdit>(name); }
    QLabel* label(const char* name) { return controls.get<QLabel>(name); }

    link::testing::FakeLinkWindow window;
    link::DeviceLink link;
    params::LimitCache cache;
    params::ParameterCommands commands;
    presentation::testing::BindingControls controls;
};

}  // namespace

TEST_F(BindingWalkTest, ValidateColoursAgainstLimits)
{
    auto walk = makeWalk();
    // The normal colour depends on the platform's style, so it is taken from the box before the
    // first walk can change it.
    const QColor normal = box("textBox_PAR_TEC1_Set_I")->palette().color(QPalette::Base);
    struct Case
    {
        const char* text;
        bool red;
    };
    // The limits are -10 to 10 inclusive. The box keeps its colour from round to round, so "10"
    // after "10.5" also proves that red is taken back. Empty text is no pending value and is not
    // marked.
    for (const Case& c : {Case{"abc", true}, Case{"10.5", true}, Case{"10", false}, Case{"", false},
                          Case{"-10.01", true}, Case{"-3", false}}) {
        box("textBox_PAR_TEC1_Set_I")->setText(c.text);
        walk.PAR_Config(BindingWalk::Validate);
        EXPECT_EQ(box("textBox_PAR_TEC1_Set_I")->palette().color(QPalette::Base), c.red ? kLightRed : normal)
            << c.text;
    }
    // Without cached limits the colour stays as it is.
    box("textBox_PAR_TEC1_Set_U")->setText("abc");
    walk.PAR_Config(BindingWalk::Validate);
    EXPECT_EQ(box("textBox_PAR_TEC1_Set_U")->palette().color(QPalette::Base), normal);
}

// Three kinds of pending input are set up: a number with cached limits, a number without them, and
// a chosen item. With the link down none of them may be sent, cleared or copied to its label.
TEST_F(BindingWalkTest, WriteWithoutLinkLosesNothing)
{
    auto walk = makeWalk();
    box("textBox_PAR_UART_BAUDRATE1")->setText("1.6");
    box("textBox_PAR_TEC1_Set_U")->setText("1");  // no limits cached
    controls.get<QComboBox>("comboBox_PAR_TEC1_MODE")->setCurrentIndex(2);
    label("label_status")->setText("Connected");

    // The walk that does nothing runs first, and the checks below cover both walks together.
    walk.PAR_Config(BindingWalk::Nothing);
    walk.PAR_Config(BindingWalk::Write);

    EXPECT_EQ(label("label_PAR_UART_BAUDRATE1")->text(), "?") << "the device's value stays";
    EXPECT_EQ(box("textBox_PAR_UART_BAUDRATE1")->text(), "1.6") << "still pending";
    EXPECT_EQ(box("textBox_PAR_TEC1_Set_U")->text(), "1");
    EXPECT_EQ(label("label_PAR_TEC1_MODE")->text(), "?");
    EXPECT_EQ(controls.get<QComboBox>("comboBox_PAR_TEC1_MODE")->currentIndex(), 2);
    EXPECT_EQ(label("label_status")->text(), "Connected");
}

TEST_F(BindingWalkTest, DumpCutsTowardsZeroAndKeepsPendingValues)
{
    // Declared before the walk, because the hook stores into it by reference while the walk runs.
    std::vector<std::tuple<std::uint32_t, int, std::uint32_t>> dumped;
    WalkHooks hooks;
    hooks.addDumpValue = [&](std::uint32_t id, std::uint8_t inst, std::uint32_t value) {
        dumped.emplace_back(id, inst, value);
    };
    auto walk = makeWalk(hooks);
    // Empty boxes and combos at index 0 hold nothing pending, so they must not turn up as zeros in
    // the dump.
    walk.PAR_Config(BindingWalk::Dump);
    EXPECT_TRUE(dumped.empty()) << "nothing pending, nothing dumped";

    // The inputs are set in a different order from the table, so the result shows that the walk
    // follows the rows and not the order of entry.
    box("textBox_PAR_UART_BAUDRATE1")->setText("1.6");
    box("textBox_PAR_CONECT_WATCH_DOG")->setText("-1");
    controls.get<QComboBox>("comboBox_PAR_TEC1_MODE")->setCurrentIndex(2);
    walk.PAR_Config(BindingWalk::Dump);
    ASSERT_EQ(dumped.size(), 3u);
    // Combo index 2 is dumped as 1, since the empty first item shifts the device's values by one.
    EXPECT_EQ(dumped[0], std::make_tuple(0x00020000u, 1, 1u)) << "choice entries come in table order";
    // The dump cuts 1.6 to 1, where rounding to the nearest integer would give 2.
    EXPECT_EQ(dumped[1], std::make_tuple(kBaudRate, 1, 1u));
    EXPECT_EQ(dumped[2], std::make_tuple(kWatchdog, 1, 0u)) << "-1 / 0.1 clamps to the minimum 0";
    EXPECT_EQ(box("textBox_PAR_UART_BAUDRATE1")->text(), "1.6");
}

// Guarded rows are imported when the check box is off or the serial numbers match. Ordinary rows
// load in each case, while monitored and never-imported rows stay out.
TEST_F(BindingWalkTest, IniImportGuards)
{
    struct Case
    {
        bool guardChecked;
        bool sameSerialNumber;
        bool loadsCalibration;
        int serialNumberChecks;
    };
    // The last column counts how often the hook is asked: once per walk although nine rows are
    // guarded, and not at all when the box is off, because the answer would not matter then.
    const Case cases[] = {
        {true, false, false, 1},
        {true, true, true, 1},
        {false, false, true, 0},
    };
    for (const auto& c : cases) {
        QStringList loaded;
        int serialNumberChecks = 0;
        WalkHooks hooks;
        hooks.loadFromIni = [&](const BindingEntry& entry, QLabel*, QWidget*) {
            loaded << QString::fromLatin1(entry.labelName);
        };
        hooks.isSerialNumberEqual = [&] {
            ++serialNumberChecks;
            return c.sameSerialNumber;
        };
        // The controls are shared by the three rounds, so the box is set anew before each walk.
        controls.get<QCheckBox>("checkBox_ImportExpertSettings")->setChecked(c.guardChecked);
        auto walk = makeWalk(hooks);
        walk.PAR_Config(BindingWalk::IniImport);
        const auto trace = ::testing::Message()
                           << "guard " << c.guardChecked << ", same " << c.sameSerialNumber;
        EXPECT_EQ(loaded.contains("label_TempMeasCh1PGAGain"), c.loadsCalibration) << trace;
        EXPECT_EQ(loaded.contains("label_PAR_TOBJ_RP1"), c.loadsCalibration) << trace;
        EXPECT_EQ(serialNumberChecks, c.serialNumberChecks) << trace;
        EXPECT_TRUE(loaded.contains("label_PAR_TOBJ_SENS_TYPE1")) << trace;
        EXPECT_TRUE(loaded.contains("label_PAR_TEC1_Set_I")) << trace;
        EXPECT_FALSE(loaded.contains("label_PAR_OBJ1_TEMPERATURE")) << "monitored values are not imported";
        EXPECT_FALSE(loaded.contains("label_PAR_VER_HW_SERNR")) << trace;
        EXPECT_FALSE(loaded.contains("label_PAR_IGNORE_BRANCH_ID")) << trace;
        EXPECT_TRUE(loaded.contains("label_PAR_RS485_1_ADDRESS")) << trace;
    }
}

TEST_F(BindingWalkTest, MonitorLogAndErrorDescription)
{
    QStringList columns;
    WalkHooks hooks;
    hooks.addMonitorValue = [&](const QString& column, const QString& value) {
        columns << column + "=" + value;
    };
    auto walk = makeWalk(hooks);
    // The log takes the "tag" property, not the label's text. The text is still "?" here, so
    // logging it would show up in the expected strings below.
    label("label_PAR_OBJ1_TEMPERATURE")->setProperty("tag", "23.5");
    walk.PAR_Config(BindingWalk::MonitorLog);
    EXPECT_EQ(columns.first(), "CH 1 Object Temperature=23.5");
    // A row without a readable column name gets an underscore and its label name. This label has
    // no tag, so its column is logged with an empty value instead of being left out.
    EXPECT_TRUE(columns.contains("_label_PAR_OBJ1_TEMPERATURE_2="));
    EXPECT_FALSE(columns.contains("_label_PAR_TEC1_Set_I=")) << "only monitored values";

    // The description is worked out from the number label even with the link down. Text that is
    // not a number counts as no error. The two polls look at different description labels, so both
    // are covered.
    label("label_CurrentErrorNumber")->setText("NA");
    walk.PAR_Config(BindingWalk::Poll);
    EXPECT_EQ(label("label_ErrorDescription")->text(), "No Error");
    label("label_CurrentErrorNumber")->setText("183");
    walk.PAR_Config(BindingWalk::Poll);
    EXPECT_EQ(label("label_ErrorDescription_2")->text(), "Communication Watchdog");
}
