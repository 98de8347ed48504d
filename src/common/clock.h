#pragma once

#include <chrono>

#include <QDateTime>

namespace soltara {

/// Wall time and monotonic time for everything that stamps or waits. The program runs on the system
/// clock; tests hand in a ManualClock so that a wait of seconds takes none.
class Clock
{
public:
    using Monotonic = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    /// Local wall time with milliseconds (time stamps, file names).
    virtual QDateTime wallTime() const = 0;
    /// Time that never jumps (intervals, time-outs).
    virtual Monotonic monotonicTime() const = 0;
    /// Blocks for `duration` (the system clock) or moves time on by it (a manual clock).
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;

    /// Monotonic time passed since `start`.
    std::chrono::milliseconds elapsedSince(Monotonic start) const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(monotonicTime() - start);
    }

protected:
    Clock() = default;
    Clock(const Clock&) = default;
    Clock& operator=(const Clock&) = default;
};

/// The operating system's clocks.
class SystemClock final : public Clock
{
public:
    QDateTime wallTime() const override;
    Monotonic monotonicTime() const override;
    void sleepFor(std::chrono::milliseconds duration) override;
};

/// A clock that moves only when told to: `advance` or `sleepFor`.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));

    QDateTime wallTime() const override;
    Monotonic monotonicTime() const override;
    void sleepFor(std::chrono::milliseconds duration) override { advance(duration); }

    void advance(std::chrono::milliseconds duration);

private:
    QDateTime wall_;
    Monotonic monotonic_;
};

}  // namespace soltara
