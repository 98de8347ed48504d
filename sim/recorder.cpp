/*
 * Keeps a history of six values at the control loop's rate, although tick() may come at uneven
 * moments. Each tick works out how many sample periods have ended since an anchor time and fills
 * them in between the previous tick's values and the current ones. Readers name samples by a
 * wrapping 16-bit index, which becomes an age counted back from the next sample and then a ring
 * slot. Both sides meet in total_, which only grows. The private helpers for age, lag and slot
 * expect the caller to hold mutex_.
 */
#include "sim/recorder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/device_parameters.h"

namespace soltara::sim {

// The depth is clamped to at least 1 because the slot calculations divide by it. The start index
// is merely cut to 16 bits, so options should pass isValid() first.
Recorder::Recorder(const RecorderOptions& options, ParameterStore& store, TimeScale timeScale,
                   std::function<Clock::time_point()> clock)
    : store_(store),
      timeScale_(timeScale),
      clock_(std::move(clock)),
      depth_(static_cast<std::size_t>(std::clamp(options.depth, 1, kMaxDepth))),
      startIndex_(static_cast<std::uint16_t>(options.startIndex)),
      lagInstance_(options.lagInstance),
      lagSamples_(static_cast<std::size_t>(std::max(0, options.lagSamples)))
{
    for (auto& ring : rings_) {
        ring.assign(depth_, 0.0F);
    }
}

bool Recorder::isValid(const RecorderOptions& options)
{
    return options.depth >= 1 && options.depth <= kMaxDepth && options.startIndex >= 0 &&
           options.startIndex <= 0xFFFF && options.lagInstance >= 0 && options.lagInstance <= kChannels &&
           options.lagSamples >= 0;
}

// Looked up anew on each tick, so a changed control speed takes effect at the next one.
int Recorder::rateHz() const
{
    return controlRateHz(static_cast<int>(store_.value(serviceKey(pid::kControlSpeed))),
                         static_cast<std::uint32_t>(store_.value(serviceKey(pid::kDeviceTypeService))));
}

// The order is the channel order: at() finds channel n at position n - 1.
Recorder::Values Recorder::measure() const
{
    const auto get = [this](std::uint32_t id) { return static_cast<float>(store_.value(serviceKey(id))); };
    return {get(pid::kObjectTemperature),
            get(pid::kActualCurrent),
            get(pid::kControlVariable),
            get(pid::kFixedTemperature),
            0.0F,
            0.0F};
}

void Recorder::tick()
{
    // The store is read before mutex_ is taken, which keeps store access out from under the
    // recorder's lock.
    const int rate = rateHz();
    const Values values = measure();
    std::lock_guard lock(mutex_);
    const Clock::time_point now = clock_();
    const auto period = [this](int hz) { return timeScale_.realSeconds(1.0 / hz) * 1e9; };  // ns
    // The first tick only sets the anchor and takes no sample. While paused, every tick moves the
    // anchor along, so no periods pile up.
    if (!anchored_ || mode_ == 0) {
        anchored_ = true;
        anchor_ = now;
        sinceAnchor_ = 0;
        anchorRate_ = rate;
        lastTick_ = now;
        lastValues_ = values;
        return;
    }
    if (rate != anchorRate_) {
        // The new period counts from the last sample taken at the old one.
        anchor_ +=
            std::chrono::nanoseconds(std::llround(static_cast<double>(sinceAnchor_) * period(anchorRate_)));
        // total_ is left alone, so indices and slots run on without a break. After 3 samples at
        // 100 ms, the anchor has moved by 300 ms.
        sinceAnchor_ = 0;
        anchorRate_ = rate;
    }
    const double periodNs = period(rate);
    const auto elapsed = std::chrono::duration<double, std::nano>(now - anchor_).count();
    const auto due = static_cast<std::int64_t>(std::floor(elapsed / periodNs));
    const double lastTickAt = std::chrono::duration<double, std::nano>(lastTick_ - anchor_).count();
    const double span = std::chrono::duration<double, std::nano>(now - lastTick_).count();
    // After a gap longer than the ring, only the newest fill it; the index still counts them all.
    const std::int64_t firstKept = std::max(sinceAnchor_ + 1, due - static_cast<std::int64_t>(depth_) + 1);
    // With depth 4, sinceAnchor_ 2 and due 10, k runs from 7 to 10, while total_ grows by 8.
    for (std::int64_t k = firstKept; k <= due; ++k) {
        // Last tick at 5 ms, now 15 ms, sample due at 10 ms: the weight is 0.5. If the clock has
        // not moved, the current values are used rather than dividing by zero.
        const double weight =
            span > 0 ? std::clamp((static_cast<double>(k) * periodNs - lastTickAt) / span, 0.0, 1.0) : 1.0;
        const auto slot =
            static_cast<std::size_t>((total_ + static_cast<std::uint64_t>(k - sinceAnchor_ - 1)) % depth_);
        for (std::size_t channel = 0; channel < rings_.size(); ++channel) {
            rings_[channel][slot] =
                static_cast<float>(lastValues_[channel] + weight * (values[channel] - lastValues_[channel]));
        }
    }
    // Must follow the loop, whose slots count from the old total_ and sinceAnchor_.
    if (due > sinceAnchor_) {
        total_ += static_cast<std::uint64_t>(due - sinceAnchor_);
        sinceAnchor_ = due;
    }
    lastTick_ = now;
    lastValues_ = values;
}

// Start index 65530 and 10 samples give 65540, which wraps to 4.
std::uint16_t Recorder::position() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::uint16_t>(startIndex_ + total_);
}

std::uint16_t Recorder::position(int instance) const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::uint16_t>(startIndex_ + total_ - lagOf(instance));
}

// Wraps along with the index: at position 4, index 65534 has age 6, while index 5, not yet taken,
// has age 65535.
std::uint16_t Recorder::ageOf(std::uint16_t index) const
{
    return static_cast<std::uint16_t>(startIndex_ + total_ - index);
}

std::size_t Recorder::held() const
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(total_, depth_));
}

// Capped at total_, so that a lagging position never falls behind the start index.
std::size_t Recorder::lagOf(int instance) const
{
    return instance == lagInstance_ ? static_cast<std::size_t>(std::min<std::uint64_t>(lagSamples_, total_))
                                    : 0;
}

float Recorder::at(int instance, std::uint16_t age) const
{
    return rings_[static_cast<std::size_t>(instance - 1)][(total_ - age) % depth_];
}

// The instance is not checked here. Example with start index 0, 100 samples, depth 64 and no lag:
// reading 10 from index 20 gives age 80, cut to 64, so the page starts at 36 and next is 46.
Recorder::Page Recorder::read(int instance, std::uint16_t first, std::size_t most) const
{
    std::lock_guard lock(mutex_);
    std::size_t age = ageOf(first);
    if (age > static_cast<std::size_t>(kMaxDepth)) {
        return Page{first, false, {}};  // still to come
    }
    age = std::min(age, held());
    const std::size_t lag = lagOf(instance);
    // Lagging samples are the newest, so they come off the end. If none remain, next stays where
    // the page would have begun and the reader can ask again.
    const std::size_t available = age > lag ? age - lag : 0;
    const std::size_t n = std::min({available, most, kMaxSamplesPerAnswer});
    Page page;
    page.next = static_cast<std::uint16_t>(startIndex_ + total_ - age + n);
    page.more = available > n;
    page.samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        page.samples.push_back(at(instance, static_cast<std::uint16_t>(age - i)));
    }
    return page;
}

// Age 0 is the sample still to be taken. The lag does not apply here.
std::optional<float> Recorder::sample(int instance, std::uint16_t index) const
{
    std::lock_guard lock(mutex_);
    const std::uint16_t age = ageOf(index);
    if (instance < 1 || instance > kChannels || age == 0 || age > held()) {
        return std::nullopt;
    }
    return at(instance, age);
}

int Recorder::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

void Recorder::setMode(int mode)
{
    std::lock_guard lock(mutex_);
    // Only the change from paused to recording drops the anchor; setting 1 again while recording
    // must not lose the periods since the last tick.
    if (mode != 0 && mode_ == 0) {
        anchored_ = false;  // resumes from the next tick on
    }
    mode_ = mode;
}

void Recorder::setLag(int instance, int samples)
{
    std::lock_guard lock(mutex_);
    // Instance 0 matches no channel, which turns the lag off.
    lagInstance_ = samples > 0 ? instance : 0;
    lagSamples_ = static_cast<std::size_t>(std::max(0, samples));
}

}  // namespace soltara::sim
