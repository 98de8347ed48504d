#pragma once

#include <functional>
#include <vector>

#include <QMetaObject>

#include "link/link_window.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;

namespace soltara::presentation {
class ParameterSet;
}

namespace soltara {

class Controls;
class ServiceCycle;

/// The window side of the device link: the controls it reads and writes, the service timer, and
/// the steps it asks the window to take.
class LinkWindowAdapter : public link::LinkWindow
{
public:
    explicit LinkWindowAdapter(const Controls& controls);
    ~LinkWindowAdapter() override;

    LinkWindowAdapter(const LinkWindowAdapter&) = delete;
    LinkWindowAdapter& operator=(const LinkWindowAdapter&) = delete;

    /// The service cycle, whose pace the link asks for.
    void attachCycle(ServiceCycle& cycle) { serviceCycle = &cycle; }
    /// The set that shows the firmware version the identification found.
    void attachParameters(presentation::ParameterSet& set) { parameters = &set; }

    std::function<void()> onSetAddressFeature;
    std::function<void()> onServiceStart;
    std::function<void()> onChangeSoftwareTitle;

    void setStatus(const QString& text) override;
    void setIndicator(link::Indicator colour) override;
    void requestPassInterval(int milliseconds) override;
    void setPassesRunning(bool running) override;
    const link::LinkSettings& settings() const override { return linkSettings; }
    void showFirmwareVersion(const QString& version, const QString& build) override;
    void ResetGraphicalElementsUponComError() override;
    void SetAddressFeature() override;
    void runServiceStartSteps() override;
    void showDeviceAddress(int address) override;
    void showConnection(const QString& text) override;
    void showEthernetHost(const QString& host) override;
    void showApplicationArguments(const QString& text) override;
    void ChangeSoftwareTitle() override;

private:
    /// Takes the user's choices from the controls into `linkSettings`.
    void readSettings();

    ServiceCycle* serviceCycle = nullptr;
    presentation::ParameterSet* parameters = nullptr;
    link::LinkSettings linkSettings;
    std::vector<QMetaObject::Connection> settingWatches;
    QLabel* label_status;
    QFrame* panel_connect;
    QLineEdit* textBox_InitialComSpeed;
    QLineEdit* textBox_HiComSpeed;
    QCheckBox* checkBox_DisableSericeCom;
    QCheckBox* checkBox_Enable_SetAddress;
    QLabel* label_Bar_ObjectTemp1;
    QLineEdit* textBox_DeviceAddressForServiceCom;
    QLabel* label_DeviceAddressForServiceCom;
    QComboBox* comboBox_ServiceSoftware_Connection;
    QLabel* label_ServiceSoftware_Connection;
    QLineEdit* textBox_Ethernet_IP;
    QLabel* label_Ethernet_IP;
    QLineEdit* textBox_ApplicationArguments;
};

}  // namespace soltara
