#pragma once

#include <cstddef>
#include <cstdint>

#include <QStringList>

namespace soltara {
struct PendingActions;
}
namespace soltara::params {
class ControlTool;
}
namespace soltara::presentation {
class ParameterSet;
class ParameterWalks;
}  // namespace soltara::presentation

namespace soltara::feature {

class CommandDispatcher;

/// The remote commands that enter a single setting, read a shown value, or read any device
/// parameter by number.
class ParameterRemoteCommands
{
public:
    ParameterRemoteCommands(CommandDispatcher& dispatcher, PendingActions& actions, params::ControlTool& tool,
                            presentation::ParameterSet& set, presentation::ParameterWalks& walks);

    void TCPIF_SetParameter(const QStringList& fields);
    void TCPIF_GetParameter(const QStringList& fields);
    void TCPIF_ReadVexaComParameter(const QStringList& fields);

    /// Enters a value entry's pending value and answers whether it lies within the limits.
    void DuViTCP_SetTextBox(std::size_t index, const QString& Value);
    /// Chooses a choice entry's pending item.
    void DuViTCP_SetComboBox(std::size_t index, const QString& Value);
    void DuViTCP_ReadVexaComPar(std::uint32_t ParamId, std::uint32_t ParamInst);

private:
    CommandDispatcher& dispatcher;
    PendingActions& actions;
    params::ControlTool& tool;
    presentation::ParameterSet& set;
    presentation::ParameterWalks& walks;
};

}  // namespace soltara::feature
