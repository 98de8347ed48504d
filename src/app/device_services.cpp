#include "app/device_services.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/form1.h"
#include "app/service_cycle.h"
#include "app/state_display.h"
#include "common/controls.h"
#include "common/pending_actions.h"
#include "link/eth_link.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"

namespace soltara {
namespace {

std::function<QWidget*(const QString&)> finder(const Controls& controls)
{
    return [&controls](const QString& name) { return controls.find(name); };
}

}  // namespace

DeviceServices::DeviceServices(const Controls& windowControls, Notifier& notifier, PendingActions& pending)
    : controls(windowControls),
      actions(pending),
      linkWindow(windowControls),
      link(linkWindow, notifier, {}),
      limits(notifier),
      commands(link, limits),
      statusPanel(finder(windowControls), link, commands),
      walk(finder(windowControls), link, commands, limits,
           presentation::WalkHooks{
               .loadFromIni = {},
               .saveToIni = {},
               .isSerialNumberEqual = {},
               .addMonitorValue = {},
               .addDumpValue = {},
               .afterWalk = [this] { statusPanel.ChekAdsSelfTestTriggerButtons(actions.gbButton_AdsSelfTest1_Start); },
           }),
      expertMeasurement(finder(windowControls), commands, notifier),
      controlTool(finder(windowControls), link),
      addressSetting(finder(windowControls), link, pending, notifier)
{
    linkWindow.onServiceStart = [this] { initialiseServiceSteps(); };
    linkWindow.onSetAddressFeature = [this] { addressSetting.SetAddressFeature(); };
}

DeviceServices::~DeviceServices() = default;

void DeviceServices::install(QTimer& timer_com, ServiceTasks& tasks, StartupHooks& hooks,
                             StateDisplay& stateDisplay, std::function<void()> changeSoftwareTitle)
{
    linkWindow.attachTimer(timer_com);
    linkWindow.onChangeSoftwareTitle = std::move(changeSoftwareTitle);

    tasks.FTDI_ComManagement = [this] { link.usb().FTDI_ComManagement(); };
    tasks.ETH_ComManagement = [this] { link.eth().ETH_ComManagement(); };
    tasks.PAR_Config = [this](int iMode) { walk.PAR_Config(iMode); };
    tasks.CommSetTimeoutShort = [this] { link.CommSetTimeout(link::STimeout::Short); };
    tasks.ResetTheDevice = [this] { link.ResetTheDevice(); };
    tasks.ServiceSpecialFunctions = [this] { statusPanel.ServiceSpecialFunctions(); };
    tasks.GetFlashStatus = [this] { GetFlashStatus(); };
    tasks.Control_ReadParameter = [this] { return controlTool.Control_ReadParameter(); };
    tasks.Control_SetAsFloatParameter = [this] { return controlTool.Control_SetAsFloatParameter(); };
    tasks.Control_SetAsintParameter = [this] { return controlTool.Control_SetAsintParameter(); };
    tasks.Control_SendReset = [this] { return controlTool.Control_SendReset(); };
    tasks.Control_ReadLimit = [this] { return controlTool.Control_ReadLimit(); };

    stateDisplay.GetDeviceStatus = [this](int& code) {
        std::int32_t status = 0;
        if (commands.GetDeviceStatus(status) != 0) {
            return true;
        }
        code = status;
        return false;
    };

    hooks.ChangeServiceCommunication = [this] { link.ChangeServiceCommunication(); };
    hooks.PAR_LimitStoreInitialize = [this] { limits.PAR_LimitStoreInitialize(); };
    hooks.CloseUsbDevice = [this] { link.usb().FTDI_CommError(); };
}

void DeviceServices::applyOptions(const link::LinkOptions& options)
{
    link.applyOptions(options);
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

void DeviceServices::initialiseServiceSteps()
{
    expertMeasurement.ExpObjectRCurrent_Run();
    walk.PAR_Config(presentation::BindingWalk::Limits);
    walk.PAR_Config(presentation::BindingWalk::Read);
    UpdateUniqueId();
    controls.get<QPushButton>(QStringLiteral("button_ExportConfig"))->setEnabled(true);
    controls.get<QPushButton>(QStringLiteral("button_create_vexaparFile"))->setEnabled(true);
}

void DeviceServices::GetFlashStatus()
{
    // While the device writes its flash a reset would lose the data being saved.
    if (const auto status = commands.readFlashStatus()) {
        controls.get<QPushButton>(QStringLiteral("button_Reset"))->setEnabled(*status != 1);
    }
}

void DeviceServices::UpdateUniqueId()
{
    if (const auto id = commands.readUniqueId()) {
        auto* label = controls.get<QLabel>(QStringLiteral("label_UniqueId"));
        label->setText(*id);
        label->setProperty("tag", *id);
    }
}

}  // namespace soltara
