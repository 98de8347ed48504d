/*
 * Splits a VexaCom value in two: its definition and raw value go to the shared parameter store,
 * while its optional read and write callbacks stay in a map here under the same key. A row is
 * built by stored() or sharing(), may get callbacks by chaining, and is then handed to add().
 * Later calls turn id and instance into a key and ask the store; read() and write() also look up
 * the callbacks. The mutex guards the map and is free again before a callback runs, so a callback
 * may itself use the table.
 */
#include "sim/vexa_table.h"

#include <stdexcept>
#include <utility>

namespace soltara::sim {
namespace {

std::string describeKey(const ParameterKey& key)
{
    return "VexaCom id " + std::to_string(key.id) + " instance " + std::to_string(key.instance);
}

}  // namespace

VexaRow VexaRow::stored(std::uint16_t id, std::uint8_t instance, ValueType type, double minimum,
                        double maximum, double defaultValue, Access access, std::string name)
{
    VexaRow row;
    row.definition = ParameterDefinition{vexaKey(id, instance), type,   minimum,        maximum,
                                         defaultValue,          access, std::move(name)};
    return row;
}

// Leaves type, limits and default unset, because add() passes only the key, the target and the
// access right of a shared row to the store.
VexaRow VexaRow::sharing(std::uint16_t id, std::uint8_t instance, ParameterKey service, Access access)
{
    VexaRow row;
    row.definition.key = vexaKey(id, instance);
    row.definition.access = access;
    row.sharedWith = service;
    return row;
}

VexaRow& VexaRow::onRead(std::function<std::uint32_t()> reader)
{
    read = std::move(reader);
    return *this;
}

VexaRow& VexaRow::onWrite(std::function<void(std::uint32_t raw)> action)
{
    written = std::move(action);
    return *this;
}

VexaTable::VexaTable(ParameterStore& store) : store_(store) {}

void VexaTable::add(VexaRow row)
{
    const ParameterKey key = row.definition.key;
    if (key.space != Space::VexaCom) {
        throw std::invalid_argument("a VexaCom row needs a VexaCom key");
    }
    std::lock_guard lock(mutex_);
    // The lock spans this step and the map entry below, so a thread that already finds the key in
    // the store waits in behaviourOf() until the callbacks are in place.
    const bool added = row.sharedWith
                           ? store_.addAlias(ParameterAlias{key, *row.sharedWith, row.definition.access})
                           : store_.define(row.definition);
    if (!added) {
        throw std::invalid_argument(
            describeKey(key) + (row.sharedWith ? " is taken or shares a missing parameter" : " is taken"));
    }
    // Reached only once the store took the key, so a refused row leaves the callbacks of the key's
    // owner untouched.
    behaviours_[key] = Behaviour{std::move(row.read), std::move(row.written)};
}

// Returns a copy, which the caller can run without the lock. A key with no entry gives two empty
// functions, so test each before calling it.
VexaTable::Behaviour VexaTable::behaviourOf(const ParameterKey& key) const
{
    std::lock_guard lock(mutex_);
    const auto found = behaviours_.find(key);
    return found != behaviours_.end() ? found->second : Behaviour{};
}

Lookup VexaTable::lookup(std::uint16_t id, std::uint8_t instance) const
{
    return store_.lookup(vexaKey(id, instance));
}

std::optional<std::uint32_t> VexaTable::read(std::uint16_t id, std::uint8_t instance) const
{
    const ParameterKey key = vexaKey(id, instance);
    const Behaviour behaviour = behaviourOf(key);
    if (behaviour.read) {
        return behaviour.read();
    }
    return store_.raw(key);
}

std::optional<ParameterLimits> VexaTable::limits(std::uint16_t id, std::uint8_t instance) const
{
    return store_.limits(vexaKey(id, instance));
}

std::optional<ParameterDefinition> VexaTable::definition(std::uint16_t id, std::uint8_t instance) const
{
    return store_.definition(vexaKey(id, instance));
}

WriteResult VexaTable::write(std::uint16_t id, std::uint8_t instance, std::uint32_t raw)
{
    const ParameterKey key = vexaKey(id, instance);
    const WriteResult result = store_.write(key, raw);
    // A refused write must not trigger the callback.
    if (result == WriteResult::Ok) {
        if (const Behaviour behaviour = behaviourOf(key); behaviour.written) {
            behaviour.written(raw);
        }
    }
    return result;
}

}  // namespace soltara::sim
