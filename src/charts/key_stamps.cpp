#include "charts/key_stamps.h"

#include <cmath>

namespace soltara::charts {

double KeyStamps::append(std::int64_t stampMs)
{
    stamps_.push_back(stampMs);
    return newestKey();
}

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

std::optional<std::int64_t> KeyStamps::stampAt(double key) const
{
    if (stamps_.empty() || !std::isfinite(key)) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::int64_t>(std::llround(key));
    const std::int64_t index = whole - firstKey_;
    if (index >= 0 && index < size()) {
        return stamps_[static_cast<std::size_t>(index)];
    }
    const double spacing =
        size() > 1 ? static_cast<double>(stamps_.back() - stamps_.front()) / static_cast<double>(size() - 1)
                   : nominalMsPerKey_;
    const bool before = index < 0;
    const std::int64_t anchor = before ? stamps_.front() : stamps_.back();
    const std::int64_t distance = before ? index : index - (size() - 1);
    return anchor + static_cast<std::int64_t>(std::llround(spacing * static_cast<double>(distance)));
}

}  // namespace soltara::charts
