/*
 * Takes a table download page by page, checks it by CRC and runs one of its tables against the
 * parameter store. The working order is pages from 0, analysis, start, then repeated ticks; a page
 * or analysis that is taken ends a running table and needs a fresh verdict. That verdict is
 * computed at once but held back until its time is over, when settle() brings it in. One mutex
 * guards the state, and the private helpers that touch it expect it held.
 */
#include "sim/lookup_table_unit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "common/crc32.h"
#include "sim/device_parameters.h"

namespace soltara::sim {
namespace {

// Records one tick runs at most: a repeat block without a delay in it must not hold the device
// thread for billions of records.
constexpr int kStepsPerTick = 100000;
// How often a ramp or a wait for stability looks at the plant, in real time.
constexpr auto kFollowPeriod = std::chrono::milliseconds(20);

float asFloat(std::uint32_t raw) { return std::bit_cast<float>(raw); }

}  // namespace

LookupTableUnit::LookupTableUnit(const LookupTableOptions& options, ParameterStore& store, VexaTable& vexa,
                                 TimeScale timeScale, std::function<Clock::time_point()> clock)
    : store_(store),
      vexa_(vexa),
      timeScale_(timeScale),
      clock_(std::move(clock)),
      busyPages_(options.busyPages),
      busyAnalyses_(options.busyAnalyses),
      analyzeMs_(options.analyzeMs),
      memory_(kRecords)
{}

char LookupTableUnit::page(std::uint32_t number, std::span<const TableRecord, kRecordsPerPage> records)
{
    std::lock_guard lock(mutex_);
    settle(clock_());
    // The count belongs to one page number, so asking for another page starts it afresh. With
    // busyPages_ at 2, a page is answered busy twice and judged on the third try.
    if (busyPage_ != number) {
        busyPage_ = number;
        busyLeft_ = busyPages_;
    }
    if (busyLeft_ > 0) {
        --busyLeft_;
        return kBusy;
    }
    busyPage_.reset();
    // Page 0 starts over; after it the next page, or the last one again when its answer got lost.
    const bool inOrder = number == 0 || (lastPage_ && (number == *lastPage_ || number == *lastPage_ + 1));
    // Until page 0 has been taken lastPage_ is empty and no other page is in order. Page 256 would
    // follow page 255 but is refused here, which keeps the copy below inside memory_.
    if (!inOrder || number >= kPages) {
        return kPageOutOfOrder;
    }
    if (number == 0) {
        // Old records past the new pages would otherwise stay, and crcMatches() could run on to an
        // end record left from the earlier download.
        std::fill(memory_.begin(), memory_.end(), TableRecord{});
    }
    std::copy(records.begin(), records.end(),
              memory_.begin() + static_cast<std::ptrdiff_t>(number * kRecordsPerPage));
    lastPage_ = number;
    stop(table_status::kNotInitialized);
    // Discards the verdict of an analysis still under way, as it was computed on the memory before
    // this page.
    verdictAt_.reset();
    valid_ = false;
    return kPageTaken;
}

char LookupTableUnit::analyse()
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = clock_();
    settle(now);
    if (!analysisBusyLeft_) {
        analysisBusyLeft_ = busyAnalyses_;
    }
    if (*analysisBusyLeft_ > 0) {
        --*analysisBusyLeft_;
        return kBusy;
    }
    analysisBusyLeft_.reset();
    stop(table_status::kAnalyzing);
    valid_ = false;
    verdict_ = crcMatches() ? table_status::kReady : table_status::kDataNotValid;
    verdictAt_ = after(analyzeMs_, now);
    // With no analysis time the verdict is due already, so it is taken before the answer goes out.
    settle(now);
    return kAnalysing;
}

void LookupTableUnit::setBusy(int pages, int analyses)
{
    std::lock_guard lock(mutex_);
    busyPages_ = pages;
    busyAnalyses_ = analyses;
    busyPage_.reset();
    analysisBusyLeft_.reset();
}

void LookupTableUnit::start(std::int32_t tableId, std::int32_t repetitions)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = clock_();
    settle(now);
    if (!valid_ || status_ == table_status::kExecuting) {
        return;
    }
    std::size_t first = kRecords;
    // The search ends at the end record. The start mark itself is skipped: it does not count in
    // subTables_, so the table's own end is met at level 0. A first of kRecords stands for not
    // found, and valid_ then stays true for another try.
    for (std::size_t i = 0; i < kRecords && memory_[i].code() != table_code::kEof; ++i) {
        const TableRecord& record = memory_[i];
        if (record.code() == table_code::kTableInfo && record.field1() == 0 &&
            static_cast<std::int32_t>(record.word1) == tableId) {
            first = i + 1;
            break;
        }
    }
    if (first == kRecords) {
        status_ = table_status::kTableNotFound;
        return;
    }
    status_ = table_status::kExecuting;
    line_ = first;
    since_ = now;
    begun_ = false;
    repetitions_ = std::max(1, repetitions);
    repeats_.clear();
    subTables_ = 0;
    behind_ = false;
}

void LookupTableUnit::cancel()
{
    std::lock_guard lock(mutex_);
    settle(clock_());
    if (valid_) {
        stop(table_status::kReady);
    }
}

void LookupTableUnit::tick()
{
    for (;;) {
        std::optional<ParameterWrite> write;
        {
            std::lock_guard lock(mutex_);
            const Clock::time_point now = clock_();
            settle(now);
            // advance() hands out one write at most and the lock is released before it is done: a
            // write that starts or cancels a table would deadlock on this non-recursive mutex. The
            // next pass goes on from the state the write left.
            write = advance(now);
        }
        if (!write) {
            return;
        }
        // Unknown ids and values the parameter refuses are passed over, as the device does.
        vexa_.write(write->id, 1, write->raw);
    }
}

// The due time follows from the record the table stands on. A timed wait gives its end, ramps and
// stability waits are polled, and an endless wait gives nothing, as it ends only from outside the
// table.
std::optional<LookupTableUnit::Clock::time_point> LookupTableUnit::nextDue() const
{
    std::lock_guard lock(mutex_);
    if (status_ != table_status::kExecuting) {
        return std::nullopt;
    }
    const Clock::time_point now = clock_();
    if (behind_ || line_ >= kRecords) {
        return now;
    }
    const TableRecord& record = memory_[line_];
    switch (record.code()) {
        case table_code::kWait:
            if (record.field1() == 1) {
                return after(std::max<std::int64_t>(0, static_cast<std::int32_t>(record.word1)), since_);
            }
            return std::nullopt;
        case table_code::kLinRampTime:
        case table_code::kSinRampTo:
        case table_code::kTillTempStable:
            return now + kFollowPeriod;
        default:
            return now;
    }
}

int LookupTableUnit::status() const
{
    std::lock_guard lock(mutex_);
    // The same test as in settle() but without the state change, so a reader sees the verdict on
    // time even when no tick has run.
    const bool decided = verdictAt_ && status_ == table_status::kAnalyzing && clock_() >= *verdictAt_;
    return decided ? verdict_ : status_;
}

std::size_t LookupTableUnit::line() const
{
    std::lock_guard lock(mutex_);
    return line_;
}

int LookupTableUnit::pagesAccepted() const
{
    std::lock_guard lock(mutex_);
    return lastPage_ ? static_cast<int>(*lastPage_) + 1 : 0;
}

std::optional<TableRecord> LookupTableUnit::record(std::size_t index) const
{
    std::lock_guard lock(mutex_);
    if (index >= kRecords) {
        return std::nullopt;
    }
    return memory_[index];
}

void LookupTableUnit::settle(Clock::time_point now)
{
    if (verdictAt_ && status_ == table_status::kAnalyzing && now >= *verdictAt_) {
        status_ = verdict_;
        valid_ = verdict_ == table_status::kReady;
        verdictAt_.reset();
    }
}

// One call can run many records. A record without duration passes since_ on, and a finished wait
// or ramp passes its planned end: at time scale 1, two waits of 100 ms with a tick at 130 ms leave
// the second ending at 200, not 230. Returning without next() keeps the table on its record for
// the following tick.
std::optional<LookupTableUnit::ParameterWrite> LookupTableUnit::advance(Clock::time_point now)
{
    behind_ = false;
    for (int steps = 0; status_ == table_status::kExecuting; ++steps) {
        if (steps == kStepsPerTick) {
            behind_ = true;
            return std::nullopt;
        }
        if (line_ >= kRecords) {
            stop(table_status::kReady);
            break;
        }
        const TableRecord record = memory_[line_];
        const std::uint32_t field1 = record.field1();
        switch (record.code()) {
            case table_code::kTableInfo:
                if (field1 == 0) {
                    // A table start inside the running table opens a nested level its end closes.
                    if (++subTables_ > kMaxSubTables) {
                        stop(table_status::kTooManySubTables);
                        break;
                    }
                } else if (field1 == 1) {
                    if (subTables_ == 0) {
                        stop(table_status::kReady);
                        break;
                    }
                    --subTables_;
                }
                next(since_);
                break;
            case table_code::kRepeatMark:
                if (field1 == 0) {
                    // With 3 repetitions left begins at 2: the end mark jumps back twice and drops
                    // the entry after the third run. An inner block is pushed again in each outer
                    // run, so its body then runs 9 times.
                    repeats_.push_back({line_, repetitions_ - 1});
                    next(since_);
                } else if (field1 == 1 && !repeats_.empty()) {
                    Repeat& repeat = repeats_.back();
                    if (repeat.left > 0) {
                        --repeat.left;
                        // next() below steps past the start mark, so the mark does not push a
                        // second entry.
                        line_ = repeat.start;
                    } else {
                        repeats_.pop_back();
                    }
                    next(since_);
                } else {
                    next(since_);
                }
                break;
            case table_code::kLinRampTime:
            case table_code::kSinRampTo: {
                const bool linear = record.code() == table_code::kLinRampTime;
                if (!begun_) {
                    const bool fromActual = !linear && field1 == 0;
                    // Taken once per ramp: the ramp itself overwrites the target temperature, so
                    // reading it again on each tick would start from a moved value.
                    from_ = value(fromActual ? pid::kObjectTemperature : pid::kTargetTemperature);
                    begun_ = true;
                }
                const double to = asFloat(record.word1);
                const Clock::time_point end = after(linear ? field1 : kSinRampMs, since_);
                // Tested before the fraction is formed, so a linear ramp of 0 ms jumps to its
                // target and never divides by zero.
                if (now >= end) {
                    setValue(pid::kTargetTemperature, to);
                    next(end);
                    break;
                }
                const double fraction = std::chrono::duration<double>(now - since_) / (end - since_);
                // A quarter into a ramp from 20 to 30, linear gives 22.5, while the sine factor (1
                // - cos(pi/4)) / 2 = 0.146 gives about 21.5. The sine form starts and ends flat.
                const double shape = linear ? fraction : (1 - std::cos(std::numbers::pi * fraction)) / 2;
                setValue(pid::kTargetTemperature, from_ + (to - from_) * shape);
                return std::nullopt;
            }
            case table_code::kStatus:
                if (field1 == 0 || field1 == 2) {
                    setValue(pid::kOutputEnable, field1 == 2 ? 1 : 0);
                }
                next(since_);
                break;
            case table_code::kWait: {
                if (field1 == 0) {
                    return std::nullopt;  // until cancelled
                }
                if (field1 != 1) {
                    next(since_);
                    break;
                }
                const Clock::time_point end =
                    after(std::max<std::int64_t>(0, static_cast<std::int32_t>(record.word1)), since_);
                if (now < end) {
                    return std::nullopt;
                }
                next(end);
                break;
            }
            case table_code::kSetFloat:
            case table_code::kSetInt:
                // Step on before handing out the write: it may start or cancel a table, and this
                // record must not run again on the next pass.
                next(since_);
                return ParameterWrite{static_cast<std::uint16_t>(field1 & 0xFFFF), record.word1};
            case table_code::kTillTempStable: {
                const double band = value(pid::kStabilityDeviation);
                if (std::abs(value(pid::kObjectTemperature) - value(pid::kTargetTemperature)) <= band) {
                    next(std::max(since_, now));
                    break;
                }
                const Clock::time_point giveUp = after(kStableTimeoutMs, since_);
                if (now < giveUp) {
                    return std::nullopt;
                }
                next(giveUp);
                break;
            }
            case table_code::kEof:
                stop(table_status::kReady);
                break;
            default:
                next(since_);  // a code this device does not know
                break;
        }
    }
    return std::nullopt;
}

void LookupTableUnit::next(Clock::time_point at)
{
    ++line_;
    since_ = at;
    begun_ = false;
}

// line_ stays, so line() still tells where the table ended. valid_ and verdictAt_ are left to the
// callers, since a finished table may be started again without a new analysis.
void LookupTableUnit::stop(int newStatus)
{
    status_ = newStatus;
    repeats_.clear();
    subTables_ = 0;
    behind_ = false;
}

bool LookupTableUnit::crcMatches() const
{
    // The CRC takes word 0, then word 1 of each record before the end record. A memory without an
    // end record fails.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const TableRecord& record : memory_) {
        if (record.code() == table_code::kEof) {
            return record.word1 == crc;
        }
        crc = CRC32Calc(CRC32Calc(crc, record.word0), record.word1);
    }
    return false;
}

LookupTableUnit::Clock::time_point LookupTableUnit::after(std::int64_t deviceMs, Clock::time_point from) const
{
    return from +
           std::chrono::duration_cast<Clock::duration>(timeScale_.real(std::chrono::milliseconds(deviceMs)));
}

double LookupTableUnit::value(std::uint32_t serviceId) const { return store_.value(serviceKey(serviceId)); }

void LookupTableUnit::setValue(std::uint32_t serviceId, double newValue)
{
    store_.setValue(serviceKey(serviceId), newValue);
}

}  // namespace soltara::sim
