#include "app/device_services.h"

#include <QTimer>

#include "app/state_display.h"
#include "link/eth_link.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"

namespace soltara {

DeviceServices::DeviceServices(const Controls& controls, Notifier& notifier, PendingActions& actions,
                               Clock& clock, QSettings& settings, FileChooser& files,
                               std::unique_ptr<link::SerialPortList> serialPorts)
    : linkWindow(controls),
      link(linkWindow, notifier, {}, std::move(serialPorts)),
      limits(notifier),
      commands(link, limits),
      parameterSet(limits),
      context{controls,   link,  commands, parameterSet, notifier, actions,
              dispatcher, clock, settings, operations,   files},
      parameterModule(context, limits),
      sensorModule(context),
      configurationModule(context, parameterModule.walks()),
      firmwareModule(context,
                     [this](const QString& path, QString* error) {
                         return configurationModule.exportCopyTo(path, error);
                     }),
      lookupTableModule(context),
      recorderModule(context),
      monitorHistoryModule(context),
      autoTuningModule(context),
      chartModule(context, recorderModule.cache()),
      server(
          dispatcher,
          [this] {
              return feature::LinkStatus{link.gbServiceComOK(), link.gbWrongVersionConnected()};
          },
          notifier)
{}

DeviceServices::~DeviceServices() = default;

void DeviceServices::install(ServiceCycle& cycle, feature::ServiceTasks& tasks, feature::StartupHooks& hooks,
                             StateDisplay& stateDisplay, std::function<void()> changeSoftwareTitle)
{
    for (feature::FeatureModule* module : std::initializer_list<feature::FeatureModule*>{
             &parameterModule, &sensorModule, &configurationModule, &firmwareModule, &lookupTableModule,
             &recorderModule, &monitorHistoryModule, &autoTuningModule, &chartModule}) {
        module->install(tasks, hooks);
    }

    linkWindow.attachCycle(cycle);
    linkWindow.attachParameters(parameterSet);
    linkWindow.onChangeSoftwareTitle = std::move(changeSoftwareTitle);
    linkWindow.onServiceStart = [&tasks, &hooks] { feature::runServiceStart(tasks, hooks); };
    linkWindow.onSetAddressFeature = [&hooks] { hooks.SetAddressFeature(); };

    tasks.FTDI_ComManagement = [this] { link.usb().FTDI_ComManagement(); };
    tasks.ETH_ComManagement = [this] { link.eth().ETH_ComManagement(); };
    tasks.CommSetTimeoutShort = [this] { link.CommSetTimeout(link::STimeout::Short); };
    // The result is not used: the link manager recovers the connection after the restart.
    tasks.ResetTheDevice = [this] { (void)link.ResetTheDevice(); };
    tasks.DuViTCP_Run = [this] { server.DuViTCP_Run(); };

    stateDisplay.GetDeviceStatus = [this] { return commands.GetDeviceStatus(); };

    hooks.ChangeServiceCommunication = [this] { link.ChangeServiceCommunication(); };
    hooks.CloseUsbDevice = [this] { link.usb().FTDI_CommError(); };
}

void DeviceServices::applyOptions(const link::LinkOptions& options) { link.applyOptions(options); }

void DeviceServices::configureRemote(const remote::CommandServer::Settings& settings)
{
    server.configure(settings);
}

void DeviceServices::closeConnections()
{
    link.usb().FTDI_CommError();
    link.eth().ETH_CommError();
    server.close();
}

QString DeviceServices::startVirtualDevice(QString* error)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    virtualDevice = std::make_unique<sim::VirtualDevice>(options);
    if (!virtualDevice->start(error)) {
        virtualDevice.reset();
        return {};
    }
    return QStringLiteral("127.0.0.1:%1").arg(virtualDevice->tcpPort());
}

}  // namespace soltara
