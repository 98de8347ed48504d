#pragma once

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;

namespace soltara {
class Controls;
struct PendingActions;
}  // namespace soltara
namespace soltara::params {
class ControlTool;
}
namespace soltara::presentation {
class BindingWalk;
}

namespace soltara::feature {

class CommandDispatcher;

/// Selects the item whose text is exactly `value`; "OK", or "Error value not available" (the
/// selection then stays as it was).
QString selectListItem(QComboBox* list, const QString& value);

/// The remote commands that enter a single setting, read a shown value, or read any device
/// parameter by number.
class ParameterRemoteCommands
{
public:
    ParameterRemoteCommands(CommandDispatcher& dispatcher, const Controls& controls, PendingActions& actions,
                            params::ControlTool& tool, presentation::BindingWalk& walk);

    void TCPIF_SetParameter(const QStringList& fields);
    void TCPIF_GetParameter(const QStringList& fields);
    void TCPIF_ReadVexaComParameter(const QStringList& fields);

    void DuViTCP_SetTextBox(QLineEdit* textBoxVal, const QString& Value);
    void DuViTCP_SetComboBox(QComboBox* comboBoxValue, const QString& Value);
    void DuViTCP_ReadLabel(QLabel* labelValue);
    void DuViTCP_ReadVexaComPar(std::uint32_t ParamId, std::uint32_t ParamInst);

private:
    CommandDispatcher& dispatcher;
    const Controls& controls;
    PendingActions& actions;
    params::ControlTool& tool;
    presentation::BindingWalk& walk;
};

}  // namespace soltara::feature
