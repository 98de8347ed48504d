#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "common/controls.h"
#include "params/parameter_commands.h"
#include "params/parameter_payloads.h"

class QLineEdit;
class QListWidget;
class QWidget;

namespace soltara::link {
class DeviceLink;
}

namespace soltara::params {

/// The list line of a "?VR" answer: the 32 bits read as a float and as a signed integer.
QString valueLine(std::uint32_t bits);
/// The list line of a "?VL" answer, by the limits' type.
QString limitsLine(const sParLimits& limits);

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

    /// Resolves the tool's controls by name; throws when one is missing or of another kind.
    ControlTool(const Controls& controls, link::DeviceLink& link);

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

    /// Id and instance from the text boxes; nothing (and a list line) when one is not a number.
    std::optional<Address> typedAddress();
    void set(const std::string& payload);
    /// The list line of a failure, unless the link was lost (the status line says so then).
    void reportUnlessLost(const std::string& payload, const Failure& failure);
    /// The list line of a request that failed without losing the link.
    void reportFailure(const std::string& payload, const Failure& failure);
    void appendLine(const QString& line);

    link::DeviceLink& link;
    QLineEdit* textBox_PramID;
    QLineEdit* textBox_ParInst;
    QLineEdit* textBox_ParValue;
    QListWidget* listBox_QueryResult;
};

}  // namespace soltara::params
