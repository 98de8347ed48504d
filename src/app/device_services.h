#pragma once

#include <memory>

#include <QString>

#include "app/link_window_adapter.h"
#include "link/routing.h"
#include "params/address_setting.h"
#include "params/control_tool.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/binding_walk.h"
#include "presentation/status_panel.h"
#include "sensors/adc_variant.h"

class QTimer;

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
    void install(QTimer& timer_com, ServiceTasks& tasks, StartupHooks& hooks, StateDisplay& stateDisplay,
                 std::function<void()> changeSoftwareTitle);

    /// Settings from the command line, applied before the first connection.
    void applyOptions(const link::LinkOptions& options);

    /// Starts the built-in virtual device on a free loopback port; returns "127.0.0.1:port", or an
    /// empty text (and `error`) when it could not start.
    QString startVirtualDevice(QString* error);

    link::DeviceLink& deviceLink() { return link; }
    params::LimitCache& limitCache() { return limits; }
    presentation::BindingWalk& bindingWalk() { return walk; }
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
    std::unique_ptr<sim::VirtualDevice> virtualDevice;
};

}  // namespace soltara
