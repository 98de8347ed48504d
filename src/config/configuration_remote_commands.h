#pragma once

#include <functional>

#include <QStringList>

namespace soltara {
struct PendingActions;
}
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

/// The window's choices the configuration commands read and set.
struct ConfigurationChoices
{
    /// Whether an import keeps the measurement settings of another device's file out.
    std::function<bool()> guardMeasurementSettings;
    std::function<void(bool guard)> setGuardMeasurementSettings;
    /// Whether the device's flash is ready, so that a reset loses nothing.
    std::function<bool()> flashReady;
};

/// The remote commands of the configuration workflow: INI files, read, write, reset, link state,
/// the measurement-settings import choice and the flash state.
class ConfigurationRemoteCommands
{
public:
    ConfigurationRemoteCommands(feature::CommandDispatcher& dispatcher, ConfigurationChoices choices,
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
    ConfigurationChoices choices;
};

}  // namespace soltara::config
