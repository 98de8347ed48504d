/*
 * Holds together the objects that talk to the device and ties them to the service cycle. The
 * constructor builds the link, the parameter layer, the shared context and the modules on it;
 * install then registers the named steps and callbacks that lead back into these objects, so it
 * has to run before the cycle does. At the end, closeConnections releases the ports and sockets,
 * and the destructor takes the modules down.
 */
#include "app/device_services.h"

#include <QTimer>

#include "app/service_cycle.h"
#include "app/state_display.h"
#include "app/step_tables.h"
#include "feature/user_dialogs.h"
#include "link/eth_link.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"

namespace soltara {

// Members are built in the order the class declares them, not in the order written here.
// dispatcher and operations have no entry in this list but are declared before context, which
// needs them; keep that order when moving members.
DeviceServices::DeviceServices(const Controls& controls, UserDialogs& dialogs, PendingActions& actions,
                               Clock& clock, QSettings& settings,
                               std::unique_ptr<link::SerialPortList> serialPorts)
    : linkWindow(controls),
      link(linkWindow, dialogs, {}, std::move(serialPorts)),
      limits(dialogs),
      commands(link, limits),
      parameterValues(limits),
      context{controls, link,       commands, parameterValues, dialogs,
              actions,  dispatcher, clock,    settings,        operations},
      modules(buildFeatureModules(context, limits)),
      server(
          dispatcher,
          [this] {
              return feature::LinkStatus{link.gbServiceComOK(), link.gbWrongVersionConnected()};
          },
          dialogs)
{}

DeviceServices::~DeviceServices()
{
    // Later modules use earlier ones (the charts read the recorder's cache).
    while (!modules.empty()) {
        // Popped one at a time from the back, because a vector does not promise in which order it
        // destroys its elements.
        modules.pop_back();
    }
}

void DeviceServices::install(ServiceCycle& cycle, StateDisplay& stateDisplay,
                             std::function<void()> changeSoftwareTitle)
{
    feature::Steps& steps = cycle.steps;
    for (const auto& module : modules) {
        module->install(steps);
    }

    linkWindow.attachCycle(cycle);
    linkWindow.attachParameters(parameterValues);
    linkWindow.onChangeSoftwareTitle = std::move(changeSoftwareTitle);
    // The callbacks and steps from here on hold references to the cycle's steps, to stateDisplay
    // and to this object, so none may be called once those are gone.
    linkWindow.onServiceStart = [&steps] {
        for (const std::string_view step : serviceStartSteps()) {
            steps.run(step);
        }
    };
    linkWindow.onSetAddressFeature = [&steps] { steps.run("SetAddressFeature"); };

    steps.add("FTDI_ComManagement", [this] { link.usb().FTDI_ComManagement(); });
    steps.add("ETH_ComManagement", [this] { link.eth().ETH_ComManagement(); });
    steps.add("CommSetTimeoutShort", [this] { link.CommSetTimeout(link::STimeout::Short); });
    // The result is not used: the link manager recovers the connection after the restart.
    steps.add("ResetTheDevice", [this] { (void)link.ResetTheDevice(); });
    steps.add("DuViTCP_Run", [this] { server.DuViTCP_Run(); });
    steps.add("SetStateInfo", [&stateDisplay] { stateDisplay.SetStateInfo(); });
    steps.add("ChangeServiceCommunication", [this] { link.ChangeServiceCommunication(); });
    steps.add("CloseUsbDevice", [this] { link.usb().FTDI_CommError(); });

    stateDisplay.GetDeviceStatus = [this] { return commands.GetDeviceStatus(); };
}

void DeviceServices::applyOptions(const link::LinkOptions& options) { link.applyOptions(options); }

void DeviceServices::configureRemote(const remote::CommandServer::Settings& settings)
{
    server.configure(settings);
}

void DeviceServices::closeConnections()
{
    // Both transports are closed without asking which one is in use.
    link.usb().FTDI_CommError();
    link.eth().ETH_CommError();
    server.close();
}

QString DeviceServices::startVirtualDevice(QString* error)
{
    sim::DeviceOptions options;
    // Port 0 leaves the choice to the system, so the real number is read from tcpPort() after the
    // start.
    options.tcpPort = 0;
    virtualDevice = std::make_unique<sim::VirtualDevice>(options);
    if (!virtualDevice->start(error)) {
        virtualDevice.reset();
        return {};
    }
    return QStringLiteral("127.0.0.1:%1").arg(virtualDevice->tcpPort());
}

}  // namespace soltara
