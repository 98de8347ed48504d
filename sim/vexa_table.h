#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "sim/parameter_store.h"

namespace soltara::sim {

/// One VexaCom value: held by the device itself or shared with a service parameter, with optional
/// behaviour on read and on write.
struct VexaRow
{
    ParameterDefinition definition;  ///< key in the VexaCom space; for a shared row only key and access count
    std::optional<ParameterKey> sharedWith;
    std::function<std::uint32_t()> read;  ///< computes the value at each read instead of the stored one
    std::function<void(std::uint32_t raw)> written;  ///< runs after a write over the link was taken

    static VexaRow stored(std::uint16_t id, std::uint8_t instance, ValueType type, double minimum,
                          double maximum, double defaultValue, Access access, std::string name);
    /// Shares value, type and limits with a service parameter; the access right is the row's own.
    static VexaRow sharing(std::uint16_t id, std::uint8_t instance, ParameterKey service, Access access);

    VexaRow& onRead(std::function<std::uint32_t()> reader);
    VexaRow& onWrite(std::function<void(std::uint32_t raw)> action);
};

/// The VexaCom parameter space. Families add their rows while they are constructed; values live in
/// the parameter store, so that the test API and aliases see them. Thread-safe; the row behaviours
/// run on the calling thread, outside the table's lock.
class VexaTable
{
public:
    explicit VexaTable(ParameterStore& store);

    /// Throws std::invalid_argument when the id and instance are taken or a shared service
    /// parameter does not exist: two families must not own one value.
    void add(VexaRow row);

    Lookup lookup(std::uint16_t id, std::uint8_t instance) const;
    std::optional<std::uint32_t> read(std::uint16_t id, std::uint8_t instance) const;
    std::optional<ParameterLimits> limits(std::uint16_t id, std::uint8_t instance) const;
    std::optional<ParameterDefinition> definition(std::uint16_t id, std::uint8_t instance) const;
    /// A write from the link: checked against access and limits, then the row's write behaviour.
    WriteResult write(std::uint16_t id, std::uint8_t instance, std::uint32_t raw);

private:
    struct Behaviour
    {
        std::function<std::uint32_t()> read;
        std::function<void(std::uint32_t)> written;
    };
    Behaviour behaviourOf(const ParameterKey& key) const;

    ParameterStore& store_;
    mutable std::mutex mutex_;
    std::map<ParameterKey, Behaviour> behaviours_;
};

}  // namespace soltara::sim
