#pragma once

#include <QString>

namespace soltara::link {

/// Background colour of the connection indicator `panel_connect`.
enum class Indicator { Red, Lime, Orange, Black };

/// What the device link needs of the main window. The window implements it; no link code
/// touches a widget.
class LinkWindow
{
public:
    virtual ~LinkWindow() = default;

    // Status display.
    virtual void setStatus(const QString& text) = 0;  ///< `label_status`
    virtual void setIndicator(Indicator colour) = 0;  ///< `panel_connect`
    // The pace of the service cycle (`timer_com`), which the cycle owns: the link asks for it.
    virtual void requestPassInterval(int milliseconds) = 0;
    virtual void setPassesRunning(bool running) = 0;

    // Read at the start of every USB link pass.
    virtual QString initialComSpeedText() const = 0;       ///< `textBox_InitialComSpeed`
    virtual QString hiComSpeedText() const = 0;            ///< `textBox_HiComSpeed`
    virtual bool disableServiceCommunication() const = 0;  ///< `checkBox_DisableSericeCom`
    virtual bool setAddressModeEnabled() const = 0;        ///< `checkBox_Enable_SetAddress`

    /// `label_uc_Version` and `label_uc_BuildNumber`, texts and tags.
    virtual void showFirmwareVersion(const QString& version, const QString& build) = 0;

    virtual void ResetGraphicalElementsUponComError() = 0;

    /// The address-setting task, run by the USB link in its address-setting state.
    virtual void SetAddressFeature() = 0;

    /// The start-of-service steps between "Connected" and clearing the reset marker: sensor
    /// choices, limits, configuration, unique id, and enabling "Export Config" and "Create File".
    virtual void runServiceStartSteps() = 0;

    // Communication settings.
    virtual QString deviceAddressText() const = 0;           ///< `textBox_DeviceAddressForServiceCom`
    virtual void showDeviceAddress(int address) = 0;         ///< `label_DeviceAddressForServiceCom`
    virtual QString selectedConnectionText() const = 0;      ///< `comboBox_ServiceSoftware_Connection`
    virtual void showConnection(const QString& text) = 0;    ///< `label_ServiceSoftware_Connection`
    virtual QString ethernetHostText() const = 0;            ///< `textBox_Ethernet_IP`
    virtual void showEthernetHost(const QString& host) = 0;  ///< `label_Ethernet_IP`
    virtual void showApplicationArguments(const QString& text) = 0;  ///< `textBox_ApplicationArguments`
    virtual void ChangeSoftwareTitle() = 0;
};

}  // namespace soltara::link
