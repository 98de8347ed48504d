#pragma once

#include <array>
#include <cstdint>

#include "params/parameter_payloads.h"

namespace soltara {
class Notifier;
}

namespace soltara::params {

/// The limits of every bound parameter, read once per connection and looked up by id and
/// instance whenever a value is parsed, shown, clamped or coloured.
class LimitCache
{
public:
    static constexpr std::size_t kCapacity = 1000;

    explicit LimitCache(Notifier& notifier);

    void PAR_LimitStoreInitialize();
    /// Stores or replaces the limits of a pair. Reports "Read Configuration Error" once the cache
    /// is full; a new pair that no longer fits is not stored.
    void PAR_LimitStoreSaveNewLimit(std::uint32_t ParID, std::uint8_t Inst, const sParLimits& Limit);
    /// The cached limits, or type 255 for a pair that was never stored.
    sParLimits PAR_LimitStoreGetLimit(std::uint32_t ParID, std::uint8_t Inst) const;

    std::uint32_t storedPairs() const { return LimitStoreCtr; }

private:
    struct sParLimitsStore
    {
        std::uint32_t parId = 0;
        std::uint8_t inst = 0;
        sParLimits limits;
    };

    Notifier& notifier;
    std::array<sParLimitsStore, kCapacity> ParLimitsStore{};
    std::uint32_t LimitStoreCtr = 0;
};

}  // namespace soltara::params
