#pragma once

#include <memory>

#include <QString>

#include "app/link_window_adapter.h"
#include "config/ini_configuration.h"
#include "config/settings_dump.h"
#include "link/routing.h"
#include "params/address_setting.h"
#include "params/control_tool.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/binding_walk.h"
#include "presentation/status_panel.h"
#include "remote/command_dispatcher.h"
#include "remote/command_server.h"
#include "remote/configuration_commands.h"
#include "remote/parameter_commands.h"
#include "sensors/adc_variant.h"

class QTimer;
class QWidget;

namespace soltara::sim {
class VirtualDevice;
}

namespace soltara {

class Controls;
class Notifier;
struct PendingActions;
struct ServiceTasks;
struct StartupHooks;
class StateDisplay;

/// Everything that talks to the device, built on the window's controls: the link, the parameter
/// commands and limits, the binding walk, the status panel and the measurement variant. It fills
/// the service cycle's tasks and the start-up hooks; the window only owns it.
class DeviceServices
{
public:
    DeviceServices(const Controls& controls, Notifier& notifier, PendingActions& actions);
    ~DeviceServices();

    /// Connects the link to the service timer and the window title, and fills the task slots.
    void install(QWidget& window, QTimer& timer_com, ServiceTasks& tasks, StartupHooks& hooks,
                 StateDisplay& stateDisplay, std::function<void()> changeSoftwareTitle);

    /// The handlers of "Import Config", "Export Config" and "Create File": a file dialog, then the file.
    void ImportIniConfig(QWidget* dialogParent);
    void ExportIniConfig(QWidget* dialogParent);
    void CreateFile_vexapar(QWidget* dialogParent);

    /// The same without a dialog (tests, remote commands); each reports its own failure.
    bool importConfigFrom(const QString& path);
    bool exportConfigTo(const QString& path);
    bool createSettingsDump(const QString& path);

    /// Settings from the command line, applied before the first connection.
    void applyOptions(const link::LinkOptions& options);
    void configureRemote(const remote::CommandServer::Settings& settings);
    remote::CommandServer& commandServer() { return server; }

    /// Starts the built-in virtual device on a free loopback port; returns "127.0.0.1:port", or an
    /// empty text (and `error`) when it could not start.
    QString startVirtualDevice(QString* error);

    link::DeviceLink& deviceLink() { return link; }
    params::LimitCache& limitCache() { return limits; }
    presentation::BindingWalk& bindingWalk() { return walk; }
    config::IniConfiguration& iniConfiguration() { return ini; }
    params::ControlTool& parameterTool() { return controlTool; }

private:
    void initialiseServiceSteps();
    void GetFlashStatus();
    void UpdateUniqueId();

    const Controls& controls;
    PendingActions& actions;
    LinkWindowAdapter linkWindow;
    link::DeviceLink link;
    params::LimitCache limits;
    params::ParameterCommands commands;
    presentation::StatusPanel statusPanel;
    presentation::BindingWalk walk;
    sensors::ExpertMeasurement expertMeasurement;
    params::ControlTool controlTool;
    params::AddressSetting addressSetting;
    config::IniConfiguration ini;
    config::SettingsDump dump;
    Notifier& notifier;
    remote::CommandDispatcher dispatcher;
    remote::ConfigurationCommands remoteConfiguration;
    remote::ParameterCommands remoteParameters;
    remote::CommandServer server;
    std::unique_ptr<sim::VirtualDevice> virtualDevice;
};

}  // namespace soltara
