#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "app/link_window_adapter.h"
#include "charts/chart_module.h"
#include "config/configuration_module.h"
#include "feature/command_dispatcher.h"
#include "feature/parameter_module.h"
#include "feature/running_operations.h"
#include "firmware/firmware_module.h"
#include "link/device_link.h"
#include "lut/lookup_table_module.h"
#include "monitor/monitor_history_module.h"
#include "monitor/recorder_module.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "remote/command_server.h"
#include "sensors/sensor_module.h"
#include "tuning/auto_tuning_module.h"

class QSettings;
class QTimer;

namespace soltara::sim {
class VirtualDevice;
}
namespace soltara::link {
class SerialPortList;
}

namespace soltara {

class Clock;
class Controls;
class Notifier;
struct PendingActions;
class StateDisplay;

/// Builds what talks to the device on the window's controls: the link, the parameter commands and
/// the remote command registry that every feature shares (the module context), then the feature
/// modules on it, and installs the modules' tasks and hooks. The window only owns it.
class DeviceServices
{
public:
    /// `serialPorts` replaces the search for USB bridges (tests hand in an empty list).
    DeviceServices(const Controls& controls, Notifier& notifier, PendingActions& actions, Clock& clock,
                   QSettings& settings, FileChooser& files,
                   std::unique_ptr<link::SerialPortList> serialPorts);
    ~DeviceServices();

    /// Connects the link to the service timer and the window title, and has every module fill its
    /// task and hook slots; the caller checks afterwards that none stayed empty.
    void install(ServiceCycle& cycle, feature::ServiceTasks& tasks, feature::StartupHooks& hooks,
                 StateDisplay& stateDisplay, std::function<void()> changeSoftwareTitle);

    /// Settings from the command line, applied before the first connection.
    void applyOptions(const link::LinkOptions& options);
    void configureRemote(const remote::CommandServer::Settings& settings);

    /// Closing: the device's connection (serial port or TCP) and the remote command interface's
    /// sockets are released.
    void closeConnections();

    /// Starts the built-in virtual device on a free loopback port; returns "127.0.0.1:port", or an
    /// empty text (and `error`) when it could not start.
    QString startVirtualDevice(QString* error);

    link::DeviceLink& deviceLink() { return link; }
    feature::CommandDispatcher& commandDispatcher() { return dispatcher; }
    remote::CommandServer& commandServer() { return server; }
    const feature::RunningOperations& runningOperations() const { return operations; }
    feature::ParameterModule& parameters() { return parameterModule; }
    config::ConfigurationModule& configuration() { return configurationModule; }
    sensors::SensorModule& sensors() { return sensorModule; }
    firmware::FirmwareModule& firmware() { return firmwareModule; }
    lut::LookupTableModule& lookupTables() { return lookupTableModule; }
    monitor::RecorderModule& recorder() { return recorderModule; }
    monitor::MonitorHistoryModule& monitorHistory() { return monitorHistoryModule; }
    tuning::AutoTuningModule& autoTuning() { return autoTuningModule; }
    charts::ChartModule& charts() { return chartModule; }

private:
    LinkWindowAdapter linkWindow;
    link::DeviceLink link;
    params::LimitCache limits;
    params::ParameterCommands commands;
    presentation::ParameterSet parameterSet;
    feature::CommandDispatcher dispatcher;
    feature::RunningOperations operations;
    feature::ModuleContext context;
    feature::ParameterModule parameterModule;
    sensors::SensorModule sensorModule;
    config::ConfigurationModule configurationModule;
    firmware::FirmwareModule firmwareModule;
    lut::LookupTableModule lookupTableModule;
    monitor::RecorderModule recorderModule;
    monitor::MonitorHistoryModule monitorHistoryModule;
    tuning::AutoTuningModule autoTuningModule;
    charts::ChartModule chartModule;
    remote::CommandServer server;
    std::unique_ptr<sim::VirtualDevice> virtualDevice;
};

}  // namespace soltara
