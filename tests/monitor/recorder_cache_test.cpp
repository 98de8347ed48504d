/*
 * Checks a ring of sample points that six channels fill independently and that a time base stamps
 * afterwards. Samples meet in one slot by their 16-bit index; the first points are dated back from
 * now, and later ones get their stamps once at least ten are waiting. DSO_FindNewestFullySetPos
 * then has to run before the point count and the newest data are current, as only complete and
 * stamped points count. The tests go through this sequence with index wraps, lagging channels,
 * full laps of the ring, clock jumps and clears.
 */
#include "monitor/recorder_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using soltara::monitor::RecorderCache;
using soltara::monitor::sDSO_CachePoint;
using soltara::monitor::TimeBaseNow;

namespace {

constexpr std::int64_t kStart = 1'800'000'000'000;  // ms since the epoch

/// Adds `count` samples on all six channels from index `first` on.
void addPoints(RecorderCache& cache, std::uint16_t first, int count, int channels = 6)
{
    for (int i = 0; i < count; ++i) {
        for (int channel = 1; channel <= channels; ++channel) {
            const auto id = static_cast<std::uint16_t>(first + i);
            cache.DSO_AddDataPointToCache(channel, id, static_cast<float>(id * 10 + channel));
        }
    }
}

// Fetches up to the requested number of points, oldest first. The buffer has room for the whole
// ring and is then cut to the count returned. It holds pointers, so the cache must stay alive and
// unchanged while they are used.
std::vector<const sDSO_CachePoint*> newest(const RecorderCache& cache, int requested)
{
    std::vector<const sDSO_CachePoint*> points(RecorderCache::kSlots);
    points.resize(static_cast<std::size_t>(cache.DSO_GetNewestData(points, requested)));
    return points;
}

TEST(RecorderCache, BackDatesTheFirstPointsAndStampsOnlyBatchesOfTen)
{
    auto cache = std::make_unique<RecorderCache>();
    addPoints(*cache, 100, 5);
    cache->DSO_FillFirstDateTime({kStart, 0}, 0.1);
    for (int i = 0; i < 5; ++i) {
        // The step is given in seconds and the stamps are in milliseconds: with 0.1 s, slot 0 lies
        // 400 ms before now and slot 4 exactly at now.
        EXPECT_EQ(cache->point(i).dateTime, kStart - (4 - i) * 100) << "the newest carries now";
    }
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 5);

    addPoints(*cache, 105, 9);
    EXPECT_FALSE(cache->DSO_AssignDateTimeToCache({kStart + 900, 900}, 0.1)) << "nine new points wait";
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 5) << "unstamped points are not counted";

    addPoints(*cache, 114, 1);
    // Ten points took 1.1 s instead of 1.0 s: the step moves a hundredth of the error per sample.
    const auto rate = cache->DSO_AssignDateTimeToCache({kStart + 1100, 1100}, 0.1);
    ASSERT_TRUE(rate);
    // The batch took 0.1 s too long, which is 0.01 s per sample; a hundredth of that is 0.0001 s,
    // so the step becomes 0.1001 s. One late batch therefore hardly moves the rate.
    const double step = 0.1 + (1.1 - 1.0) / 10 * 0.01;
    EXPECT_DOUBLE_EQ(cache->timeStep, step);
    EXPECT_DOUBLE_EQ(*rate, 1 / step);
    EXPECT_EQ(cache->point(5).dateTime, kStart + std::llround(step * 1000));
    // New stamps continue from the last one in steps of the time base and do not jump to now: the
    // tenth point lands at +1001 ms although the clock says +1100 ms.
    EXPECT_EQ(cache->point(14).dateTime, kStart + std::llround(10 * step * 1000));
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 15);
}

TEST(RecorderCache, SampleIndicesWrapWithoutABreakAndChannelsMeetByIndex)
{
    auto cache = std::make_unique<RecorderCache>();
    // Channels answer in any order; index 65535 and the following 0 are consecutive points.
    cache->DSO_AddDataPointToCache(3, 65535, 3.0f);
    cache->DSO_AddDataPointToCache(3, 0, 30.0f);
    for (int channel : {1, 2, 4, 5, 6}) {
        cache->DSO_AddDataPointToCache(channel, 0, static_cast<float>(channel * 10));
        // These channels deliver index 0 before 65535. Both indices already have slots from
        // channel 3, so the values must find them there instead of opening new ones, and writePos
        // stays at 2.
        cache->DSO_AddDataPointToCache(channel, 65535, static_cast<float>(channel));
    }
    EXPECT_EQ(cache->writePos, 2);
    EXPECT_EQ(cache->point(0).id, 65535);
    EXPECT_EQ(cache->point(1).id, 0);
    for (std::size_t channel = 0; channel < 6; ++channel) {
        EXPECT_EQ(cache->point(0).data[channel], static_cast<float>(channel + 1));
        EXPECT_EQ(cache->point(1).data[channel], static_cast<float>((channel + 1) * 10));
    }
}

TEST(RecorderCache, ALaggingChannelHoldsTheNewestPointBack)
{
    auto cache = std::make_unique<RecorderCache>();
    addPoints(*cache, 0, 20, 3);
    for (int channel = 5; channel <= 6; ++channel) {
        for (std::uint16_t id = 0; id < 20; ++id) {
            cache->DSO_AddDataPointToCache(channel, id, 1.0f);
        }
    }
    // Twenty points exist, but only the first twelve have all six values.
    for (std::uint16_t id = 0; id < 12; ++id) {
        cache->DSO_AddDataPointToCache(4, id, 1.0f);  // instance 4 is behind
    }
    cache->DSO_FillFirstDateTime({kStart, 0}, 0.01);
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 12);
    // One past the newest complete point, which is in slot 11; it is a position to stop at and not
    // the point itself.
    EXPECT_EQ(cache->newestPos, 12);
    const auto points = newest(*cache, 100);
    ASSERT_EQ(points.size(), 12u);
    EXPECT_EQ(points.front()->id, 0);
    EXPECT_EQ(points.back()->id, 11);
}

TEST(RecorderCache, TheRingWrapsAndCountsUpToTheNewestFullySetPoint)
{
    auto cache = std::make_unique<RecorderCache>();
    // With 11000 slots, 11005 points lap the ring by five: slots 0 to 4 hold the newest five and
    // slot 5 the oldest one left. The index passes 65535 on the way and ends at 5468.
    addPoints(*cache, 60000, 11005);  // across the index wrap as well
    EXPECT_TRUE(cache->isWrapped);
    EXPECT_EQ(cache->writePos, 5);
    cache->DSO_FillFirstDateTime({kStart, 0}, 0.01);
    for (int slot = 0; slot < RecorderCache::kSlots; ++slot) {
        ASSERT_TRUE(cache->point(slot).dateTimeIsSet)
            << "slot " << slot << ": every point present is back-dated";
    }
    EXPECT_EQ(cache->point(4).dateTime, kStart) << "the newest carries now";
    EXPECT_EQ(cache->point(5).dateTime, kStart - 10999 * 10) << "the oldest, 10999 steps before";
    // These three take slots 5 to 7 and so push out the three oldest points, but they are
    // incomplete themselves. That is why newestPos stays at 5 while the count falls to three below
    // the ring's size.
    addPoints(*cache, static_cast<std::uint16_t>(60000 + 11005), 3, 5);  // three newest lack instance 6
    EXPECT_FALSE(cache->DSO_AssignDateTimeToCache({kStart, 0}, 0.01)) << "no stamps: fewer than ten new";
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->newestPos, 5);
    EXPECT_EQ(cache->pointsInCache, RecorderCache::kSlots - 3);

    const auto points = newest(*cache, RecorderCache::kMaxRequest);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(RecorderCache::kMaxRequest));
    EXPECT_EQ(points.back()->id, static_cast<std::uint16_t>(60000 + 11004));
    // The last complete index is 60000 + 11004, so the oldest of kMaxRequest points lies
    // kMaxRequest - 1 before it. The cast applies the same wrap as the cache's indices.
    EXPECT_EQ(points.front()->id, static_cast<std::uint16_t>(60000 + 11005 - RecorderCache::kMaxRequest));
}

TEST(RecorderCache, CountsOnlyStampedPointsAndAReusedSlotForgetsItsOldValues)
{
    auto cache = std::make_unique<RecorderCache>();
    addPoints(*cache, 0, 20);
    cache->DSO_FillFirstDateTime({kStart, 0}, 0.1);
    addPoints(*cache, 20, 5);  // too few for a stamping yet, though complete
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 20);

    // Lap the ring with instance 1 alone: the slots taken again keep nothing of the first lap.
    cache->DSO_ClearCache();
    addPoints(*cache, 0, RecorderCache::kSlots);
    for (int i = 0; i < 3; ++i) {
        cache->DSO_AddDataPointToCache(1, static_cast<std::uint16_t>(RecorderCache::kSlots + i), 7.0f);
    }
    const sDSO_CachePoint& reused = cache->point(0);
    // Slot 0 held index 0 in the first lap and now belongs to index 11000. Only channel 1 has
    // delivered it, so the other five must read as not set; an old value left there would pass for
    // a new one.
    EXPECT_EQ(reused.id, RecorderCache::kSlots);
    EXPECT_EQ(reused.data[0], 7.0f);
    for (std::size_t channel = 1; channel < 6; ++channel) {
        EXPECT_FALSE(reused.dataIsSet[channel]);
        EXPECT_TRUE(std::isnan(reused.data[channel])) << "channel " << channel + 1;
    }
}

TEST(RecorderCache, APointIsFinalOnceEveryChannelHasReadPastIt)
{
    auto cache = std::make_unique<RecorderCache>();
    // Indices 65530 to 65535 and 0 to 3 fill slots 0 to 9. Half of the channels are missing, so
    // the points can become final only through the read positions and not by being complete.
    addPoints(*cache, 65530, 10, 3);  // instances 4 to 6 never answered for these
    cache->DSO_FillFirstDateTime({kStart, 0}, 0.1);
    const sDSO_CachePoint& newestPoint = cache->point(9);  // index 3, across the wrap
    ASSERT_EQ(newestPoint.id, 3);
    EXPECT_FALSE(cache->isFinal(newestPoint)) << "no read positions known yet";

    struct Case
    {
        std::uint16_t laggingPosition;
        bool final;
    };
    // A read position is the next index a channel will read: at 4 it has passed index 3, at 3 it
    // has not. 65535 lies before 3 across the wrap, so it counts as behind although the number is
    // larger.
    for (const Case c : {Case{3, false}, Case{4, true}, Case{10, true}, Case{65535, false}}) {
        std::array<std::uint16_t, 6> positions{};
        positions.fill(4);
        // Only instance 5 differs from the others, so a single channel that lags is enough to keep
        // the point open.
        positions[4] = c.laggingPosition;
        cache->setReadPositions(positions);
        EXPECT_EQ(cache->isFinal(newestPoint), c.final) << "instance 5 at " << c.laggingPosition;
    }
    std::array<std::uint16_t, 6> past{};
    past.fill(4);
    cache->setReadPositions(past);
    // The comparison has to work across the wrap here too; as plain numbers 65530 would be far
    // ahead of 4.
    EXPECT_TRUE(cache->isFinal(cache->point(0))) << "index 65530 lies before 4";

    addPoints(*cache, 4, 1, 5);  // stamped later: not final before its stamp
    EXPECT_FALSE(cache->isFinal(cache->point(10)));
    cache->DSO_ClearCache();
    EXPECT_FALSE(cache->isFinal(cache->point(0))) << "a clear forgets the read positions";
}

/// What reaches the time base in one service pass: new samples, the time since the last pass, and
/// what else happened meanwhile.
struct Batch
{
    int points = 9;
    std::int64_t elapsedMs = 100;  ///< 9 samples in 100 ms: 90 Hz
    std::int64_t wallStepMs = 0;   ///< the wall clock adjusted by this much besides
    int indexJump = 0;             ///< samples the device skipped before these
};

/// The stamps of all points after feeding `batches` at 90 Hz nominal, oldest first.
std::vector<std::int64_t> stampsAfter(const std::vector<Batch>& batches)
{
    auto cache = std::make_unique<RecorderCache>();
    TimeBaseNow now{kStart, 0};
    // Starting 536 samples before the wrap makes each long run cross it, after about sixty
    // ordinary batches.
    auto id = static_cast<std::uint16_t>(65000);
    for (const Batch& batch : batches) {
        now.monotonicMs += batch.elapsedMs;
        now.wallMs += batch.elapsedMs + batch.wallStepMs;
        id = static_cast<std::uint16_t>(id + batch.indexJump);
        addPoints(*cache, id, batch.points);
        id = static_cast<std::uint16_t>(id + batch.points);
        // Only the first batch is dated back from now. Later batches must be stamped from the
        // running time base, or their stamps would follow the jumps of the wall clock.
        if (!cache->firstDateTimeIsSet) {
            cache->DSO_FillFirstDateTime(now, 1.0 / 90);
        }
        cache->DSO_AssignDateTimeToCache(now, 1.0 / 90);
    }
    cache->DSO_FindNewestFullySetPos();
    std::vector<std::int64_t> stamps;
    for (const sDSO_CachePoint* point : newest(*cache, RecorderCache::kMaxRequest)) {
        stamps.push_back(point->dateTime);
    }
    return stamps;
}

TEST(RecorderCache, StampsRunForwardEvenlyAcrossClockStepsStallsAndOverruns)
{
    struct Case
    {
        const char* name;
        Batch event;
        std::int64_t gapMs;  ///< the one long gap the event leaves between two stamps; 0: none
    };
    const Case cases[] = {
        {"the wall clock goes back 5 s", {.wallStepMs = -5000}, 0},
        {"the wall clock goes forward 5 s", {.wallStepMs = 5000}, 0},
        {"the device stalls for 120 s", {.elapsedMs = 120'000}, 120'000},
        {"the device overran its ring while the program stood for 60 s",
         {.points = 200, .elapsedMs = 60'000, .indexJump = 5200},
         60'000 - 200 * 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Batch> batches(300);
        // The event comes halfway, so there are long even stretches before and after it and any
        // lasting effect on the stamps would show.
        batches[150] = c.event;
        const auto stamps = stampsAfter(batches);
        // 300 batches of nine are 2700 points. The limit is lower because the last few may still
        // be waiting for their stamps.
        ASSERT_GT(stamps.size(), 2600u);
        int gaps = 0;
        for (std::size_t i = 1; i < stamps.size(); ++i) {
            const std::int64_t step = stamps[i] - stamps[i - 1];
            // A long step is excused only in cases that expect a gap. After a jump of the wall
            // clock it falls through to the bounds below and fails.
            if (c.gapMs > 0 && step > 1000) {
                ++gaps;
                EXPECT_NEAR(static_cast<double>(step), static_cast<double>(c.gapMs), 1000.0) << "point " << i;
                continue;
            }
            // Within the time base's bounds: half to twice the nominal 11.1 ms, rounded to the ms.
            ASSERT_GE(step, 5) << "point " << i;
            ASSERT_LE(step, 23) << "point " << i;
        }
        // Counting the gaps makes sure that the pause shows up once, neither spread over many
        // points nor left out.
        EXPECT_EQ(gaps, c.gapMs > 0 ? 1 : 0);
    }
}

TEST(RecorderCache, AnEmptyCacheGivesNothingAndAClearEmptiesEverySlot)
{
    auto cache = std::make_unique<RecorderCache>();
    EXPECT_TRUE(newest(*cache, 1000).empty());
    addPoints(*cache, 7, 30);
    cache->DSO_FillFirstDateTime({kStart, 0}, 0.1);
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(newest(*cache, 1000).size(), 30u) << "more than it holds: what it holds";
    EXPECT_TRUE(newest(*cache, 0).empty());

    // Set by hand so that the check after the clear can tell a flag that was kept from one that
    // was reset.
    cache->csvFormulaPending = true;
    cache->DSO_ClearCache();
    EXPECT_EQ(cache->pointsInCache, 0);
    EXPECT_FALSE(cache->firstDateTimeIsSet);
    EXPECT_TRUE(cache->csvFormulaPending) << "the log's own state stays";
    EXPECT_TRUE(newest(*cache, 1000).empty());
    // An empty slot has the id -1, which no sample index can have, since those run from 0 to
    // 65535. Index 0 therefore cannot be taken for an empty slot.
    EXPECT_EQ(cache->point(0).id, -1);
    EXPECT_TRUE(std::isnan(cache->point(0).data[0]));
    // Index 7 was in the cache before. It must get slot 0 as a fresh point now and not be matched
    // with a leftover of the earlier data.
    addPoints(*cache, 7, 1);
    EXPECT_EQ(cache->writePos, 1) << "an index seen before the clear is a new point";
}

}  // namespace
