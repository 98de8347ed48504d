#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "params/parameter_commands.h"
#include "params/parameter_payloads.h"

namespace soltara::link {
class DeviceLink;
}

namespace soltara::params {

/// The list line of a "?VR" answer: the 32 bits read as a float and as a signed integer.
QString valueLine(std::uint32_t bits);
/// The list line of a "?VL" answer, by the limits' type.
QString limitsLine(const sParLimits& limits);

/// What the user typed into the Control tab's fields, read when an action runs.
struct TypedParameter
{
    QString id;
    QString instance;
    QString value;
};

/// The generic VexaCom parameter tool of the Control tab. It uses control requests only, so it
/// keeps working while the service communication is switched off. Every action returns true when
/// the link failed (after `CommError`); the dispatch then leaves the later actions for a later pass.
/// A request the device refuses, or whose answer cannot be read, gets a list line and keeps the link.
class ControlTool
{
public:
    /// The largest VexaCom parameter id and instance a request can carry (16 and 8 bits).
    static constexpr std::uint32_t kMaxVexaId = 0xFFFF;
    static constexpr std::uint32_t kMaxInstance = 0xFF;

    /// `typed` gives the fields as they are when an action runs; `showLine` adds a line to the result
    /// list.
    ControlTool(link::DeviceLink& link, std::function<TypedParameter()> typed,
                std::function<void(const QString&)> showLine);

    // Each action shows its outcome in the list; a request left unanswered ends the link instead.
    void Control_ReadParameter();
    void Control_SetAsFloatParameter();
    void Control_SetAsintParameter();
    void Control_SendReset();
    void Control_ReadLimit();
    /// The first `maxLength` characters of the "?VM" answer, for the remote interface.
    Result<std::string> Control_ReadMetaData(std::uint32_t ParamId, std::uint32_t ParamInst,
                                             std::size_t maxLength);

private:
    struct Address
    {
        std::uint32_t id = 0;
        std::uint32_t instance = 0;
    };

    /// Id and instance from the typed fields; nothing (and a list line) when one is not a number.
    std::optional<Address> typedAddress(const TypedParameter& fields);
    void set(const std::string& payload);
    /// The list line of a failure, unless the link was lost (the status line says so then).
    void reportUnlessLost(const std::string& payload, const Failure& failure);
    /// The list line of a request that failed without losing the link.
    void reportFailure(const std::string& payload, const Failure& failure);
    void appendLine(const QString& line);

    link::DeviceLink& link;
    std::function<TypedParameter()> typed;
    std::function<void(const QString&)> showLine;
};

}  // namespace soltara::params
