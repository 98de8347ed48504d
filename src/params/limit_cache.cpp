/*
 * Keeps parameter limits in a fixed array, filled from the front and searched linearly by id and
 * instance. LimitStoreCtr marks the end of the written entries for both saving and looking up.
 */
#include "params/limit_cache.h"

#include <algorithm>

#include <QLoggingCategory>

#include "common/notifier.h"

Q_LOGGING_CATEGORY(lcParams, "svc.params")

namespace soltara::params {

LimitCache::LimitCache(Notifier& messages) : notifier(messages) {}

void LimitCache::PAR_LimitStoreInitialize()
{
    for (auto& entry : ParLimitsStore) {
        entry.parId = 0;
    }
}

void LimitCache::PAR_LimitStoreSaveNewLimit(std::uint32_t ParID, std::uint8_t Inst, const sParLimits& Limit)
{
    // Entries past the counter were never written, so the search can stop there.
    const auto used = ParLimitsStore.begin() + LimitStoreCtr;
    auto found = std::find_if(ParLimitsStore.begin(), used, [&](const sParLimitsStore& entry) {
        return entry.parId == ParID && entry.inst == Inst;
    });
    // No match means a new pair. The end iterator then stands for "no place" unless a free entry
    // is left.
    if (found == used) {
        found = ParLimitsStore.end();
        if (LimitStoreCtr < kCapacity) {
            found = ParLimitsStore.begin() + LimitStoreCtr;
            ++LimitStoreCtr;
        } else {
            qCDebug(lcParams) << "limit cache full; not stored:" << Qt::hex << ParID << Inst;
        }
    }
    if (found != ParLimitsStore.end()) {
        *found = {ParID, Inst, Limit};
    }
    // The check runs after storing, so the pair that takes place 1000 is kept and still raises the
    // message, as does each later save.
    if (LimitStoreCtr >= kCapacity) {
        notifier.showMessage(QStringLiteral("Error"), QStringLiteral("Read Configuration Error"),
                             MessageIcon::Error);
    }
}

sParLimits LimitCache::PAR_LimitStoreGetLimit(std::uint32_t ParID, std::uint8_t Inst) const
{
    for (std::uint32_t i = 0; i < LimitStoreCtr; ++i) {
        const auto& entry = ParLimitsStore[i];
        if (entry.parId == ParID && entry.inst == Inst) {
            return entry.limits;
        }
    }
    // A default sParLimits has type 255, so isFloat() and isInteger() are both false for the
    // caller.
    return {};
}

}  // namespace soltara::params
