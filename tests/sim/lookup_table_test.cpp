// The lookup table family: download, analysis and execution on a device clock the test moves by hand.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "link/frame_codec.h"
#include "sim/bootloader.h"
#include "sim/command_handler.h"
#include "sim/device_commands.h"
#include "sim/device_parameters.h"
#include "sim/lookup_table_commands.h"
#include "sim/lookup_table_unit.h"

using namespace soltara::sim;
namespace codec = soltara::link;
using std::chrono::milliseconds;
using Table = std::vector<TableRecord>;
using Commands = LookupTableCommands;

namespace {

// Every rig gets this analysis time from build(), so a test passes exactly this long to see the
// verdict.
constexpr int kAnalyzeMs = 300;
// Field 1 of both the table info and the repeat mark records: the same pair opens and closes a
// table or a block.
constexpr std::uint32_t kStart = 0;
constexpr std::uint32_t kEnd = 1;

TableRecord record(std::uint8_t code, std::uint32_t field1 = 0, std::uint32_t field2 = 0)
{
    // The code takes the low 8 bits of the first word and field 1 the 24 above them, so higher
    // bits of field 1 are lost. Code 3 with field 1 = 1000 (0x3E8) gives 0x0003E803.
    return {code | (field1 << 8), field2};
}
TableRecord withFloat(std::uint8_t code, std::uint32_t field1, float field2)
{
    // The second word carries the float's bit pattern, not its rounded value: 50.0 becomes
    // 0x42480000.
    return record(code, field1, std::bit_cast<std::uint32_t>(field2));
}
TableRecord tableStart(std::int32_t id)
{
    return record(table_code::kTableInfo, kStart, static_cast<std::uint32_t>(id));
}
// Field 1 = 1 makes the wait end after the time in field 2; with 0, as in kWaitForever, it has no
// end.
TableRecord waitMs(std::int32_t ms) { return record(table_code::kWait, 1, static_cast<std::uint32_t>(ms)); }
const TableRecord kTableEnd = record(table_code::kTableInfo, kEnd);
const TableRecord kWaitForever = record(table_code::kWait, 0);

/// The table with its end record, sealed with the CRC of the records before it.
Table sealed(Table table)
{
    // The CRC runs on from one word to the next, word0 before word1, so the order of the records
    // counts as well as their content. The end record carries the result and is not covered by it.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const TableRecord& r : table) {
        crc = soltara::CRC32Calc(soltara::CRC32Calc(crc, r.word0), r.word1);
    }
    table.push_back(record(table_code::kEof, 0, crc));
    return table;
}

std::string littleEndianHex(std::uint32_t word)
{
    std::string digits;
    for (int byte = 0; byte < 4; ++byte) {
        // The lowest byte goes first: 0x0003E803 becomes 03E80300.
        digits += codec::ucHex(static_cast<std::uint8_t>(word >> (8 * byte)));
    }
    return digits;
}

std::string pageRequest(std::uint32_t page, const Table& table)
{
    // A request always holds a whole page: 4 characters of command, 8 digits of page number and 32
    // records of 16 digits, 524 characters in all. Places past the end of the table are filled
    // with zero records, so a short table still makes a full page.
    std::string payload = "?LT1" + codec::ulHex(page);
    for (std::size_t i = page * LookupTableUnit::kRecordsPerPage;
         i < (page + 1) * LookupTableUnit::kRecordsPerPage; ++i) {
        const TableRecord r = i < table.size() ? table[i] : TableRecord{};
        payload += littleEndianHex(r.word0) + littleEndianHex(r.word1);
    }
    return payload;
}

// A device's families around a lookup table on the test's clock.
struct Rig
{
    Rig(const LookupTableOptions& options, std::function<LookupTableUnit::Clock::time_point()> clock)
        : store(deviceParameterDefinitions(DeviceIdentity{})),
          plant(store),
          vexa(store),
          table(options, store, vexa, TimeScale(), std::move(clock)),
          handler(deviceCommandFamilies(
              FamilyContext{store, plant, vexa, "6240-RGB SW G01     ", bootloader, table, recorder}))
    {}

    // Members are built in the order they are declared, whatever the initializer list says. The
    // store comes first because the others take it, and the handler last because its context names
    // all of them; moving one up would hand out an object that is not built yet.
    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    Bootloader bootloader{BootloaderOptions{}};
    LookupTableUnit table;
    Recorder recorder{RecorderOptions{}, store};
    CommandHandler handler;
};

class LookupTableTest : public ::testing::Test
{
protected:
    LookupTableTest() { build({}); }

    // Replaces the whole rig, so parameters, downloaded pages and busy counts start afresh, while
    // the test's clock keeps its time. The clock function reads `now` through the fixture at each
    // call, which is how pass() reaches the unit.
    void build(LookupTableOptions options)
    {
        options.analyzeMs = kAnalyzeMs;
        rig = std::make_unique<Rig>(options, [this] { return now; });
    }

    /// The answer's payload, "+" and the error code of a refusal, "ack" for an acknowledgement.
    std::string reply(const std::string& payload)
    {
        // Requests take the same way through the command families as on the device, so a test sees
        // the answer and not only the unit's state.
        const CommandOutcome outcome = rig->handler.handle(payload, DeviceStatus::Ready);
        if (outcome.kind == CommandOutcome::Kind::Acknowledge) {
            return "ack";
        }
        return outcome.kind == CommandOutcome::Kind::Error ? "+" + codec::ucHex(outcome.errorCode)
                                                           : outcome.payload;
    }
    std::string page(std::uint32_t number, const Table& table) { return reply(pageRequest(number, table)); }
    std::string analyse() { return reply("?LT2"); }
    std::string write(std::uint16_t id, std::int32_t value)
    {
        // A negative value goes out as its 32-bit two's complement, -1 as 0xFFFFFFFF.
        return reply("VS" + codec::uiHex(id) + "01" + codec::ulHex(static_cast<std::uint32_t>(value)));
    }
    std::uint32_t read(std::uint16_t id)
    {
        const std::string answer = reply("?VR" + codec::uiHex(id) + "01");
        // The length is checked before the conversion because stoul would take a refusal such as
        // "+04" for the number 4.
        EXPECT_EQ(answer.size(), 8u) << answer;
        return static_cast<std::uint32_t>(std::stoul(answer, nullptr, 16));
    }
    int status() { return static_cast<int>(read(Commands::kStatus)); }
    // The index of the current record counted from the start of the table memory, not from the
    // start of the running table.
    std::uint32_t line() { return read(Commands::kLine); }
    double target() { return rig->store.value(serviceKey(pid::kTargetTemperature)); }

    /// Device time passes and the device thread catches up with it.
    void pass(int ms)
    {
        // The unit gets one tick, however long the step is. Two calls of 500 ms therefore differ
        // from one of 1000 ms in what the unit sees on the way, though both must end at the same
        // record.
        now += milliseconds(ms);
        rig->table.tick();
    }

    /// Downloaded and analysed valid.
    void load(const Table& table)
    {
        // Rounds up to whole pages: 32 records need one page, 33 need two. A failing ASSERT below
        // leaves only this helper, and the calling test goes on, so the first failure reported is
        // the one to look at.
        const auto pages = static_cast<std::uint32_t>((table.size() + 31) / 32);
        for (std::uint32_t n = 0; n < pages; ++n) {
            ASSERT_EQ(page(n, table), "2") << "page " << n;
        }
        ASSERT_EQ(analyse(), "0");
        pass(kAnalyzeMs);
        ASSERT_EQ(status(), table_status::kReady);
    }

    /// Starts table `id` through the VexaCom values, as the program does.
    void start(std::int32_t id, std::int32_t repetitions = 1)
    {
        // The id and the repetitions are written before the start value, which acts on them. The
        // device acknowledges the start even when no table can run; the outcome shows in the
        // status. The closing tick runs the records that take no time.
        ASSERT_EQ(write(Commands::kTableId, id), "ack");
        ASSERT_EQ(write(Commands::kRepetitions, repetitions), "ack");
        ASSERT_EQ(write(Commands::kStart, 1), "ack");
        rig->table.tick();
    }

    // Declared before the rig, so that it exists when the first rig is built and outlives the last
    // one, whose clock reads it. The hour's offset puts a default time point in the past.
    LookupTableUnit::Clock::time_point now = LookupTableUnit::Clock::time_point{} + std::chrono::hours(1);
    std::unique_ptr<Rig> rig;
};

}  // namespace

TEST_F(LookupTableTest, TakesPagesInOrderAndResentOnes)
{
    Table table;  // two pages' worth, each record different
    // 40 records fill page 0 and 8 places of page 1. Counting from 1 keeps each of them different
    // from its neighbours and from the zero padding.
    for (std::uint32_t i = 0; i < 40; ++i) {
        table.push_back(record(table_code::kWait, 1, i + 1));
    }

    // A page is answered with "2" when taken, "3" when it does not fit the order and "1" when the
    // device is busy.
    EXPECT_EQ(page(1, table), "3") << "no table started yet";
    EXPECT_EQ(page(0, table), "2");
    EXPECT_EQ(page(2, table), "3") << "page 1 skipped";
    EXPECT_EQ(page(0, table), "2") << "its answer got lost";
    EXPECT_EQ(page(1, table), "2");
    EXPECT_EQ(page(1, table), "2") << "its answer got lost";
    // Pages sent again are not counted twice.
    EXPECT_EQ(rig->table.pagesAccepted(), 2);
    EXPECT_EQ(rig->table.record(0), table[0]);
    EXPECT_EQ(rig->table.record(39), table[39]);
    EXPECT_EQ(rig->table.record(40), TableRecord{});
    // Inside the memory an unused place reads as a zero record; past its end there is no record at
    // all.
    EXPECT_EQ(rig->table.record(LookupTableUnit::kRecords), std::nullopt);

    // A new table starts with page 0 and drops what the old one left behind.
    EXPECT_EQ(page(0, Table{table[5]}), "2");
    EXPECT_EQ(rig->table.record(0), table[5]);
    EXPECT_EQ(rig->table.record(1), TableRecord{});
    EXPECT_EQ(rig->table.record(39), TableRecord{}) << "page 1 of the old table";
    EXPECT_EQ(rig->table.pagesAccepted(), 1);
    EXPECT_EQ(status(), table_status::kNotInitialized);

    Table full(LookupTableUnit::kRecords, record(table_code::kStatus, 2));
    EXPECT_EQ(page(LookupTableUnit::kPages, full), "3") << "beyond the table memory";
}

TEST_F(LookupTableTest, ReadsEachWordLeastSignificantByteFirst)
{
    // LIN_RAMP_TIME over 1000 ms (0x3E8) to 50.0 (0x42480000), written out by hand.
    const std::string first =
        "03E80300"
        "00004842";
    // The remaining 31 records of the page are zeros, 16 digits each. In the first word, 03 is the
    // code and the other three bytes are 0x0003E8.
    EXPECT_EQ(reply("?LT100000000" + first + std::string(31 * 16, '0')), "2");
    EXPECT_EQ(rig->table.record(0), (TableRecord{0x0003E803, 0x42480000}));
}

TEST_F(LookupTableTest, RefusesMalformedRequests)
{
    // The good page that the broken ones below are cut from. Its first 12 characters are the
    // command and the page number, so substr(12) starts at the first record and position 100 lies
    // within the record data.
    const std::string page0 = pageRequest(0, {});
    const std::string malformed[] = {"?LT",
                                     "?LT3",
                                     "?LT2X",
                                     "?LT20",
                                     page0.substr(0, page0.size() - 1),
                                     page0 + "0",
                                     "?LT1" + std::string("0000000G") + page0.substr(12),
                                     page0.substr(0, 100) + "X" + page0.substr(101)};
    for (const std::string& payload : malformed) {
        // A malformed request is refused with an error code, unlike a well-formed page out of
        // order, which gets the normal answer "3".
        EXPECT_EQ(reply(payload), "+04") << payload;
    }
    EXPECT_EQ(rig->table.pagesAccepted(), 0);
}

TEST_F(LookupTableTest, AnswersBusyAsOftenAsSet)
{
    LookupTableOptions options;
    // Each page that is to be taken is first answered busy twice, then the count starts again: 1,
    // 1, 2, and 1 for the resend. Analyses count on their own: 1, 0, and 1 again.
    options.busyPages = 2;
    options.busyAnalyses = 1;
    build(options);
    const Table table = sealed({tableStart(1)});

    EXPECT_EQ(page(0, table), "1");
    EXPECT_EQ(page(0, table), "1");
    EXPECT_EQ(page(0, table), "2");
    EXPECT_EQ(page(0, table), "1") << "a resend is a page like any other";
    EXPECT_EQ(analyse(), "1");
    EXPECT_EQ(analyse(), "0");
    EXPECT_EQ(status(), table_status::kAnalyzing);
    EXPECT_EQ(analyse(), "1") << "the count starts over for the next request";

    // Takes effect in the middle of a count: both requests had just been answered busy, and the
    // next ones go through at once.
    rig->table.setBusy(0, 0);
    EXPECT_EQ(page(0, table), "2");
    EXPECT_EQ(analyse(), "0");
}

TEST_F(LookupTableTest, AnalysisChecksTheCrcOfTheRecordsBeforeTheEnd)
{
    const Table good = sealed({tableStart(3), waitMs(10), kTableEnd});
    Table badCrc = good;
    // Flips a single bit of the stored CRC and leaves the records as they were.
    badCrc.back().word1 ^= 1;
    Table changedRecord = good;
    // The reverse case: the CRC stays and a wait of 10 ms becomes 11 ms.
    changedRecord[1].word1 = 11;
    Table trailing = good;
    trailing.push_back(record(table_code::kStatus, 2));
    const struct
    {
        const char* name;
        Table table;
        int verdict;
    } cases[] = {
        {"sealed", good, table_status::kReady},
        {"the start record alone, sealed by hand",
         {TableRecord{}, record(table_code::kEof, 0, 0x6904BB59)},
         table_status::kReady},
        {"records after the end record are not part of it", trailing, table_status::kReady},
        {"wrong CRC", badCrc, table_status::kDataNotValid},
        {"a record changed after sealing", changedRecord, table_status::kDataNotValid},
        {"no end record", {tableStart(3), kTableEnd}, table_status::kDataNotValid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 0 drops the last table and its verdict, so one rig serves every case.
        ASSERT_EQ(page(0, c.table), "2");
        EXPECT_EQ(status(), table_status::kNotInitialized);
        // The answer "0" says only that the analysis has started. Even a table without an end
        // record gets it, and the verdict follows in the status.
        ASSERT_EQ(analyse(), "0");
        EXPECT_EQ(status(), table_status::kAnalyzing);
        // 299 ms is still too early and the 300th brings the verdict, which fixes the limit to the
        // millisecond.
        pass(kAnalyzeMs - 1);
        EXPECT_EQ(status(), table_status::kAnalyzing);
        pass(1);
        EXPECT_EQ(status(), c.verdict);
    }
}

TEST_F(LookupTableTest, StepsThroughRampWaitAndRepeatBlock)
{
    // The table asked for is the second one, so the unit has to search past table 9. Record 8
    // names a value that does not exist, and the run must carry on after it.
    const Table table = sealed({tableStart(9),                                     // 0 another table first
                                kTableEnd,                                         // 1
                                tableStart(7),                                     // 2
                                record(table_code::kStatus, 2),                    // 3 output on
                                withFloat(table_code::kLinRampTime, 1000, 35.0f),  // 4
                                record(table_code::kRepeatMark, kStart),           // 5
                                waitMs(100),                                       // 6
                                withFloat(table_code::kSetFloat, 1001, 2.5f),      // 7 generic float
                                record(table_code::kSetInt, 9999, 1),              // 8 no such value
                                record(table_code::kRepeatMark, kEnd),             // 9
                                waitMs(50),                                        // 10
                                kTableEnd});
    // Ramp 1000 ms, the block's wait 100 ms per run, the last wait 50 ms.
    const struct
    {
        // The repetitions give the total number of runs, not the extra ones, and 0 still runs the
        // block once.
        std::int32_t repetitions;
        int runs;
    } cases[] = {{1, 1}, {3, 3}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repetitions);
        build({});
        // The ramp starts from the present target, so this fixes its half-way point: 25 to 35
        // gives 30 after 500 ms.
        rig->store.setValue(serviceKey(pid::kTargetTemperature), 25);
        load(table);
        start(7, c.repetitions);
        EXPECT_EQ(status(), table_status::kExecuting);
        // The table start and the output record take no time, so the start itself already reaches
        // the ramp at record 4.
        EXPECT_EQ(line(), 4u) << "on the ramp";
        EXPECT_EQ(rig->store.value(serviceKey(pid::kOutputEnable)), 1);
        pass(500);
        EXPECT_NEAR(target(), 30.0, 1e-6) << "half-way up the ramp";
        pass(500);
        // The end value is compared exactly, as the ramp must finish on the value in the record
        // and not on an interpolated one.
        EXPECT_EQ(target(), 35.0);
        // Each run waits 100 ms at record 6. After the last one, records 7 to 9 take no time and
        // the line is 10; after the others it is back at 6.
        for (int run = 0; run < c.runs; ++run) {
            EXPECT_EQ(line(), 6u) << "run " << run;
            pass(99);
            EXPECT_EQ(line(), 6u) << "run " << run;
            pass(1);
        }
        EXPECT_EQ(line(), 10u);
        EXPECT_EQ(rig->vexa.read(1001, 1), std::bit_cast<std::uint32_t>(2.5f));
        pass(49);
        EXPECT_EQ(status(), table_status::kExecuting);
        pass(1);
        EXPECT_EQ(status(), table_status::kReady);
        EXPECT_EQ(line(), 11u) << "stopped at its end record";
        EXPECT_EQ(rig->table.nextDue(), std::nullopt);
    }
}

TEST_F(LookupTableTest, TimeThatPassedWithoutATickIsMadeUp)
{
    load(sealed({tableStart(1), waitMs(100), withFloat(table_code::kLinRampTime, 200, 40.0f), waitMs(100),
                 kTableEnd}));
    start(1);
    // A record starts when the one before it was due, not when the tick came: 100 + 200 = 300 ms
    // are used up, and the other 50 count towards the second wait. Were that time lost, the table
    // would end 50 ms late.
    pass(350);  // one late tick: the first wait and the ramp are over, 50 ms into the second wait
    EXPECT_EQ(line(), 3u);
    EXPECT_EQ(target(), 40.0);
    pass(49);
    EXPECT_EQ(status(), table_status::kExecuting);
    pass(1);
    EXPECT_EQ(status(), table_status::kReady);
}

TEST_F(LookupTableTest, CancelStopsATableThatWaitsForever)
{
    load(sealed({tableStart(2), kWaitForever, kTableEnd}));
    start(2);
    pass(100000);
    EXPECT_EQ(status(), table_status::kExecuting);
    EXPECT_EQ(line(), 1u);
    // No due time does not mean that the table has stopped; the status tells the two apart.
    EXPECT_EQ(rig->table.nextDue(), std::nullopt) << "nothing to wake up for";
    EXPECT_EQ(write(Commands::kCancel, 1), "ack");
    // The cancel takes effect with the write itself, before any tick.
    EXPECT_EQ(status(), table_status::kReady);
    pass(1000);
    EXPECT_EQ(status(), table_status::kReady);

    // Cancelling keeps the table and its verdict, so no new download or analysis is needed.
    start(2);
    EXPECT_EQ(status(), table_status::kExecuting) << "it runs again";
}

TEST_F(LookupTableTest, StartsOnlyAValidTableWithTheIdAsked)
{
    const Table table = sealed({tableStart(7), kWaitForever, kTableEnd});
    start(7);
    EXPECT_EQ(status(), table_status::kNotInitialized) << "nothing downloaded";
    ASSERT_EQ(page(0, table), "2");
    start(7);
    EXPECT_EQ(status(), table_status::kNotInitialized) << "not analysed";

    load(table);
    start(8);
    EXPECT_EQ(status(), table_status::kTableNotFound);
    // The id asked for stays readable although no such table was found.
    EXPECT_EQ(read(Commands::kTableId), 8u);
    start(7);
    EXPECT_EQ(status(), table_status::kExecuting);
    // A start during a run neither replaces the running table nor turns the status into an error.
    start(8);
    EXPECT_EQ(status(), table_status::kExecuting) << "one table at a time";

    // A new download stops it.
    ASSERT_EQ(page(0, table), "2");
    EXPECT_EQ(status(), table_status::kNotInitialized);
    EXPECT_EQ(rig->table.nextDue(), std::nullopt);
}

TEST_F(LookupTableTest, SineRampFollowsAHalfCosineFromNominalOrActual)
{
    // The steps below are two quarters and a half, which add up to the whole ramp only while this
    // is a multiple of 4.
    const auto period = LookupTableUnit::kSinRampMs;
    const struct
    {
        std::uint32_t from;
        double start;  ///< 25 nominal, 20 actual
    } cases[] = {{1, 25.0}, {0, 20.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        build({});
        // Target and object differ, so the two starting points cannot be mistaken for each other:
        // field 1 = 1 starts at the target of 25, and 0 at the object's 20.
        rig->store.setValue(serviceKey(pid::kTargetTemperature), 25);
        rig->store.setValue(serviceKey(pid::kObjectTemperature), 20);
        load(sealed({tableStart(1), withFloat(table_code::kSinRampTo, c.from, 45.0f), kWaitForever}));
        start(1);
        EXPECT_NEAR(target(), c.start, 1e-6);
        pass(period / 4);
        // After a quarter of the time the half cosine has covered (1 - cos 45°) / 2, about 14.6 %
        // of the way: 27.93 from 25 and 23.66 from 20. A linear ramp would be at 30 and 26.25.
        EXPECT_NEAR(target(), c.start + (45.0 - c.start) * (1 - std::cos(std::numbers::pi / 4)) / 2, 1e-6);
        pass(period / 4);
        EXPECT_NEAR(target(), (c.start + 45.0) / 2, 1e-6);
        pass(period / 2 - 1);
        EXPECT_EQ(line(), 1u);
        pass(1);
        EXPECT_EQ(target(), 45.0);
        EXPECT_EQ(line(), 2u);
    }
}

TEST_F(LookupTableTest, TillStableWaitsForTheObjectOrGivesUp)
{
    // A ramp of 0 ms sets the target to 40 at once, so the start already reaches the stability
    // wait at record 2.
    const Table table = sealed({tableStart(1), withFloat(table_code::kLinRampTime, 0, 40.0f),
                                record(table_code::kTillTempStable), kWaitForever});
    load(table);
    rig->store.setValue(serviceKey(pid::kStabilityDeviation), 0.5);
    rig->store.setValue(serviceKey(pid::kObjectTemperature), 30);
    start(1);
    pass(1000);
    EXPECT_EQ(line(), 2u);
    // 39.6 is 0.4 away from the target and so inside the band of 0.5. Only the test moves the
    // object temperature here.
    rig->store.setValue(serviceKey(pid::kObjectTemperature), 39.6);
    pass(20);
    EXPECT_EQ(line(), 3u) << "within the stability band";

    // The table now waits forever at record 3, and a second start would be ignored without this
    // cancel.
    write(Commands::kCancel, 1);
    // Back outside the band, so that only the timeout can end the wait.
    rig->store.setValue(serviceKey(pid::kObjectTemperature), 30);
    start(1);
    pass(LookupTableUnit::kStableTimeoutMs - 1);
    EXPECT_EQ(line(), 2u);
    pass(1);
    EXPECT_EQ(line(), 3u) << "a plant that never settles does not hang the table";
}

TEST_F(LookupTableTest, StatusRecordsSwitchTheOutput)
{
    load(sealed({tableStart(1), record(table_code::kStatus, 2), waitMs(10), record(table_code::kStatus, 0),
                 kWaitForever}));
    start(1);
    EXPECT_EQ(rig->store.value(serviceKey(pid::kOutputEnable)), 1);
    // The record writes the parameter, and the plant must follow it without a further step.
    EXPECT_TRUE(rig->plant.outputEnabled());
    pass(10);
    EXPECT_EQ(rig->store.value(serviceKey(pid::kOutputEnable)), 0);
}

TEST_F(LookupTableTest, NestedTableStartsNestUpToTheLimit)
{
    // The inner end at record 2 closes table 2 only, and the run goes on to the wait at record 3.
    Table nested{tableStart(1), tableStart(2), kTableEnd, waitMs(10), kTableEnd};
    load(sealed(nested));
    start(1);
    EXPECT_EQ(line(), 3u) << "the inner end does not end the table";
    pass(10);
    EXPECT_EQ(status(), table_status::kReady);

    Table deep{tableStart(1)};
    // Runs one time more than the limit, so the last start goes one level too deep.
    for (int i = 0; i <= LookupTableUnit::kMaxSubTables; ++i) {
        deep.push_back(tableStart(2 + i));
    }
    // Without the limit the run would rest here and the status would be executing. load() expects
    // this table to be ready, so the depth is found out during the run and not by the analysis.
    deep.push_back(kWaitForever);
    load(sealed(deep));
    start(1);
    EXPECT_EQ(status(), table_status::kTooManySubTables);
}

TEST_F(LookupTableTest, ARepeatBlockWithoutDelayDoesNotHoldTheDeviceThread)
{
    load(sealed({tableStart(1), record(table_code::kRepeatMark, kStart), record(table_code::kStatus, 2),
                 record(table_code::kRepeatMark, kEnd), kWaitForever}));
    start(1, 1000000);  // 3 million records
    EXPECT_EQ(status(), table_status::kExecuting);
    ASSERT_TRUE(rig->table.nextDue().has_value());
    // A tick that stops early must say that it is due now, or the device thread would sleep with
    // work left.
    EXPECT_LE(*rig->table.nextDue(), now) << "more to do at once";
    // Time stands still here, so progress comes from the ticks alone. With the one in start()
    // there are at most 41 for the 3 million records, which asks for some 73,000 records per tick;
    // a smaller share per tick would fail the check below.
    for (int i = 0; i < 40 && line() != 4u; ++i) {
        rig->table.tick();
    }
    EXPECT_EQ(line(), 4u);
}
