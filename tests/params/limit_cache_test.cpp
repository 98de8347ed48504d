/*
 * Exercises the store of parameter limits, keyed by id and instance: lookups, replacement, and
 * behaviour at capacity. A notifier that keeps its messages shows when the cache reports an error.
 */
#include "params/limit_cache.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "common/notifier.h"

using namespace soltara::params;

namespace {

class RecordingNotifier : public soltara::Notifier
{
public:
    void showMessage(const QString& caption, const QString& text, soltara::MessageIcon) override
    {
        messages << caption + ": " + text;
    }
    void DebugMsg(const QString&) override {}
    QStringList messages;
};

// The casts keep the bits of negative limits, so -100 is stored as 0xFFFFFF9C.
sParLimits integerLimits(std::int32_t min, std::int32_t max)
{
    return {sParLimits::kInteger, static_cast<std::uint32_t>(min), static_cast<std::uint32_t>(max)};
}

}  // namespace

TEST(LimitCache, StoreReplaceAndLookUp)
{
    RecordingNotifier notifier;
    LimitCache cache(notifier);
    cache.PAR_LimitStoreInitialize();

    EXPECT_EQ(cache.PAR_LimitStoreGetLimit(0x01020047, 1).type, sParLimits::kInvalid);

    // Each instance gets its own number as maximum, so the lookup of instance 2 proves that the
    // instance is part of the key.
    for (std::uint8_t instance = 1; instance <= 3; ++instance) {
        cache.PAR_LimitStoreSaveNewLimit(0x00030091, instance, integerLimits(0, instance));
    }
    EXPECT_EQ(cache.storedPairs(), 3u);
    EXPECT_EQ(cache.PAR_LimitStoreGetLimit(0x00030091, 2).max, 2u);

    // A failed read caches type 255; a later good read of the same pair replaces it in place.
    cache.PAR_LimitStoreSaveNewLimit(0x01020047, 1, sParLimits{});
    EXPECT_EQ(cache.PAR_LimitStoreGetLimit(0x01020047, 1).type, sParLimits::kInvalid);
    cache.PAR_LimitStoreSaveNewLimit(0x01020047, 1, integerLimits(-100, 100));
    // Three instances plus one pair make four: the failed read already took an entry, and the good
    // one reuses it.
    EXPECT_EQ(cache.storedPairs(), 4u);
    EXPECT_TRUE(cache.PAR_LimitStoreGetLimit(0x01020047, 1).isInteger());
    EXPECT_TRUE(notifier.messages.isEmpty());
}

TEST(LimitCache, FullCacheReportsAndNeverOverflows)
{
    RecordingNotifier notifier;
    LimitCache cache(notifier);
    // Starting at 1, the loop leaves exactly one entry free, and no message may come yet.
    for (std::uint32_t id = 1; id < LimitCache::kCapacity; ++id) {
        cache.PAR_LimitStoreSaveNewLimit(id, 1, integerLimits(0, 1));
    }
    EXPECT_TRUE(notifier.messages.isEmpty());
    // This store takes the last entry and is reported although it fits. The id must be new, so the
    // test relies on a capacity of at most 1000.
    cache.PAR_LimitStoreSaveNewLimit(1000, 1, integerLimits(0, 1));
    EXPECT_EQ(notifier.messages, QStringList{"Error: Read Configuration Error"});

    cache.PAR_LimitStoreSaveNewLimit(5000, 1, integerLimits(0, 1));
    EXPECT_EQ(cache.storedPairs(), LimitCache::kCapacity);
    EXPECT_EQ(cache.PAR_LimitStoreGetLimit(5000, 1).type, sParLimits::kInvalid) << "no room, not stored";
    cache.PAR_LimitStoreSaveNewLimit(7, 1, integerLimits(0, 9));
    EXPECT_EQ(cache.PAR_LimitStoreGetLimit(7, 1).max, 9u) << "existing pairs still update";
    // The three are ids 1000, 5000 and 7, so even an update that succeeds is reported.
    EXPECT_EQ(notifier.messages.size(), 3) << "reported on every store once full";
}
