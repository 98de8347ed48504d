// The bootloader family's requests on a device clock the test moves by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "sim/bootloader.h"
#include "sim/bootloader_commands.h"
#include "sim/command_handler.h"
#include "sim/device_commands.h"
#include "sim/device_parameters.h"
#include "sim/lookup_table_unit.h"

using namespace soltara::sim;
namespace codec = soltara::link;
using std::chrono::milliseconds;
using Bytes = std::map<std::uint32_t, std::uint8_t>;

namespace {

// Records with checksums worked out by hand.
const std::string kLinear = ":020000040800F2";     // upper address 0x0800
// The bytes before the checksum add up to 03 + 00 + 30 + 00 + 02 + 33 + 7A = E2, and 1E brings the
// low byte of the sum to 00.
const std::string kData = ":0300300002337A1E";     // 02 33 7A at 0x0030
const std::string kBadData = ":0300300002337A1F";  // the same with a wrong checksum
const std::string kEnd = ":00000001FF";
// kLinear sets the upper half of the address, so the 0x0030 of kData lands at 0x08000030; this
// image needs both records, in that order.
const Bytes kImage{{0x08000030, 0x02}, {0x08000031, 0x33}, {0x08000032, 0x7A}};

BootloaderOptions quickOptions()
{
    BootloaderOptions options;
    options.activateMs = 100;
    options.clearMs = 3500;
    options.verifyMs = 200;
    return options;
}

// A device's families around a bootloader on the test's clock.
struct Rig
{
    Rig(const BootloaderOptions& options, std::function<Bootloader::Clock::time_point()> clock)
        : store(deviceParameterDefinitions(DeviceIdentity{})),
          plant(store),
          vexa(store),
          bootloader(options, TimeScale(), std::move(clock)),
          handler(deviceCommandFamilies(
              FamilyContext{store, plant, vexa, "6240-RGB SW G01     ", bootloader, lookupTable, recorder}))
    {}

    // Members are built in the order they are declared, so store comes before those that take it
    // and handler last.
    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    Bootloader bootloader;
    LookupTableUnit lookupTable{LookupTableOptions{}, store, vexa};
    Recorder recorder{RecorderOptions{}, store};
    CommandHandler handler;
};

class BootloaderTest : public ::testing::Test
{
protected:
    BootloaderTest() { build(quickOptions()); }

    // Replaces the whole rig, so nothing sent before carries over, while now keeps its value. The
    // lambda reads now at each call, which lets pass move the time of a bootloader already built.
    // The raw pointer must be set again here, or it would point into the destroyed rig.
    void build(const BootloaderOptions& options)
    {
        rig = std::make_unique<Rig>(options, [this] { return now; });
        bootloader = &rig->bootloader;
    }

    // The clock stands still here even if the outcome has an answer delay; a test that wants the
    // delay over calls pass itself.
    CommandOutcome run(const std::string& payload)
    {
        return rig->handler.handle(payload, DeviceStatus::Ready);
    }

    /// The answer's payload, or "+" and the error code of a refusal.
    std::string reply(const std::string& payload)
    {
        const CommandOutcome outcome = run(payload);
        return outcome.kind == CommandOutcome::Kind::Error ? "+" + codec::ucHex(outcome.errorCode)
                                                           : outcome.payload;
    }
    // The answer is a flag word in hex: 1 activated, 2 cleared, 4 verified, 8 a request out of
    // order, 10 a faulty record. Command 0 only asks for it; 1 activates, 2 clears and 4 boots.
    std::string control(std::uint32_t command) { return reply("?BC" + codec::ulHex(command)); }
    // The length counts characters, not data bytes: kLinear + kData has 15 + 17 = 32, so the
    // request begins ?BS00000020.
    std::string download(const std::string& records)
    {
        return reply("?BS" + codec::ulHex(static_cast<std::uint32_t>(records.size())) + records);
    }
    void pass(int ms) { now += milliseconds(ms); }

    /// Activated and cleared: the download may start.
    void readyForDownload()
    {
        control(1);
        pass(100);
        control(2);
        pass(3500);
        // A failure here ends only this helper; the calling test runs on.
        ASSERT_EQ(control(0), "00000003");
    }

    Bootloader::Clock::time_point now = Bootloader::Clock::time_point{} + std::chrono::hours(1);
    std::unique_ptr<Rig> rig;
    Bootloader* bootloader = nullptr;
};

}  // namespace

TEST_F(BootloaderTest, WalksThroughTheUpdateAsTheProgramDoes)
{
    EXPECT_EQ(control(0), "00000000");
    EXPECT_FALSE(bootloader->isActive());

    // The bootloader is active at once, but flag 1 appears only when the 100 ms are over.
    EXPECT_EQ(control(1), "00000000");
    EXPECT_TRUE(bootloader->isActive());
    pass(99);
    EXPECT_EQ(control(0), "00000000");
    pass(1);
    EXPECT_EQ(control(0), "00000001");

    // The clear answers late, once done: the answer already shows it.
    const CommandOutcome clear = run("?BC00000002");
    EXPECT_EQ(clear.payload, "00000003");
    EXPECT_EQ(clear.answerDelayMs, 3500);
    EXPECT_EQ(control(0), "00000001");
    pass(3500);
    EXPECT_EQ(control(0), "00000003");

    EXPECT_EQ(download(kLinear + kData), "00000003");
    // The end record starts the 200 ms verification without a command of its own, and counts as
    // the third record.
    EXPECT_EQ(download(kEnd), "00000003");
    EXPECT_EQ(bootloader->recordCount(), 3);
    pass(199);
    EXPECT_EQ(control(0), "00000003");
    pass(1);
    EXPECT_EQ(control(0), "00000007");

    const CommandOutcome boot = run("?BC00000004");
    EXPECT_EQ(boot.payload, "00000007");
    EXPECT_TRUE(boot.install);
    EXPECT_TRUE(bootloader->isActive()) << "installing until the device restarts";
    // The boot request only marks the install in its outcome; finishInstall completes it. It
    // returns true once, then false, and ends the active state.
    EXPECT_TRUE(bootloader->finishInstall());
    EXPECT_FALSE(bootloader->finishInstall());
    EXPECT_FALSE(bootloader->isActive());
    EXPECT_EQ(bootloader->bootCount(), 1);
    EXPECT_EQ(bootloader->image(), kImage) << "the installed image stays readable";
    EXPECT_EQ(control(0), "00000000");
}

TEST_F(BootloaderTest, AClearInTheBackgroundAnswersAtOnceAndFlagsLater)
{
    BootloaderOptions options = quickOptions();
    options.clearInBackground = true;
    build(options);
    control(1);
    pass(100);
    const CommandOutcome clear = run("?BC00000002");
    EXPECT_EQ(clear.payload, "00000001");
    EXPECT_EQ(clear.answerDelayMs, 0);
    pass(3499);
    EXPECT_EQ(control(0), "00000001");
    // 9 is 1 + 8: still activated, and the request refused. The 8 belongs to this answer alone, as
    // the query 1 ms later shows 3.
    EXPECT_EQ(download(kLinear), "00000009") << "no download before the memory is cleared";
    pass(1);
    EXPECT_EQ(control(0), "00000003");
}

TEST_F(BootloaderTest, RequestsOutOfOrderGetTheUnspecifiedError)
{
    struct Step
    {
        std::string payload;
        int thenMs;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> before;
        std::string payload;
        std::string flags;
    };
    const std::string data = "?BS" + codec::ulHex(static_cast<std::uint32_t>(kData.size())) + kData;
    const std::string end = "?BS0000000B" + kEnd;
    // Each answer is the state reached so far plus 8. The boot at 199 of 200 ms gives 1 + 2 + 8 =
    // B, as the verified flag is still missing, and command 3 is refused rather than taken as 1
    // and 2 together.
    const Case cases[] = {
        {"clear without activation", {}, "?BC00000002", "00000008"},
        {"clear while activating", {{"?BC00000001", 99}}, "?BC00000002", "00000008"},
        {"download without a clear", {{"?BC00000001", 100}}, data, "00000009"},
        {"download while clearing", {{"?BC00000001", 100}, {"?BC00000002", 3499}}, data, "00000009"},
        {"boot before verification",
         {{"?BC00000001", 100}, {"?BC00000002", 3500}, {end, 199}},
         "?BC00000004",
         "0000000B"},
        {"boot in the application", {}, "?BC00000004", "00000008"},
        {"unknown command", {{"?BC00000001", 100}}, "?BC00000003", "00000009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(quickOptions());
        for (const Step& step : c.before) {
            run(step.payload);
            pass(step.thenMs);
        }
        const CommandOutcome outcome = run(c.payload);
        EXPECT_EQ(outcome.payload, c.flags);
        EXPECT_FALSE(outcome.install);
        EXPECT_EQ(outcome.answerDelayMs, 0);
    }
}

TEST_F(BootloaderTest, AFaultyRecordSticksUntilTheNextClear)
{
    readyForDownload();
    EXPECT_EQ(download(kLinear), "00000003");
    EXPECT_EQ(download(kBadData), "00000013");
    // Correct records do not help after the fault: they are passed over, which leaves the record
    // count at 1, for kLinear.
    EXPECT_EQ(download(kData + kEnd), "00000013");
    pass(200);
    EXPECT_EQ(control(0), "00000013") << "a faulty file is never verified";
    EXPECT_EQ(control(4), "0000001B");
    EXPECT_EQ(bootloader->recordCount(), 1);

    // The clear takes back the fault flag and empties the image, so the file has to be sent again
    // from its start.
    control(2);
    pass(3500);
    EXPECT_EQ(control(0), "00000003");
    EXPECT_TRUE(bootloader->image().empty());
    EXPECT_EQ(download(kLinear + kData + kEnd), "00000003");
    EXPECT_EQ(bootloader->image(), kImage);
}

TEST_F(BootloaderTest, ARecordAfterTheEndIsAFault)
{
    readyForDownload();
    EXPECT_EQ(download(kData + kEnd), "00000003");
    // The late record comes while the verification runs and stops it: flag 4 is still missing
    // after the full 200 ms.
    EXPECT_EQ(download(kData), "00000013");
    pass(200);
    EXPECT_EQ(control(0), "00000013");
}

TEST_F(BootloaderTest, MalformedRequestsAreRefused)
{
    readyForDownload();
    const std::string tooLong(BootloaderCommands::kMaxDownload + 1, '0');
    // Number fields must have exactly eight hex digits, and a length must match what follows: 6 is
    // announced where :0000 has 5 characters, 3 where the end record has 11.
    const std::string payloads[] = {
        "?BC",
        "?BC0000001",
        "?BC000000010",
        "?BC0000000G",
        "?BS",
        "?BS0000000",
        "?BS00000006:0000",
        "?BS00000003:00000001FF",
        "?BS0000000X",
        "?BS" + codec::ulHex(static_cast<std::uint32_t>(tooLong.size())) + tooLong,
    };
    for (const std::string& payload : payloads) {
        EXPECT_EQ(reply(payload), "+04") << payload;
    }
    EXPECT_EQ(control(0), "00000003") << "a refused download is no faulty record";
    EXPECT_EQ(download(""), "00000003");
}

TEST_F(BootloaderTest, ForcedErrorsShowInEveryAnswerOfTheirStep)
{
    struct Request
    {
        std::string payload;
        BootloaderStep step;
        int thenMs;
    };
    // The step is the one whose error the answer must show. A query has no step of its own: it
    // reports that of the last request, or Verify once the 200 ms after the end record are over.
    const Request walk[] = {
        {"?BC00000001", BootloaderStep::Activate, 100},
        {"?BC00000000", BootloaderStep::Activate, 0},
        {"?BC00000002", BootloaderStep::Clear, 3500},
        {"?BC00000000", BootloaderStep::Clear, 0},
        {"?BS" + codec::ulHex(static_cast<std::uint32_t>(kData.size())) + kData, BootloaderStep::Download, 0},
        {"?BS0000000B" + kEnd, BootloaderStep::Download, 200},
        {"?BC00000000", BootloaderStep::Verify, 0},
        {"?BC00000004", BootloaderStep::Boot, 0},
    };
    const struct
    {
        BootloaderStep step;
        std::uint32_t flag;
    } cases[] = {{BootloaderStep::Activate, 0x20}, {BootloaderStep::Clear, 0x40},
                 {BootloaderStep::Download, 0x10}, {BootloaderStep::Verify, 0x80},
                 {BootloaderStep::Boot, 0x100},    {BootloaderStep::Boot, 0x400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kBootloaderStepNames[static_cast<std::size_t>(c.step)]) + " " +
                     codec::ulHex(c.flag));
        BootloaderOptions options = quickOptions();
        options.errors[c.step] = c.flag;
        build(options);
        bool installs = false;
        for (const Request& request : walk) {
            const CommandOutcome outcome = run(request.payload);
            ASSERT_EQ(outcome.kind, CommandOutcome::Kind::Answer);
            const std::uint32_t flags = static_cast<std::uint32_t>(std::stoul(outcome.payload, nullptr, 16));
            // Checks both ways: 0x20 for Activate must be in the first two answers and in none of
            // the other six.
            EXPECT_EQ((flags & c.flag) != 0, request.step == c.step) << request.payload;
            installs = installs || outcome.install;
            pass(request.thenMs);
        }
        // An error at an earlier step shows in the flags but does not stop the walk, so the boot
        // still installs.
        EXPECT_EQ(installs, c.step != BootloaderStep::Boot) << "an error at the boot installs nothing";
    }

    build(quickOptions());
    // Errors can also be set on a bootloader already built. The answer lacks flag 1 because the
    // activation still takes 100 ms; a mask of 0 takes the error back.
    bootloader->setErrors(BootloaderStep::Activate, 0x200);
    EXPECT_EQ(control(1), "00000200");
    bootloader->setErrors(BootloaderStep::Activate, 0);
    EXPECT_EQ(control(0), "00000000");
}

TEST_F(BootloaderTest, LeavingDropsTheDownload)
{
    readyForDownload();
    download(kLinear + kData);
    ASSERT_EQ(bootloader->image(), kImage);
    bootloader->leave();
    EXPECT_FALSE(bootloader->isActive());
    // Unlike finishInstall, which keeps the image, leaving drops it along with the record count.
    EXPECT_TRUE(bootloader->image().empty());
    EXPECT_EQ(bootloader->recordCount(), 0);
    EXPECT_EQ(control(0), "00000000");
    EXPECT_EQ(control(2), "00000008") << "a new update starts with the activation";
}
