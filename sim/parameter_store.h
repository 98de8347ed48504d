#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace soltara::sim {

enum class ValueType : std::uint8_t { Float = 0, Integer = 1 };
enum class Space : std::uint8_t { Service, VexaCom };
enum class Access : std::uint8_t { ReadOnly, ReadWrite };

struct ParameterKey
{
    Space space = Space::Service;
    std::uint32_t id = 0;
    std::uint8_t instance = 1;
    auto operator<=>(const ParameterKey&) const = default;
};

inline ParameterKey serviceKey(std::uint32_t id, std::uint8_t instance = 1)
{
    return {Space::Service, id, instance};
}
inline ParameterKey vexaKey(std::uint32_t id, std::uint8_t instance = 1)
{
    return {Space::VexaCom, id, instance};
}

/// One row of the device's own parameter table. Minimum, maximum and default are given as numbers
/// and stored in the parameter's type (a signed 32-bit integer or a single-precision float).
struct ParameterDefinition
{
    ParameterKey key;
    ValueType type = ValueType::Float;
    double minimum = 0;
    double maximum = 0;
    double defaultValue = 0;
    Access access = Access::ReadOnly;
    std::string name;
};

/// A second address for an existing parameter: both share one value (the VexaCom identification
/// values are the service parameters of the same meaning). The alias has its own access right.
struct ParameterAlias
{
    ParameterKey key;
    ParameterKey target;
    Access access = Access::ReadOnly;
};

struct ParameterLimits
{
    ValueType type = ValueType::Float;
    std::uint32_t minimumRaw = 0;
    std::uint32_t maximumRaw = 0;
};

enum class Lookup { Found, UnknownId, UnknownInstance };
enum class WriteResult { Ok, UnknownId, UnknownInstance, ReadOnly, OutOfRange };

/// The device's parameter table with the current values. Every member is thread-safe: the device
/// thread serves requests and runs the plant while tests read and set values.
class ParameterStore
{
public:
    explicit ParameterStore(const std::vector<ParameterDefinition>& definitions);

    /// Adds a parameter; false when its key is taken.
    bool define(const ParameterDefinition& definition);
    /// Adds a second address; false when its key is taken or the target does not exist.
    bool addAlias(const ParameterAlias& alias);

    Lookup lookup(const ParameterKey& key) const;
    std::optional<std::uint32_t> raw(const ParameterKey& key) const;
    std::optional<ParameterLimits> limits(const ParameterKey& key) const;
    std::optional<ParameterDefinition> definition(const ParameterKey& key) const;

    /// A write from the link: checked against access and limits.
    WriteResult write(const ParameterKey& key, std::uint32_t raw);
    /// A write from the device itself (or a test): no access or limit check. False for an unknown key.
    bool force(const ParameterKey& key, std::uint32_t raw);

    /// The value as a number, converted from its type; 0 for an unknown key.
    double value(const ParameterKey& key) const;
    /// Stores a number in the parameter's type (rounded for integers), without checks.
    void setValue(const ParameterKey& key, double value);

    /// Keys of the service space, in id order.
    std::vector<ParameterKey> serviceKeys() const;
    /// True when a value was written over the link since the last call (the flash then saves).
    bool takeWritten();

    static std::uint32_t encode(ValueType type, double value);
    static double decode(ValueType type, std::uint32_t raw);

private:
    struct Entry
    {
        ParameterDefinition definition;
        std::uint32_t value = 0;
    };
    struct Resolved
    {
        const ParameterKey* target = nullptr;
        Access access = Access::ReadOnly;
    };

    std::optional<Resolved> resolve(const ParameterKey& key) const;
    Lookup lookupLocked(const ParameterKey& key) const;
    static bool withinLimits(const ParameterDefinition& definition, std::uint32_t raw);

    mutable std::mutex mutex_;
    std::map<ParameterKey, Entry> entries_;
    std::map<ParameterKey, ParameterAlias> aliases_;
    bool written_ = false;
};

}  // namespace soltara::sim
