/*
 * Checks that the manual clock starts at a given wall time and that advance and sleepFor move its
 * wall and monotonic time together.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ManualClock, MovesOnlyWhenTold)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 59, 59, 500));
    soltara::ManualClock clock(start);
    const auto t0 = clock.monotonicTime();
    EXPECT_EQ(clock.wallTime(), start);
    EXPECT_EQ(clock.elapsedSince(t0), 0ms);

    clock.advance(700ms);
    // sleepFor adds up with advance: 0.7 s + 32 s = 32.7 s.
    clock.sleepFor(32s);
    EXPECT_EQ(clock.elapsedSince(t0), 32700ms);
    // Wall time crosses midnight with the monotonic time.
    EXPECT_EQ(clock.wallTime(), QDateTime(QDate(2026, 3, 2), QTime(0, 0, 32, 200)));
}
