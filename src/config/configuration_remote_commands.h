#pragma once

#include <QStringList>

class QAbstractButton;

namespace soltara {
class Controls;
struct PendingActions;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}
namespace soltara::presentation {
class ParameterSet;
class ParameterWalks;
}  // namespace soltara::presentation

namespace soltara::feature {
class CommandDispatcher;
class RunningOperations;
}  // namespace soltara::feature

namespace soltara::config {

class IniConfiguration;

/// The remote commands of the configuration workflow: INI files, read, write, reset, link state,
/// the measurement-settings import choice and the flash state.
class ConfigurationRemoteCommands
{
public:
    ConfigurationRemoteCommands(feature::CommandDispatcher& dispatcher, const Controls& controls,
                                PendingActions& actions, const link::DeviceLink& link,
                                const feature::RunningOperations& operations, IniConfiguration& ini,
                                presentation::ParameterSet& set, const presentation::ParameterWalks& walks);

    void TCPIF_ImportConfig(const QStringList& fields);
    void TCPIF_ExportConfig(const QStringList& fields);
    void TCPIF_WriteConfig(const QStringList& fields);
    void TCPIF_ReadConfig(const QStringList& fields);
    void TCPIF_ResetTEC(const QStringList& fields);
    void TCPIF_IsConnected(const QStringList& fields);
    void TCPIF_ExpertImportTMeas(const QStringList& fields);
    void TCPIF_IsFlashReady(const QStringList& fields);

private:
    feature::CommandDispatcher& dispatcher;
    PendingActions& actions;
    const link::DeviceLink& link;
    const feature::RunningOperations& operations;
    IniConfiguration& ini;
    presentation::ParameterSet& set;
    const presentation::ParameterWalks& walks;
    QAbstractButton* checkBox_ImportExpertSettings;
    QAbstractButton* button_Reset;
};

}  // namespace soltara::config
