// The recorder family on a device clock the test moves by hand: its rate, its ring and the pages
// the program reads from it.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "sim/bootloader.h"
#include "sim/command_handler.h"
#include "sim/device_commands.h"
#include "sim/device_parameters.h"
#include "sim/lookup_table_unit.h"
#include "sim/recorder.h"
#include "sim/recorder_commands.h"

using namespace soltara::sim;
namespace codec = soltara::link;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

DeviceIdentity identityOfType(std::uint32_t deviceType)
{
    DeviceIdentity identity;
    identity.deviceType = deviceType;
    return identity;
}

// A device's families around a recorder on the test's clock.
struct Rig
{
    // The order of the members matters, not the order of this list: the store comes first because
    // the others are built on it, and the handler last because its context is made from all the
    // members above it.
    Rig(const RecorderOptions& options, std::uint32_t deviceType, double timeScale,
        std::function<Recorder::Clock::time_point()> clock)
        : store(deviceParameterDefinitions(identityOfType(deviceType))),
          plant(store),
          vexa(store),
          recorder(options, store, TimeScale(timeScale), std::move(clock)),
          handler(deviceCommandFamilies(
              FamilyContext{store, plant, vexa, "6240-RGB SW G01     ", bootloader, table, recorder}))
    {}

    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    Bootloader bootloader{BootloaderOptions{}};
    LookupTableUnit table{LookupTableOptions{}, store, vexa};
    Recorder recorder;
    CommandHandler handler;
};

// One parsed page answer. The -1 in more matches neither flag value, so an answer that could not
// be parsed fails a check for 0 or 1.
struct Page
{
    std::uint16_t next = 0;
    int more = -1;
    std::vector<float> samples;
};

// Holds the clock as a plain member that the rig's recorder reads through a callback, so a test
// covers minutes of device time without sleeping. Tests move time with pass(), then look at the
// recorder directly or through command strings, as a program would.
class RecorderTest : public ::testing::Test
{
protected:
    RecorderTest() { build({}); }

    /// A new device; the recorder starts now, at device time 0.
    void build(const RecorderOptions& options, std::uint32_t deviceType = 2736, double timeScale = 1.0)
    {
        // scale and start have to be set before measure(), which derives the device time from
        // them. The first tick falls at device time 0 and takes no sample; the first sample is due
        // one period later.
        scale = timeScale;
        start = now;
        rig = std::make_unique<Rig>(options, deviceType, timeScale, [this] { return now; });
        measure();
        rig->recorder.tick();
    }

    /// Real time passes and the device thread ticks. The measured values follow the device time t
    /// in seconds: channel 1 reads t, channel 2 -t, channel 3 2t, so that every sample tells when
    /// it was taken.
    void pass(microseconds real)
    {
        // The order is needed: the clock moves first, then the values for the new time are stored,
        // then the recorder ticks. A tick before measure() would pair the new time with old
        // readings. A long step is one late tick, and because the values are linear in time, the
        // samples due in between have exact expected values.
        now += real;
        measure();
        rig->recorder.tick();
    }
    void measure()
    {
        // A scale of 0.1 makes device time run ten times as fast: 2 s of real time are 20 s here.
        const double t = std::chrono::duration<double>(now - start).count() / scale;
        rig->store.setValue(serviceKey(pid::kObjectTemperature), t);
        rig->store.setValue(serviceKey(pid::kActualCurrent), -t);
        rig->store.setValue(serviceKey(pid::kControlVariable), 2 * t);
    }
    void setControlSpeed(int speed) { rig->store.setValue(serviceKey(pid::kControlSpeed), speed); }

    /// The answer's payload, "+" and the error code of a refusal, "ack" for an acknowledgement.
    std::string reply(const std::string& payload)
    {
        const CommandOutcome outcome = rig->handler.handle(payload, DeviceStatus::Ready);
        if (outcome.kind == CommandOutcome::Kind::Acknowledge) {
            return "ack";
        }
        return outcome.kind == CommandOutcome::Kind::Error ? "+" + codec::ucHex(outcome.errorCode)
                                                           : outcome.payload;
    }
    std::uint16_t position(int instance = 1)
    {
        // Sub-command 00 asks for the position: the index the next sample will get, as four hex
        // digits. The size check is an EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        const std::string answer =
            reply("?RSCC56" + codec::ucHex(static_cast<std::uint8_t>(instance)) + "00");
        EXPECT_EQ(answer.size(), 4u) << answer;
        return static_cast<std::uint16_t>(std::stoul(answer, nullptr, 16));
    }
    Page page(int instance, std::uint16_t first, std::uint16_t most = 50)
    {
        // Sub-command 01 asks for samples: the first index and the largest count wanted, four hex
        // digits each.
        const std::string answer = reply("?RSCC56" + codec::ucHex(static_cast<std::uint8_t>(instance)) +
                                         "01" + codec::uiHex(first) + codec::uiHex(most));
        Page result;
        // The fixed part is 10 characters: next index (4), more flag (2) and count (4). A refusal
        // such as "+04" is shorter and ends here, with the page left at its defaults.
        if (answer.size() < 10) {
            ADD_FAILURE() << "not a page: " << answer;
            return result;
        }
        result.next = static_cast<std::uint16_t>(std::stoul(answer.substr(0, 4), nullptr, 16));
        result.more = std::stoi(answer.substr(4, 2), nullptr, 16);
        const auto n = std::stoul(answer.substr(6, 4), nullptr, 16);
        EXPECT_EQ(answer.size(), 10 + 8 * n) << answer;
        // The second condition stops at the end of the text, so a count larger than the data fails
        // the size check above instead of making substr throw.
        for (std::size_t i = 0; i < n && 18 + 8 * i <= answer.size(); ++i) {
            // The eight digits are the float's bit pattern, not a number to convert: BFC00000 is
            // -1.5.
            const auto raw =
                static_cast<std::uint32_t>(std::stoul(answer.substr(10 + 8 * i, 8), nullptr, 16));
            result.samples.push_back(std::bit_cast<float>(raw));
        }
        return result;
    }

    double scale = 1.0;
    Recorder::Clock::time_point now = Recorder::Clock::time_point{} + std::chrono::hours(1);
    Recorder::Clock::time_point start;
    std::unique_ptr<Rig> rig;
};

}  // namespace

TEST_F(RecorderTest, SamplesAtTheControlLoopRate)
{
    struct Case
    {
        int speed;
        std::uint32_t deviceType;
        double timeScale;
        int hz;
    };
    // Speed 1 is the one setting here whose rate depends on the device type: 80 Hz for 2736, 90 Hz
    // for 3857. The last case repeats 90 Hz with a time scale of 0.1, as the rate counts in device
    // time.
    for (const Case c : {Case{0, 2736, 1.0, 10}, Case{1, 2736, 1.0, 80}, Case{1, 3857, 1.0, 90},
                         Case{2, 3857, 1.0, 1}, Case{0, 3857, 1.0, 10}, Case{1, 3857, 0.1, 90}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", type " + std::to_string(c.deviceType) +
                     ", time scale " + std::to_string(c.timeScale));
        build({}, c.deviceType, c.timeScale);
        setControlSpeed(c.speed);
        EXPECT_EQ(rig->recorder.rateHz(), c.hz);
        // About 20 s of device time in ticks of 37 ms real time
        const auto ticks = static_cast<int>(20.5 * c.timeScale / 0.037);
        for (int i = 0; i < ticks; ++i) {
            pass(milliseconds(37));
        }
        const double deviceSeconds = ticks * 0.037 / c.timeScale;
        // The cast drops the period still running: 20.498 s at 90 Hz is 1844.8, so 1844 samples.
        EXPECT_EQ(position(), static_cast<std::uint16_t>(deviceSeconds * c.hz));
        // The control period is read from the store after a step, since it is the plant that
        // updates it.
        rig->plant.step(0.001);  // the plant's control period follows the same setting
        EXPECT_NEAR(rig->store.value(serviceKey(pid::kControlPeriod)), 1.0 / c.hz, 1e-7);
    }
}

TEST_F(RecorderTest, LateTicksLoseNoSamplesAndTheTimesDoNotDrift)
{
    build({}, 3857);
    setControlSpeed(1);  // 90 Hz: a period of 11.1 ms that no tick pattern divides
    // One round is 6.122111 s, so ten rounds are 61.22111 s and 5509 full periods at 90 Hz. The
    // steps range from far below one period to hundreds of periods in one tick.
    const std::vector<int> ticksUs{1'000, 37'000, 250'000, 3'000, 11'111, 800'000, 20'000, 5'000'000};
    long long totalUs = 0;
    for (int round = 0; round < 10; ++round) {
        for (const int us : ticksUs) {
            pass(microseconds(us));
            totalUs += us;
        }
    }
    // Multiplied before dividing so that no fraction is lost early; the product is about 5.5
    // billion, which needs the 64-bit total.
    const auto taken = static_cast<int>(totalUs * 90 / 1'000'000);
    ASSERT_EQ(position(), taken);

    // The last samples, read back: the n-th was taken n periods after the start, whatever the
    // ticks were, and each channel holds its own quantity.
    const auto first = static_cast<std::uint16_t>(taken - 50);
    for (int instance = 1; instance <= 3; ++instance) {
        const Page read = page(instance, first);
        ASSERT_EQ(read.samples.size(), 50u);
        EXPECT_EQ(read.next, taken);
        EXPECT_EQ(read.more, 0);
        for (std::size_t i = 0; i < read.samples.size(); ++i) {
            // Index 0 was taken one period after the start, hence the + 1.
            const double t = static_cast<double>(first + i + 1) / 90;
            const double expected = instance == 1 ? t : instance == 2 ? -t : 2 * t;
            EXPECT_NEAR(read.samples[i], expected, 1e-4) << "channel " << instance << ", sample " << i;
        }
    }
    // CH2 has no load: it idles at the fixed temperature.
    EXPECT_EQ(page(4, first).samples, std::vector<float>(50, 25.0F));
    EXPECT_EQ(page(5, first).samples, std::vector<float>(50, 0.0F));
    EXPECT_EQ(page(6, first).samples, std::vector<float>(50, 0.0F));

    // A slower rate counts on from the last sample taken at the faster one.
    setControlSpeed(2);
    // The last 90 Hz sample was due at 61.2111 s, the change of speed came at 61.2211 s. Counting
    // from the sample puts the 20th slow one at 81.2111 s; counting from the change would be 0.01
    // s off, ten times the tolerance below.
    pass(milliseconds(20'000));
    EXPECT_EQ(position(), taken + 20);
    const double lastAt90 = static_cast<double>(taken) / 90;
    EXPECT_NEAR(*rig->recorder.sample(1, static_cast<std::uint16_t>(taken + 19)), lastAt90 + 20, 1e-3);
}

TEST_F(RecorderTest, TheIndexWrapsFrom65535To0)
{
    // The ten samples get the indices 65530 to 65535 and then 0 to 3, so the next one is 4. Index
    // 65535 is the sixth sample (0.6 s) and index 0 the seventh (0.7 s).
    build({.startIndex = 65530});
    pass(milliseconds(1'050));  // 10 samples at 10 Hz, in one late tick
    EXPECT_EQ(position(), 4);
    EXPECT_EQ(rig->recorder.sample(1, 65529), std::nullopt) << "before the first";
    EXPECT_NEAR(*rig->recorder.sample(1, 65535), 0.6, 1e-5);
    EXPECT_NEAR(*rig->recorder.sample(1, 0), 0.7, 1e-5);

    const Page read = page(1, 65530);
    EXPECT_EQ(read.next, 4);
    EXPECT_EQ(read.more, 0);
    ASSERT_EQ(read.samples.size(), 10u);
    for (std::size_t i = 0; i < read.samples.size(); ++i) {
        EXPECT_NEAR(read.samples[i], 0.1 * static_cast<double>(i + 1), 1e-5);
    }
    // Indices 65534, 65535 and 0 to 3: the page goes on over the wrap.
    EXPECT_EQ(page(1, 65534).samples.size(), 6u) << "across the wrap";
    EXPECT_EQ(page(1, 2).samples.size(), 2u) << "after the wrap";
}

TEST_F(RecorderTest, AnIndexOlderThanTheRingReadsFromTheOldestHeld)
{
    build({.depth = 100, .startIndex = 65500});
    pass(milliseconds(30'050));  // 300 samples: indices 65500 .. 263, the ring holds 164 .. 263
    ASSERT_EQ(position(), 264);
    EXPECT_EQ(rig->recorder.sample(1, 163), std::nullopt);
    EXPECT_NE(rig->recorder.sample(1, 164), std::nullopt);

    // The first index recorded, the last one overwritten and one in between. 65500 is 300 behind
    // the position 264 when counted modulo 65536, so it has to be taken as old, not as ahead.
    for (const std::uint16_t old : {std::uint16_t{65500}, std::uint16_t{163}, std::uint16_t{0}}) {
        const Page read = page(1, old);
        // The page starts at the oldest index held, 164, and 50 samples lead to 214. The caller
        // learns from next, not from its own request, where to go on.
        EXPECT_EQ(read.next, 214) << old;
        EXPECT_EQ(read.more, 1);
        ASSERT_EQ(read.samples.size(), 50u);
        EXPECT_NEAR(read.samples.front(), 20.1, 1e-4) << "the 201st sample";
    }
    // Far more than the ring holds in one tick: the index counts all of them.
    pass(milliseconds(1'000'000));
    EXPECT_EQ(position(), static_cast<std::uint16_t>(264 + 10'000));
    EXPECT_NEAR(page(1, 0).samples.front(), 1030.1 - 10, 1e-2);
}

TEST_F(RecorderTest, PagesOfFiftyUntilTheMoreFlagClears)
{
    pass(milliseconds(12'050));  // 120 samples
    struct Expected
    {
        std::uint16_t first;
        std::uint16_t next;
        int more;
        std::size_t n;
    };
    // Read as a program would: the next of one page is the first of the following request. The
    // last row asks at the position itself and gets an empty page with the index unchanged.
    for (const Expected e : {Expected{0, 50, 1, 50}, Expected{50, 100, 1, 50}, Expected{100, 120, 0, 20},
                             Expected{120, 120, 0, 0}}) {
        const Page read = page(1, e.first);
        EXPECT_EQ(read.next, e.next) << e.first;
        EXPECT_EQ(read.more, e.more) << e.first;
        EXPECT_EQ(read.samples.size(), e.n) << e.first;
    }
    EXPECT_EQ(page(1, 0, 1000).samples.size(), Recorder::kMaxSamplesPerAnswer) << "what fits in a frame";
    // Asking for no samples still reports that unread ones exist.
    EXPECT_EQ(page(1, 0, 0).more, 1);

    // The answer's layout: position, flag, count, then the floats' bit patterns, upper case.
    rig->store.setValue(serviceKey(pid::kFixedTemperature), -1.5);
    // Three ticks bring samples 120 to 122. The request below starts at 121 (0079), past sample
    // 120, which fell due between the old reading and the new one.
    for (int i = 0; i < 3; ++i) {
        pass(milliseconds(100));
    }
    // 007B is the next index 123, 00 says nothing more is waiting, 0002 is the count although 5
    // were asked for, then -1.5 twice.
    EXPECT_EQ(reply("?RSCC56040100790005"), "007B000002BFC00000BFC00000");
}

TEST_F(RecorderTest, AnIndexAheadOfThePositionGivesNothing)
{
    pass(milliseconds(5'050));
    ASSERT_EQ(position(), 50);
    // The requested index comes back as next instead of being pulled back to 50, so a reader that
    // asks too early can repeat its request.
    for (const std::uint16_t ahead : {std::uint16_t{50}, std::uint16_t{51}, std::uint16_t{2000}}) {
        const Page read = page(2, ahead);
        EXPECT_EQ(read.next, ahead);
        EXPECT_EQ(read.more, 0);
        EXPECT_TRUE(read.samples.empty());
    }
    // 0033 is index 51, one ahead of the position; flag and count are zero.
    EXPECT_EQ(reply("?RSCC5602010033000A"), "0033000000");
}

TEST_F(RecorderTest, ALaggingChannelShowsOnlyUpToItsLag)
{
    build({.lagInstance = 5, .lagSamples = 30});
    // 20 samples less a lag of 30 must stop at the start index 0, not wrap to 65526.
    pass(milliseconds(2'050));  // 20 samples, fewer than the lag
    EXPECT_EQ(position(5), 0);
    EXPECT_TRUE(page(5, 0).samples.empty());
    pass(milliseconds(10'000));  // 120
    EXPECT_EQ(position(1), 120);
    EXPECT_EQ(position(5), 90);
    EXPECT_EQ(position(6), 120);
    // The flag follows the lagged position: samples 60 to 89 are shown and more is 0, although 120
    // have been taken.
    const Page behind = page(5, 60);
    EXPECT_EQ(behind.next, 90);
    EXPECT_EQ(behind.more, 0);
    EXPECT_EQ(behind.samples.size(), 30u);
    EXPECT_EQ(page(5, 100).samples.size(), 0u) << "held back, not ahead";
    EXPECT_EQ(page(5, 100).next, 100);
    EXPECT_EQ(page(6, 60).next, 110);

    // Setting a lag on instance 2 lifts the one on instance 5: 120 is back there, and 120 - 7 =
    // 113 is seen here.
    rig->recorder.setLag(2, 7);
    EXPECT_EQ(position(5), 120) << "one channel lags at a time";
    EXPECT_EQ(position(2), 113);
    EXPECT_EQ(page(2, 100).next, 113);
    rig->recorder.setLag(2, 0);
    EXPECT_EQ(position(2), 120);
}

TEST_F(RecorderTest, RefusesMalformedRequests)
{
    pass(milliseconds(1'050));
    // With ten samples taken, the cases pin one refusal to each kind of mistake: 04 for a wrong
    // length, a digit that is not hex or an unknown sub-command, 05 for another parameter number,
    // 08 for an instance outside 1 to 6.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"?RS", "+04"},
        {"?RSCC560100", "000A"},  // well-formed: the position
        {"?RSCC5601", "+04"},
        {"?RSCC56010", "+04"},
        {"?RSCC56010000", "+04"},  // a position request with more
        {"?RSCC5601010000", "+04"},
        {"?RSCC56010100000032", "000A00000A"},  // well-formed: the page
        {"?RSCC5601010000003", "+04"},
        {"?RSCC560101000000320", "+04"},
        {"?RSCC560102", "+04"},
        {"?RSCC5601020000", "+04"},
        {"?RSCC56010200000032", "+04"},
        {"?RSCG560100", "+04"},
        {"?RSCC5601010000003X", "+04"},
        {"?RSCC57010100000032", "+05"},
        {"?RSCC560000", "+08"},
        {"?RSCC560700", "+08"},
        {"?RSCC56FF0100000032", "+08"},
    };
    for (const auto& [request, expected] : cases) {
        const std::string answer = reply(request);
        // Compares the beginning only, so the well-formed page is checked by its header and not by
        // its ten samples.
        EXPECT_EQ(answer.substr(0, expected.size()), expected) << request;
    }
}

TEST_F(RecorderTest, RecordModeZeroPausesWithoutCatchingUp)
{
    EXPECT_EQ(reply("?VRCC5501"), "00000001") << "records from the start";
    pass(milliseconds(1'050));
    ASSERT_EQ(position(), 10);
    EXPECT_EQ(reply("VSCC550100000000"), "ack");
    EXPECT_EQ(reply("?VRCC5501"), "00000000");
    EXPECT_EQ(rig->recorder.mode(), 0);
    // Five seconds in mode 0 would be 50 samples at 10 Hz; the position must stay.
    pass(milliseconds(5'000));
    EXPECT_EQ(position(), 10);
    EXPECT_EQ(reply("VSCC550100000002"), "+07");
    EXPECT_EQ(reply("VSCC550100000001"), "ack");
    // The short tick lets the recorder run once in mode 1 before the full second that brings ten
    // samples. Had the pause been caught up, the position would be about 70 instead of 20.
    pass(milliseconds(10));
    pass(milliseconds(1'000));
    EXPECT_EQ(position(), 20) << "the paused time is not caught up";
}
