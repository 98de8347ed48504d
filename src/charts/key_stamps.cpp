/*
 * Converts between the sequence keys of chart points and their time stamps. The front of the deque
 * belongs to firstKey_, so a key minus firstKey_ is a position in the deque, and dropping old
 * points only moves firstKey_ up. timeAt() interpolates between stored stamps and extends beyond
 * them by spacing(); keyAt() goes the other way and needs stamps that do not decrease.
 */
#include "charts/key_stamps.h"

#include <algorithm>
#include <cmath>

namespace soltara::charts {

double KeyStamps::append(std::int64_t stampMs)
{
    stamps_.push_back(stampMs);
    return newestKey();
}

// With keys 0 to 9, dropping before 4 removes four stamps; key 4 is then the first, and the next
// append still returns 10.
void KeyStamps::dropBefore(double key)
{
    while (!stamps_.empty() && static_cast<double>(firstKey_) < key) {
        stamps_.pop_front();
        ++firstKey_;
    }
}

void KeyStamps::clear()
{
    stamps_.clear();
    firstKey_ = 0;
}

double KeyStamps::spacing() const
{
    const double mean =
        size() > 1 ? static_cast<double>(stamps_.back() - stamps_.front()) / static_cast<double>(size() - 1)
                   : 0;
    // Stamps 0, 500 and 1200 have a mean spacing of 600 ms. A mean of 0 or below also gives way to
    // the nominal spacing, because keyAt() divides by the result.
    return mean > 0 ? mean : nominalMsPerKey_;
}

std::optional<std::int64_t> KeyStamps::stampAt(double key) const
{
    if (stamps_.empty() || !std::isfinite(key)) {
        return std::nullopt;
    }
    const std::int64_t index = std::llround(key) - firstKey_;
    if (index >= 0 && index < size()) {
        return stamps_[static_cast<std::size_t>(index)];
    }
    // timeAt() surely has a value here, since its two conditions were checked above.
    return std::llround(*timeAt(static_cast<double>(index + firstKey_)));
}

std::optional<double> KeyStamps::timeAt(double key) const
{
    if (stamps_.empty() || !std::isfinite(key)) {
        return std::nullopt;
    }
    const double index = key - static_cast<double>(firstKey_);
    const double last = static_cast<double>(size() - 1);
    // The two outer cases also take the end points themselves, so `before + 1` below stays inside
    // the deque. With a single stamp they cover all keys.
    if (index <= 0) {
        return static_cast<double>(stamps_.front()) + index * spacing();
    }
    if (index >= last) {
        return static_cast<double>(stamps_.back()) + (index - last) * spacing();
    }
    const auto before = static_cast<std::size_t>(index);
    const auto from = static_cast<double>(stamps_[before]);
    const auto to = static_cast<double>(stamps_[before + 1]);
    return from + (index - static_cast<double>(before)) * (to - from);
}

std::optional<double> KeyStamps::keyAt(double stampMs) const
{
    if (stamps_.empty() || !std::isfinite(stampMs)) {
        return std::nullopt;
    }
    const auto front = static_cast<double>(stamps_.front());
    const auto back = static_cast<double>(stamps_.back());
    if (stampMs <= front) {
        return firstKey() + (stampMs - front) / spacing();
    }
    if (stampMs >= back) {
        return newestKey() + (stampMs - back) / spacing();
    }
    // The first stamp at or after the time; the clock's stamps only grow.
    const auto after =
        std::lower_bound(stamps_.begin(), stamps_.end(), stampMs,
                         [](std::int64_t stamp, double time) { return static_cast<double>(stamp) < time; });
    const auto index = static_cast<std::size_t>(after - stamps_.begin());
    // The position is at least 1, because times up to the first stamp have already returned.
    const auto from = static_cast<double>(stamps_[index - 1]);
    const auto to = static_cast<double>(stamps_[index]);
    // With stamps 1000 and 1500 at keys 4 and 5, the time 1250 gives the fraction 0.5 and the key
    // 4.5. Equal neighbours would divide by zero and give 0 instead.
    const double fraction = to > from ? (stampMs - from) / (to - from) : 0;
    return firstKey() + static_cast<double>(index - 1) + fraction;
}

}  // namespace soltara::charts
