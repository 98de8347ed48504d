#pragma once

#include "feature/steps.h"

class QSettings;

namespace soltara {
class Clock;
class Controls;
class UserDialogs;
struct PendingActions;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}
namespace soltara::params {
class ParameterCommands;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::feature {

class CommandDispatcher;
class RunningOperations;

/// What a feature module is built from: the window's controls, the device and its configuration as
/// data, the user (messages and file dialogs), the request flags, the remote command registry, time,
/// the user's settings and the registry of long operations.
/// All of it outlives the module.
struct ModuleContext
{
    const Controls& controls;
    link::DeviceLink& link;
    params::ParameterCommands& parameters;
    presentation::ParameterSet& parameterSet;
    UserDialogs& dialogs;
    PendingActions& actions;
    CommandDispatcher& dispatcher;
    Clock& clock;
    QSettings& settings;
    RunningOperations& operations;
};

/// One subsystem's wiring: it registers its remote commands and connects its buttons when it is
/// built, and adds its named steps (pass steps, start-of-service, start-up and closing steps) in
/// `install`. The program checks afterwards that every step it runs was added, and nothing else.
class FeatureModule
{
public:
    virtual ~FeatureModule() = default;

    virtual void install(Steps& steps) = 0;

protected:
    FeatureModule() = default;
    FeatureModule(const FeatureModule&) = default;
    FeatureModule& operator=(const FeatureModule&) = default;
};

}  // namespace soltara::feature
