#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace soltara::charts {

/// The time stamps of a chart whose points are placed by sequence number: the n-th point appended
/// gets key n, whatever its time, and keeps it when older points are dropped.
class KeyStamps
{
public:
    /// `nominalMsPerKey` spaces the stamps of keys outside the stored ones while fewer than two exist.
    explicit KeyStamps(double nominalMsPerKey) : nominalMsPerKey_(nominalMsPerKey) {}

    /// Stores the stamp (ms since the epoch) of the next point; returns that point's key.
    double append(std::int64_t stampMs);
    /// Forgets the stamps of the keys below `key`.
    void dropBefore(double key);
    /// Forgets every stamp; the next point gets key 0 again.
    void clear();

    bool isEmpty() const { return stamps_.empty(); }
    std::int64_t size() const { return static_cast<std::int64_t>(stamps_.size()); }
    double firstKey() const { return static_cast<double>(firstKey_); }
    double newestKey() const { return static_cast<double>(firstKey_ + size() - 1); }
    /// The stamp of the nearest whole key; keys outside the stored ones are extrapolated at the
    /// stored points' mean spacing. Nothing while no stamp is stored.
    std::optional<std::int64_t> stampAt(double key) const;
    /// The time at a fractional key, between its neighbours' stamps (extrapolated likewise).
    std::optional<double> timeAt(double key) const;
    /// The fractional key at which the time `stampMs` falls; the inverse of timeAt().
    std::optional<double> keyAt(double stampMs) const;

private:
    double spacing() const;

    double nominalMsPerKey_;
    std::deque<std::int64_t> stamps_;
    std::int64_t firstKey_ = 0;
};

}  // namespace soltara::charts
