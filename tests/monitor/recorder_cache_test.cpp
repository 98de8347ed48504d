#include "monitor/recorder_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using soltara::monitor::RecorderCache;
using soltara::monitor::sDSO_CachePoint;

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
    cache->DSO_FillFirstDateTime(kStart, 0.1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cache->point(i).dateTime, kStart - (4 - i) * 100) << "the newest carries now";
    }
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 5);

    addPoints(*cache, 105, 9);
    EXPECT_FALSE(cache->DSO_AssignDateTimeToCache(kStart + 900)) << "nine new points wait";
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 5) << "unstamped points are not counted";

    addPoints(*cache, 114, 1);
    // Ten points took 1.1 s instead of 1.0 s: the step moves a hundredth of the error per sample.
    const auto rate = cache->DSO_AssignDateTimeToCache(kStart + 1100);
    ASSERT_TRUE(rate);
    const double step = 0.1 + (1.1 - 1.0) / 10 * 0.01;
    EXPECT_DOUBLE_EQ(cache->timeStep, step);
    EXPECT_DOUBLE_EQ(*rate, 1 / step);
    EXPECT_EQ(cache->point(5).dateTime, kStart + std::llround(step * 1000));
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
    for (std::uint16_t id = 0; id < 12; ++id) {
        cache->DSO_AddDataPointToCache(4, id, 1.0f);  // instance 4 is behind
    }
    cache->DSO_FillFirstDateTime(kStart, 0.01);
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->pointsInCache, 12);
    EXPECT_EQ(cache->newestPos, 12);
    const auto points = newest(*cache, 100);
    ASSERT_EQ(points.size(), 12u);
    EXPECT_EQ(points.front()->id, 0);
    EXPECT_EQ(points.back()->id, 11);
}

TEST(RecorderCache, TheRingWrapsAndCountsUpToTheNewestFullySetPoint)
{
    auto cache = std::make_unique<RecorderCache>();
    addPoints(*cache, 60000, 11005);  // across the index wrap as well
    EXPECT_TRUE(cache->isWrapped);
    EXPECT_EQ(cache->writePos, 5);
    cache->DSO_FillFirstDateTime(kStart, 0.01);
    addPoints(*cache, static_cast<std::uint16_t>(60000 + 11005), 3, 5);  // three newest lack instance 6
    EXPECT_FALSE(cache->DSO_AssignDateTimeToCache(kStart)) << "no stamps: fewer than ten new";
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(cache->newestPos, 5);
    EXPECT_EQ(cache->pointsInCache, RecorderCache::kSlots - 3);

    const auto points = newest(*cache, RecorderCache::kMaxRequest);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(RecorderCache::kMaxRequest));
    EXPECT_EQ(points.back()->id, static_cast<std::uint16_t>(60000 + 11004));
    EXPECT_EQ(points.front()->id, static_cast<std::uint16_t>(60000 + 11005 - RecorderCache::kMaxRequest));
}

TEST(RecorderCache, AnEmptyCacheGivesNothingAndAClearEmptiesEverySlot)
{
    auto cache = std::make_unique<RecorderCache>();
    EXPECT_TRUE(newest(*cache, 1000).empty());
    addPoints(*cache, 7, 30);
    cache->DSO_FillFirstDateTime(kStart, 0.1);
    cache->DSO_FindNewestFullySetPos();
    EXPECT_EQ(newest(*cache, 1000).size(), 30u) << "more than it holds: what it holds";
    EXPECT_TRUE(newest(*cache, 0).empty());

    cache->csvFormulaPending = true;
    cache->DSO_ClearCache();
    EXPECT_EQ(cache->pointsInCache, 0);
    EXPECT_FALSE(cache->firstDateTimeIsSet);
    EXPECT_TRUE(cache->csvFormulaPending) << "the log's own state stays";
    EXPECT_TRUE(newest(*cache, 1000).empty());
    EXPECT_EQ(cache->point(0).id, -1);
    EXPECT_TRUE(std::isnan(cache->point(0).data[0]));
    addPoints(*cache, 7, 1);
    EXPECT_EQ(cache->writePos, 1) << "an index seen before the clear is a new point";
}

}  // namespace
