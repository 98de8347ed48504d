// The parameter set and the walks that need no device: range checks, writing while the link is down,
// pending choices across new item lists, and the error description of a poll.
#include "presentation/parameter_set.h"

#include <gtest/gtest.h>

#include <bit>

#include "../link/fake_link_window.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_walks.h"

using namespace soltara;
using namespace soltara::presentation;
using params::sParLimits;

namespace {

constexpr std::uint32_t kSetCurrent = 0x00020004;  // float, general format
constexpr std::uint32_t kBaudRate = 0x0003006F;    // integer, 0 decimals
constexpr std::uint32_t kWatchdog = 0x00010067;    // integer, factor 0.1, general format

// Stands in for the window's status line and keeps the last text in a plain member, which tests
// can both preset and read.
struct RecordedStatus : StatusLine
{
    QString text() const override { return shown; }
    void show(const QString& text) override { shown = text; }
    QString shown;
};

// The same limits as a device would report are put into the cache by hand, while the empty port
// list keeps the link down. Walks run on the parameter set alone, with no widgets.
class ParameterSetTest : public ::testing::Test
{
protected:
    ParameterSetTest()
    {
        // Pending text such as "10.5" needs a decimal point. The default locale is shared by the
        // whole process, so the destructor resets it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        cache.PAR_LimitStoreSaveNewLimit(
            kSetCurrent, 1,
            {sParLimits::kFloat, std::bit_cast<std::uint32_t>(-10.0f), std::bit_cast<std::uint32_t>(10.0f)});
        cache.PAR_LimitStoreSaveNewLimit(kBaudRate, 1, {sParLimits::kInteger, 0, 1000});
        cache.PAR_LimitStoreSaveNewLimit(kWatchdog, 1, {sParLimits::kInteger, 0, 1000});
    }
    ~ParameterSetTest() override { QLocale::setDefault(QLocale::c()); }

    std::size_t index(const char* name) const
    {
        // A name the set does not know is reported by the non-fatal check and then answered with
        // index 0. A fatal check is not possible here, because those return without a value and
        // this function has to return one.
        const auto found = set.indexOf(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found.value_or(0);
    }
    const ParameterEntry& entry(const char* name) const { return set.at(index(name)); }

    link::testing::FakeLinkWindow window;
    link::DeviceLink link{window, window, {}, std::make_unique<link::FixedPortList>(QStringList{})};
    params::LimitCache cache{window};
    params::ParameterCommands commands{link, cache};
    ParameterSet set{cache};
    RecordedStatus status;
    // Declared ahead of the walks, whose callback increments it, so the counter exists as long as
    // they do.
    int walkEnds = 0;
    // Built last, because it takes the set, link, commands, cache and status declared above.
    ParameterWalks walks{set, link, commands, cache, status, [this] { ++walkEnds; }};
};

}  // namespace

TEST_F(ParameterSetTest, EntriesAreFoundByLabelAndEntryControlNameAndKnowTheirItems)
{
    EXPECT_EQ(set.size(), bindingTable().size());
    // Label and entry control lead to the same index, so callers may use whichever name they have.
    EXPECT_EQ(set.indexOf("label_PAR_TEC1_Set_I"), set.indexOf("textBox_PAR_TEC1_Set_I"));
    EXPECT_EQ(set.indexOf("label_PAR_TEC1_MODE"), set.indexOf("comboBox_PAR_TEC1_MODE"));
    EXPECT_FALSE(set.indexOf("textBox_PAR_OBJ1_TEMPERATURE")) << "a monitored entry has no entry control";
    EXPECT_FALSE(set.indexOf("label_status"));
    EXPECT_EQ(entry("label_PAR_TEC1_MODE").choices,
              QStringList({"", "Static Current/Voltage", "Live Current/Voltage", "Temperature Controller"}))
        << "a set without a window knows the items";
}

TEST_F(ParameterSetTest, ValidationComparesThePendingTextWithTheLimits)
{
    const std::size_t current = index("label_PAR_TEC1_Set_I");
    struct Case
    {
        const char* text;
        Validation expected;
    };
    // Empty text gives None, not WithinLimits: there is nothing pending to judge. The bounds
    // themselves are allowed, so "10" passes and "-10.01" fails.
    for (const Case& c : {Case{"abc", Validation::OutOfRange}, Case{"10.5", Validation::OutOfRange},
                          Case{"10", Validation::WithinLimits}, Case{"", Validation::None},
                          Case{"-10.01", Validation::OutOfRange}, Case{"-3", Validation::WithinLimits}}) {
        set.setPendingText(current, c.text);
        walks.validatePending();
        EXPECT_EQ(set.at(current).validation, c.expected) << c.text;
    }
    // Without cached limits the last result stays.
    const std::size_t voltage = index("label_PAR_TEC1_Set_U");
    set.setPendingText(voltage, "abc");
    // The text "abc" was out of range above, but without limits no verdict is made and the initial
    // None remains.
    set.validate(voltage);
    EXPECT_EQ(set.at(voltage).validation, Validation::None);
}

TEST_F(ParameterSetTest, WriteWithoutLinkLosesNothing)
{
    // The items are set before the choice, so that index 2 refers to an existing item, "On".
    set.setChoices(index("label_PAR_TEC1_MODE"), {"", "Off", "On"});
    set.setPendingText(index("label_PAR_UART_BAUDRATE1"), "1.6");
    set.setPendingChoice(index("label_PAR_TEC1_MODE"), 2);
    // The shown value differs from the pending one, so a walk that copied one over the other would
    // be caught.
    set.setShown(index("label_PAR_UART_BAUDRATE1"), "57600", "57600");
    status.shown = "Connected";

    walks.writePending();

    EXPECT_EQ(entry("label_PAR_UART_BAUDRATE1").shown, "57600") << "the device's value stays";
    EXPECT_EQ(entry("label_PAR_UART_BAUDRATE1").pendingText, "1.6") << "still pending";
    EXPECT_EQ(entry("label_PAR_TEC1_MODE").pendingChoice, 2);
    EXPECT_EQ(status.shown, "Connected");
    EXPECT_EQ(walks.lastWrite().number, 0u) << "no write reached the device";
}

TEST_F(ParameterSetTest, PendingValuesAreDroppedTogetherAndChoicesSurviveNewItems)
{
    const std::size_t source = index("label_TempMeasCh1_ISource");
    // The choice is carried over by its text, not its index: "100uA" is item 3 here and item 4
    // once "10uA" is inserted. Keeping the index would silently select "50uA".
    set.setChoices(source, {"", "OFF", "50uA", "100uA"});
    set.setPendingChoice(source, 3);
    set.setChoices(source, {"", "OFF", "10uA", "50uA", "100uA"});
    EXPECT_EQ(set.at(source).pendingChoice, 4) << "the chosen item keeps its text";
    set.setChoices(source, {"", "OFF"});
    EXPECT_EQ(set.at(source).pendingChoice, 0) << "an item that is gone is no choice";

    // Index 0 is the empty item, so after the reset nothing counts as pending.
    EXPECT_FALSE(set.hasPendingValues());
    // Being above the limit of 10, "20" is marked out of range by the next walk. That gives the
    // drop at the end a result to clear.
    set.setPendingText(index("label_PAR_TEC1_Set_I"), "20");
    walks.validatePending();
    EXPECT_TRUE(set.choosePendingItem(source, "OFF"));
    EXPECT_FALSE(set.choosePendingItem(source, "off")) << "exact text only";
    EXPECT_EQ(set.at(source).pendingChoice, 1) << "a failed choice keeps the one before";
    EXPECT_TRUE(set.hasPendingValues());

    set.dropPendingValues();
    EXPECT_FALSE(set.hasPendingValues());
    // A validation result belongs to its pending text and must go with it, or an empty entry would
    // still be marked.
    EXPECT_EQ(entry("label_PAR_TEC1_Set_I").validation, Validation::None);
}

TEST_F(ParameterSetTest, DeviceValuesShowAsFormattedTextOrTheirItem)
{
    const std::size_t mode = index("label_PAR_TEC1_MODE");
    set.setChoices(mode, {"", "Static", "Live"});
    // The item index is the raw value plus one: 0 gives "Static" and 1 gives "Live". A raw 2 would
    // be item 3 of a three-item list and shows as an error, while 0xFFFFFFFF, which is -1, lands
    // on the empty item 0.
    for (const auto& [raw, shown] : {std::pair{0u, "Static"}, std::pair{1u, "Live"}, std::pair{2u, "ERROR!"},
                                     std::pair{0xFFFFFFFFu, ""}}) {
        set.showDeviceValue(mode, raw);
        EXPECT_EQ(set.at(mode).shown, shown) << raw;
        EXPECT_TRUE(set.at(mode).fullValue.isNull()) << "a choice has no full value";
    }
    const std::size_t watchdog = index("label_PAR_CONECT_WATCH_DOG");
    // Starts the first read, whose number the entry then keeps in lastRead. It has to come before
    // the value, or the value would not be stamped with 1.
    set.beginRead();
    // The factor 0.1 turns the raw 25 into 2.5.
    set.showDeviceValue(watchdog, 25);
    EXPECT_EQ(set.at(watchdog).shown, "2.5");
    EXPECT_EQ(set.at(watchdog).fullValue, "2.5");
    EXPECT_EQ(set.at(watchdog).lastRead, 1u);
}

// With the link down a poll still derives the description from the error number shown, so the
// number is set before each walk. The end callback must run for these polls too, once for each.
TEST_F(ParameterSetTest, APollReportsTheErrorDescriptionAndEveryWalkEnds)
{
    const std::size_t number = index("label_CurrentErrorNumber");
    set.setShown(number, "NA", QString());
    walks.pollMonitored();
    EXPECT_EQ(set.reported("label_ErrorDescription"), "No Error");
    set.setShown(number, "183", "183");
    walks.pollMonitored();
    EXPECT_EQ(set.reported("label_ErrorDescription"), "Communication Watchdog");
    EXPECT_EQ(walkEnds, 2);
}
