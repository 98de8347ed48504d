#pragma once

#include <QString>

namespace soltara::link {

/// Background colour of the connection indicator `panel_connect`.
enum class Indicator { Red, Lime, Orange, Black };

/// What the user chose for the connection. The window keeps it up to date as its controls change;
/// the link reads it, never the controls.
struct LinkSettings
{
    QString initialComSpeed;                    ///< `textBox_InitialComSpeed`
    QString hiComSpeed;                         ///< `textBox_HiComSpeed`
    bool serviceCommunicationDisabled = false;  ///< `checkBox_DisableSericeCom`
    bool setAddressModeEnabled = false;         ///< `checkBox_Enable_SetAddress`
    QString deviceAddress;                      ///< `textBox_DeviceAddressForServiceCom`
    QString connection;                         ///< `comboBox_ServiceSoftware_Connection`
    QString ethernetHost;                       ///< `textBox_Ethernet_IP`
};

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

    /// The user's connection choices as they stand now.
    virtual const LinkSettings& settings() const = 0;

    /// `label_uc_Version` and `label_uc_BuildNumber`, texts and tags.
    virtual void showFirmwareVersion(const QString& version, const QString& build) = 0;

    virtual void ResetGraphicalElementsUponComError() = 0;

    /// The address-setting task, run by the USB link in its address-setting state.
    virtual void SetAddressFeature() = 0;

    /// The start-of-service steps between "Connected" and clearing the reset marker: sensor
    /// choices, limits, configuration, unique id, and enabling "Export Config" and "Create File".
    virtual void runServiceStartSteps() = 0;

    // Communication settings.
    virtual void showDeviceAddress(int address) = 0;                 ///< `label_DeviceAddressForServiceCom`
    virtual void showConnection(const QString& text) = 0;            ///< `label_ServiceSoftware_Connection`
    virtual void showEthernetHost(const QString& host) = 0;          ///< `label_Ethernet_IP`
    virtual void showApplicationArguments(const QString& text) = 0;  ///< `textBox_ApplicationArguments`
    virtual void ChangeSoftwareTitle() = 0;
};

}  // namespace soltara::link
