/*
 * Keeps the parameters as raw 32-bit words with their definitions, and turns them into numbers by
 * type. A key goes through resolve(), which follows an alias to the entry holding the value, so
 * both addresses see one value. write() is the checked way in and marks the store as written;
 * force() and setValue() skip the checks and the mark. One mutex is taken per public call, so two
 * calls in a row are no common snapshot.
 */
#include "sim/parameter_store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace soltara::sim {

ParameterStore::ParameterStore(const std::vector<ParameterDefinition>& definitions)
{
    for (const ParameterDefinition& definition : definitions) {
        // A key listed twice keeps its last definition here, whereas define() refuses the second
        // one.
        entries_[definition.key] = Entry{definition, encode(definition.type, definition.defaultValue)};
    }
}

bool ParameterStore::define(const ParameterDefinition& definition)
{
    std::lock_guard lock(mutex_);
    if (resolve(definition.key)) {
        return false;
    }
    entries_[definition.key] = Entry{definition, encode(definition.type, definition.defaultValue)};
    return true;
}

bool ParameterStore::addAlias(const ParameterAlias& alias)
{
    std::lock_guard lock(mutex_);
    // The target must be a real entry, not another alias. Together with entries never being
    // removed, this lets resolve() follow a single step and entries_.at() find its target.
    if (resolve(alias.key) || !entries_.contains(alias.target)) {
        return false;
    }
    aliases_[alias.key] = alias;
    return true;
}

std::uint32_t ParameterStore::encode(ValueType type, double value)
{
    if (type == ValueType::Float) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(value));
    }
    const double rounded = std::nearbyint(value);
    // Integers are rounded, then limited to the signed 32-bit range before the cast, which could
    // not hold more: 3e9 becomes 2147483647. A negative number keeps its two's complement bits, so
    // -1 is stored as 0xFFFFFFFF.
    const double clamped = std::clamp(rounded, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
}

double ParameterStore::decode(ValueType type, std::uint32_t raw)
{
    if (type == ValueType::Float) {
        return static_cast<double>(std::bit_cast<float>(raw));
    }
    return static_cast<double>(static_cast<std::int32_t>(raw));
}

// The access right comes from the address used, the alias or the entry itself. The result points
// into the maps, so it is used only while the mutex is held.
std::optional<ParameterStore::Resolved> ParameterStore::resolve(const ParameterKey& key) const
{
    if (auto alias = aliases_.find(key); alias != aliases_.end()) {
        return Resolved{&alias->second.target, alias->second.access};
    }
    if (auto entry = entries_.find(key); entry != entries_.end()) {
        return Resolved{&entry->first, entry->second.definition.access};
    }
    return std::nullopt;
}

Lookup ParameterStore::lookupLocked(const ParameterKey& key) const
{
    if (resolve(key)) {
        return Lookup::Found;
    }
    // Compares without the instance, to tell a known id with a wrong instance from an id that does
    // not exist at all. Aliases count as known ids too.
    const auto sameId = [&key](const ParameterKey& other) {
        return other.space == key.space && other.id == key.id;
    };
    for (const auto& [other, entry] : entries_) {
        if (sameId(other)) {
            return Lookup::UnknownInstance;
        }
    }
    for (const auto& [other, alias] : aliases_) {
        if (sameId(other)) {
            return Lookup::UnknownInstance;
        }
    }
    return Lookup::UnknownId;
}

Lookup ParameterStore::lookup(const ParameterKey& key) const
{
    std::lock_guard lock(mutex_);
    return lookupLocked(key);
}

std::optional<std::uint32_t> ParameterStore::raw(const ParameterKey& key) const
{
    std::lock_guard lock(mutex_);
    const auto resolved = resolve(key);
    if (!resolved) {
        return std::nullopt;
    }
    return entries_.at(*resolved->target).value;
}

std::optional<ParameterLimits> ParameterStore::limits(const ParameterKey& key) const
{
    std::lock_guard lock(mutex_);
    const auto resolved = resolve(key);
    if (!resolved) {
        return std::nullopt;
    }
    const ParameterDefinition& definition = entries_.at(*resolved->target).definition;
    return ParameterLimits{definition.type, encode(definition.type, definition.minimum),
                           encode(definition.type, definition.maximum)};
}

std::optional<ParameterDefinition> ParameterStore::definition(const ParameterKey& key) const
{
    std::lock_guard lock(mutex_);
    const auto resolved = resolve(key);
    if (!resolved) {
        return std::nullopt;
    }
    ParameterDefinition definition = entries_.at(*resolved->target).definition;
    // The copy answers for the address that was asked: an alias shows its own key and access with
    // the target's type, limits and name.
    definition.key = key;
    definition.access = resolved->access;
    return definition;
}

bool ParameterStore::withinLimits(const ParameterDefinition& definition, std::uint32_t raw)
{
    if (definition.type == ValueType::Float) {
        // Limits are compared in single precision, like the value. Against the double 0.1 as
        // maximum, the float 0.1 (about 0.1000000015) would be refused. NaN is refused explicitly.
        const float value = std::bit_cast<float>(raw);
        return !std::isnan(value) && value >= static_cast<float>(definition.minimum) &&
               value <= static_cast<float>(definition.maximum);
    }
    const auto value = static_cast<std::int32_t>(raw);
    // The limits take the same rounding and clamping as stored values, so a maximum of 4294967295
    // acts as 2147483647.
    return value >= static_cast<std::int32_t>(
                        decode(ValueType::Integer, encode(ValueType::Integer, definition.minimum))) &&
           value <= static_cast<std::int32_t>(
                        decode(ValueType::Integer, encode(ValueType::Integer, definition.maximum)));
}

WriteResult ParameterStore::write(const ParameterKey& key, std::uint32_t raw)
{
    std::lock_guard lock(mutex_);
    const auto resolved = resolve(key);
    if (!resolved) {
        // The mutex is held already, so lookupLocked() is used; lookup() would lock it again.
        return lookupLocked(key) == Lookup::UnknownInstance ? WriteResult::UnknownInstance
                                                            : WriteResult::UnknownId;
    }
    if (resolved->access == Access::ReadOnly) {
        return WriteResult::ReadOnly;
    }
    Entry& entry = entries_.at(*resolved->target);
    if (!withinLimits(entry.definition, raw)) {
        return WriteResult::OutOfRange;
    }
    entry.value = raw;
    // Set only for an accepted write, even when the value is unchanged. A refused write returns
    // before it.
    written_ = true;
    return WriteResult::Ok;
}

bool ParameterStore::force(const ParameterKey& key, std::uint32_t raw)
{
    std::lock_guard lock(mutex_);
    const auto resolved = resolve(key);
    if (!resolved) {
        return false;
    }
    entries_.at(*resolved->target).value = raw;
    return true;
}

double ParameterStore::value(const ParameterKey& key) const
{
    std::lock_guard lock(mutex_);
    const auto resolved = resolve(key);
    if (!resolved) {
        return 0;
    }
    const Entry& entry = entries_.at(*resolved->target);
    return decode(entry.definition.type, entry.value);
}

void ParameterStore::setValue(const ParameterKey& key, double value)
{
    std::lock_guard lock(mutex_);
    const auto resolved = resolve(key);
    if (!resolved) {
        return;
    }
    Entry& entry = entries_.at(*resolved->target);
    // written_ is left alone, so values the simulation stores itself do not count as written over
    // the link.
    entry.value = encode(entry.definition.type, value);
}

std::vector<ParameterKey> ParameterStore::serviceKeys() const
{
    std::lock_guard lock(mutex_);
    std::vector<ParameterKey> keys;
    for (const auto& [key, entry] : entries_) {
        if (key.space == Space::Service) {
            keys.push_back(key);
        }
    }
    return keys;
}

bool ParameterStore::takeWritten()
{
    std::lock_guard lock(mutex_);
    // Reading and clearing under one lock keeps a write that comes in between from being lost.
    return std::exchange(written_, false);
}

}  // namespace soltara::sim
