#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/parameter_store.h"
#include "sim/recorder_options.h"
#include "sim/time_scale.h"

namespace soltara::sim {

/// The fast data recorder: samples six channels at the temperature control loop's rate into a ring
/// per channel, each sample numbered with a 16-bit index that wraps. Channels 1-3 are CH1's object
/// temperature, output current and control variable as the plant model leaves them in the store.
/// CH2 has no load on this device: its object temperature (4) stays at the fixed temperature
/// setting, its current (5) and control variable (6) at 0. Sample times are device time,
/// shortened by the time scale. Thread-safe.
class Recorder
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kChannels = 6;
    /// Half the index range: an index up to this far behind the position is old, one less far
    /// ahead of it is still to come.
    static constexpr int kMaxDepth = 32768;
    /// What one answer carries at most: 64 samples fill 522 of the frame's 600 characters.
    static constexpr std::size_t kMaxSamplesPerAnswer = 64;

    /// Samples of one channel, oldest first, and where the next read goes on.
    struct Page
    {
        std::uint16_t next = 0;  ///< the index after the last sample given
        bool more = false;       ///< further samples are waiting after these
        std::vector<float> samples;
    };

    /// `options` must be valid (see isValid).
    Recorder(const RecorderOptions& options, ParameterStore& store, TimeScale timeScale = TimeScale(),
             std::function<Clock::time_point()> clock = Clock::now);

    static bool isValid(const RecorderOptions& options);

    /// Takes a sample for every period that has passed since the last one. The device thread calls
    /// it after each plant step and before each request: a late call loses nothing.
    void tick();

    /// The index the next sample gets.
    std::uint16_t position() const;
    /// The position as channel `instance` (1-6) shows it: behind by its lag.
    std::uint16_t position(int instance) const;
    /// Up to `most` samples of channel `instance` (1-6) from index `first` on. An index older than
    /// the ring holds reads from the oldest held; one ahead of the position gives nothing.
    Page read(int instance, std::uint16_t first, std::size_t most) const;
    /// The sample with `index` while the ring still holds it.
    std::optional<float> sample(int instance, std::uint16_t index) const;

    /// Samples per second of device time, from the control speed setting and the device type.
    int rateHz() const;
    /// 1 records, 0 pauses: the index stands still, and what passes meanwhile is not caught up.
    int mode() const;
    void setMode(int mode);
    /// Holds back channel `instance`'s newest `samples` samples; samples 0 or instance 0 end it.
    void setLag(int instance, int samples);

private:
    using Values = std::array<float, kChannels>;

    Values measure() const;
    /// Back from the position to `index`, in samples.
    std::uint16_t ageOf(std::uint16_t index) const;
    std::size_t held() const;
    std::size_t lagOf(int instance) const;
    float at(int instance, std::uint16_t age) const;

    mutable std::mutex mutex_;
    ParameterStore& store_;
    const TimeScale timeScale_;
    const std::function<Clock::time_point()> clock_;
    const std::size_t depth_;
    const std::uint16_t startIndex_;
    std::array<std::vector<float>, kChannels> rings_;
    std::uint64_t total_ = 0;  ///< samples taken since start; the ring slot of the next is total_ % depth_
    int mode_ = 1;
    int lagInstance_;
    std::size_t lagSamples_;

    // Sample k after the anchor is due at anchor_ + k periods of anchorRate_: no rounding drift.
    bool anchored_ = false;
    Clock::time_point anchor_;
    std::int64_t sinceAnchor_ = 0;
    int anchorRate_ = 0;
    // The values at the last tick: samples between two ticks lie on the line between them.
    Clock::time_point lastTick_;
    Values lastValues_{};
};

}  // namespace soltara::sim
