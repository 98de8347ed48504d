#include "app/device_services.h"

#include <optional>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/file_dialogs.h"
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

DeviceServices::DeviceServices(const Controls& windowControls, Notifier& messages, PendingActions& pending)
    : controls(windowControls),
      actions(pending),
      linkWindow(windowControls),
      link(linkWindow, messages, {}),
      limits(messages),
      commands(link, limits),
      statusPanel(finder(windowControls), link, commands),
      walk(finder(windowControls), link, commands, limits,
           presentation::WalkHooks{
               .loadFromIni =
                   [this](const presentation::BindingEntry& entry, QLabel* label, QWidget* control) {
                       ini.IniFile(presentation::BindingWalk::IniImport,
                                   QLatin1String(config::IniConfiguration::kSection),
                                   QLatin1String(entry.labelName), QString(), label, control);
                   },
               .saveToIni =
                   [this](const presentation::BindingEntry& entry, QLabel* label, QWidget* control) {
                       ini.IniFile(presentation::BindingWalk::IniExport,
                                   QLatin1String(config::IniConfiguration::kSection),
                                   QLatin1String(entry.labelName), QString(), label, control);
                   },
               .isSerialNumberEqual =
                   [this] {
                       return ini.IsSerialNumberEqual(
                           walk.label(QLatin1String(config::IniConfiguration::kSerialNumberKey))->text());
                   },
               .addMonitorValue = {},
               .addDumpValue = [this](
                                   std::uint32_t id, std::uint8_t inst,
                                   std::uint32_t value) { dump.CreateFile_vexapar_AddPar(id, inst, value); },
               .afterWalk =
                   [this] { statusPanel.ChekAdsSelfTestTriggerButtons(actions.gbButton_AdsSelfTest1_Start); },
           }),
      expertMeasurement(finder(windowControls), commands, messages),
      controlTool(finder(windowControls), link),
      addressSetting(finder(windowControls), link, pending, messages),
      dump(finder(windowControls), link, messages),
      notifier(messages),
      remoteConfiguration(dispatcher, windowControls, pending, link, ini, walk),
      remoteParameters(dispatcher, windowControls, pending, controlTool, walk),
      server(
          dispatcher,
          [this] {
              return remote::LinkStatus{link.gbServiceComOK, link.gbWrongVersionConnected};
          },
          messages)
{
    linkWindow.onServiceStart = [this] { initialiseServiceSteps(); };
    linkWindow.onSetAddressFeature = [this] { addressSetting.SetAddressFeature(); };
}

DeviceServices::~DeviceServices() = default;

void DeviceServices::install(QWidget& window, QTimer& timer_com, ServiceTasks& tasks, StartupHooks& hooks,
                             StateDisplay& stateDisplay, std::function<void()> changeSoftwareTitle)
{
    const auto onClick = [&](const char* button, void (DeviceServices::*handler)(QWidget*)) {
        QObject::connect(controls.get<QPushButton>(QLatin1String(button)), &QPushButton::clicked, &window,
                         [this, &window, handler] { (this->*handler)(&window); });
    };
    onClick("button_ImportConfig", &DeviceServices::ImportIniConfig);
    onClick("button_ExportConfig", &DeviceServices::ExportIniConfig);
    onClick("button_create_vexaparFile", &DeviceServices::CreateFile_vexapar);

    linkWindow.attachTimer(timer_com);
    linkWindow.onChangeSoftwareTitle = std::move(changeSoftwareTitle);

    tasks.FTDI_ComManagement = [this] { link.usb().FTDI_ComManagement(); };
    tasks.ETH_ComManagement = [this] { link.eth().ETH_ComManagement(); };
    tasks.PAR_Config = [this](int iMode) { walk.PAR_Config(iMode); };
    tasks.CommSetTimeoutShort = [this] { link.CommSetTimeout(link::STimeout::Short); };
    tasks.ResetTheDevice = [this] { link.ResetTheDevice(); };
    tasks.ServiceSpecialFunctions = [this] { statusPanel.ServiceSpecialFunctions(); };
    tasks.GetFlashStatus = [this] { GetFlashStatus(); };
    tasks.Send_vexapar_FileString = [this] { return dump.Send_vexapar_FileString(); };
    tasks.DuViTCP_Run = [this] { server.DuViTCP_Run(); };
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

namespace {

/// The chosen file of a dialog, or nothing when it was cancelled or the name is too short to be one.
std::optional<QString> chooseFile(const char* dialogName, QWidget* parent)
{
    auto dialog = makeFileDialog(QLatin1String(dialogName), parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog->selectedFiles().constFirst();
    return path.size() >= 2 ? std::optional<QString>(path) : std::nullopt;
}

}  // namespace

void DeviceServices::ImportIniConfig(QWidget* dialogParent)
{
    if (const auto path = chooseFile("openFileDialog_Ini", dialogParent)) {
        importConfigFrom(*path);
    }
}

void DeviceServices::ExportIniConfig(QWidget* dialogParent)
{
    if (const auto path = chooseFile("saveFileDialog_Ini", dialogParent)) {
        exportConfigTo(*path);
    }
}

void DeviceServices::CreateFile_vexapar(QWidget* dialogParent)
{
    if (const auto path = chooseFile("saveFileDialog_vexapar", dialogParent)) {
        createSettingsDump(*path);
    }
}

bool DeviceServices::importConfigFrom(const QString& path)
{
    QString error;
    if (ini.setIniPath(path, &error) && ini.importConfig(walk, &error)) {
        return true;
    }
    notifier.showMessage(QStringLiteral("Import Config"), error, MessageIcon::Error);
    return false;
}

bool DeviceServices::exportConfigTo(const QString& path)
{
    QString error;
    if (ini.setIniPath(path, &error) && ini.exportConfig(walk, &error)) {
        return true;
    }
    notifier.showMessage(QStringLiteral("Export Config"), error, MessageIcon::Error);
    return false;
}

bool DeviceServices::createSettingsDump(const QString& path)
{
    QString error;
    if (dump.CreateFile_vexapar(walk, path, &error)) {
        return true;
    }
    notifier.showMessage(QStringLiteral("Create vexapar File"), error, MessageIcon::Error);
    return false;
}

void DeviceServices::applyOptions(const link::LinkOptions& options) { link.applyOptions(options); }

void DeviceServices::configureRemote(const remote::CommandServer::Settings& settings)
{
    server.configure(settings);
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
