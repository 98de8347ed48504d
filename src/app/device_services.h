#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include <QString>

#include "app/feature_modules.h"
#include "app/link_window_adapter.h"
#include "feature/command_dispatcher.h"
#include "feature/running_operations.h"
#include "link/device_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"
#include "remote/command_server.h"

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
class UserDialogs;
struct PendingActions;
class StateDisplay;

/// Builds what talks to the device on the window's controls: the link, the parameter commands, the
/// parameter set and the remote command registry that every feature shares (the module context),
/// then the feature modules on it, and installs the modules' steps. The window only owns it.
class DeviceServices
{
public:
    /// `serialPorts` replaces the search for USB bridges (tests hand in an empty list).
    DeviceServices(const Controls& controls, UserDialogs& dialogs, PendingActions& actions, Clock& clock,
                   QSettings& settings, std::unique_ptr<link::SerialPortList> serialPorts);
    ~DeviceServices();

    /// Connects the link to the service timer and the window title, and has every module add its
    /// steps; the caller checks afterwards that every step the program runs is there.
    void install(ServiceCycle& cycle, StateDisplay& stateDisplay, std::function<void()> changeSoftwareTitle);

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
    presentation::ParameterSet& parameterSet() { return parameterValues; }
    /// The feature module of type `Module` (tests reach a feature's parts through it).
    template <class Module>
    Module& module()
    {
        for (const auto& candidate : modules) {
            if (auto* wanted = dynamic_cast<Module*>(candidate.get())) {
                return *wanted;
            }
        }
        throw std::logic_error("no such feature module");
    }

private:
    LinkWindowAdapter linkWindow;
    link::DeviceLink link;
    params::LimitCache limits;
    params::ParameterCommands commands;
    presentation::ParameterSet parameterValues;
    feature::CommandDispatcher dispatcher;
    feature::RunningOperations operations;
    feature::ModuleContext context;
    FeatureModules modules;
    remote::CommandServer server;
    std::unique_ptr<sim::VirtualDevice> virtualDevice;
};

}  // namespace soltara
