#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "sim/lookup_table_options.h"
#include "sim/parameter_store.h"
#include "sim/time_scale.h"
#include "sim/vexa_table.h"

namespace soltara::sim {

/// What the table status parameter (VexaCom 52002) reads.
namespace table_status {
constexpr int kNotInitialized = 0;
constexpr int kDataNotValid = 1;
constexpr int kAnalyzing = 2;
constexpr int kReady = 3;
constexpr int kExecuting = 4;
constexpr int kTooManySubTables = 5;
constexpr int kTableNotFound = 6;
}  // namespace table_status

/// Instruction codes, in bits 0-7 of a record's first word.
namespace table_code {
constexpr std::uint8_t kTableInfo = 0;    ///< Field 1: 0 start, 1 end; Field 2: the table id
constexpr std::uint8_t kSinRampTo = 1;    ///< Field 1: 0 from the actual, 1 from the nominal temperature
constexpr std::uint8_t kRepeatMark = 2;   ///< Field 1: 0 start, 1 end
constexpr std::uint8_t kLinRampTime = 3;  ///< Field 1: ramp time in ms; Field 2: float target
constexpr std::uint8_t kStatus = 4;       ///< Field 1: 0 output off, 2 output on
constexpr std::uint8_t kWait = 5;         ///< Field 1: 0 forever, 1 Field 2 ms
constexpr std::uint8_t kSetFloat = 6;     ///< Field 1: VexaCom id; Field 2: the value
constexpr std::uint8_t kSetInt = 7;
constexpr std::uint8_t kTillTempStable = 8;
constexpr std::uint8_t kEof = 0xFE;  ///< Field 2: CRC of the records before it
}  // namespace table_code

/// One record of the table: word 0 holds the code and Field 1 (bits 8-31), word 1 Field 2.
struct TableRecord
{
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;

    std::uint8_t code() const { return static_cast<std::uint8_t>(word0 & 0xFF); }
    std::uint32_t field1() const { return word0 >> 8; }
    bool operator==(const TableRecord&) const = default;
};

/// The device's lookup table: its memory, filled page by page, the analysis that checks its CRC,
/// and the execution of one of its tables against the plant's target temperature and output
/// enable. Delays are device time, shortened by the time scale. Thread-safe.
class LookupTableUnit
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kRecords = 8192;
    static constexpr std::size_t kRecordsPerPage = 32;
    static constexpr std::uint32_t kPages = kRecords / kRecordsPerPage;
    /// A sine ramp's time: the record gives only the target.
    static constexpr int kSinRampMs = 5000;
    /// "Till stable" gives up after this and goes on, so that a plant that never settles cannot
    /// hang a table.
    static constexpr int kStableTimeoutMs = 60000;
    /// Table starts inside a running table nest this deep; one more is status 5.
    static constexpr int kMaxSubTables = 4;

    /// The single digits pages and analysis requests are answered with.
    static constexpr char kPageTaken = '2';
    static constexpr char kBusy = '1';
    static constexpr char kPageOutOfOrder = '3';
    static constexpr char kAnalysing = '0';

    LookupTableUnit(const LookupTableOptions& options, ParameterStore& store, VexaTable& vexa,
                    TimeScale timeScale = TimeScale(), std::function<Clock::time_point()> clock = Clock::now);

    /// Page `number` of the download; page 0 starts a new table.
    char page(std::uint32_t number, std::span<const TableRecord, kRecordsPerPage> records);
    /// Checks the table's CRC; the verdict is in the status once the analysis time is over.
    char analyse();
    void setBusy(int pages, int analyses);

    /// Runs the table with `tableId`, the repeat blocks `repetitions` times each; ignored unless
    /// the table was analysed valid and none is running.
    void start(std::int32_t tableId, std::int32_t repetitions);
    void cancel();
    /// Carries the running table forward to now. The device thread calls it at least as often as
    /// nextDue() asks.
    void tick();
    /// When tick() has something to do next; nothing while no table runs.
    std::optional<Clock::time_point> nextDue() const;

    int status() const;
    /// The index of the record being executed (the last one once the table stopped).
    std::size_t line() const;
    /// Pages taken since the last page 0.
    int pagesAccepted() const;
    std::optional<TableRecord> record(std::size_t index) const;

private:
    struct Repeat
    {
        std::size_t start = 0;  ///< the start mark
        std::int32_t left = 0;  ///< runs still to come after the current one
    };
    /// A VexaCom write a record asks for, done outside the lock: the write may start or cancel.
    struct ParameterWrite
    {
        std::uint16_t id = 0;
        std::uint32_t raw = 0;
    };

    /// Takes the analysis' verdict once it is due; caller holds the mutex.
    void settle(Clock::time_point now);
    /// Runs records up to `now` until one asks for a parameter write or has to wait.
    std::optional<ParameterWrite> advance(Clock::time_point now);
    void next(Clock::time_point at);
    void stop(int newStatus);
    bool crcMatches() const;
    Clock::time_point after(std::int64_t deviceMs, Clock::time_point from) const;
    double value(std::uint32_t serviceId) const;
    void setValue(std::uint32_t serviceId, double value);

    mutable std::mutex mutex_;
    ParameterStore& store_;
    VexaTable& vexa_;
    const TimeScale timeScale_;
    const std::function<Clock::time_point()> clock_;
    int busyPages_;
    int busyAnalyses_;
    const int analyzeMs_;

    std::vector<TableRecord> memory_;
    int status_ = table_status::kNotInitialized;
    std::optional<std::uint32_t> lastPage_;
    std::optional<std::uint32_t> busyPage_;  ///< the page the busy answers are counted for
    int busyLeft_ = 0;
    std::optional<int> analysisBusyLeft_;
    std::optional<Clock::time_point> verdictAt_;
    int verdict_ = table_status::kDataNotValid;
    bool valid_ = false;

    // execution
    std::size_t line_ = 0;
    Clock::time_point since_;  ///< when the current record began
    bool begun_ = false;       ///< the current ramp took its starting value
    double from_ = 0;
    std::int32_t repetitions_ = 1;
    std::vector<Repeat> repeats_;
    int subTables_ = 0;
    bool behind_ = false;  ///< stopped for the step limit, not for time: go on at once
};

}  // namespace soltara::sim
