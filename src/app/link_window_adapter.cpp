/*
 * Connects the device link to the window's controls in both directions. User choices flow inward:
 * the constructor takes a first copy, change signals call readSettings again, and the link reads
 * the resulting linkSettings through settings(). Results flow outward as label texts, a panel
 * colour, and calls passed on to the service cycle, the parameter set and the step callbacks.
 * Those receivers are attached after construction; a call that comes before its receiver is
 * dropped, not kept for later.
 */
#include "app/link_window_adapter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

#include "app/service_cycle.h"
#include "common/controls.h"
#include "presentation/parameter_set.h"

namespace soltara {
namespace {

// Red is the fallback: it leaves the switch and shares the last return with any value outside the
// four. With no default label, compilers can warn when a new Indicator value has no case.
QColor indicatorColour(link::Indicator colour)
{
    switch (colour) {
        case link::Indicator::Lime:
            return {0, 255, 0};
        case link::Indicator::Orange:
            return {255, 165, 0};
        case link::Indicator::Black:
            return {0, 0, 0};
        case link::Indicator::Red:
            break;
    }
    return {255, 0, 0};
}

// Calling an empty std::function throws std::bad_function_call, so a step the window has not set
// is skipped.
void run(const std::function<void()>& step)
{
    if (step) {
        step();
    }
}

}  // namespace

LinkWindowAdapter::LinkWindowAdapter(const Controls& controls)
    : label_status(controls.get<QLabel>(QStringLiteral("label_status"))),
      panel_connect(controls.get<QFrame>(QStringLiteral("panel_connect"))),
      textBox_InitialComSpeed(controls.get<QLineEdit>(QStringLiteral("textBox_InitialComSpeed"))),
      textBox_HiComSpeed(controls.get<QLineEdit>(QStringLiteral("textBox_HiComSpeed"))),
      checkBox_DisableSericeCom(controls.get<QCheckBox>(QStringLiteral("checkBox_DisableSericeCom"))),
      checkBox_Enable_SetAddress(controls.get<QCheckBox>(QStringLiteral("checkBox_Enable_SetAddress"))),
      label_Bar_ObjectTemp1(controls.get<QLabel>(QStringLiteral("label_Bar_ObjectTemp1"))),
      textBox_DeviceAddressForServiceCom(
          controls.get<QLineEdit>(QStringLiteral("textBox_DeviceAddressForServiceCom"))),
      label_DeviceAddressForServiceCom(
          controls.get<QLabel>(QStringLiteral("label_DeviceAddressForServiceCom"))),
      comboBox_ServiceSoftware_Connection(
          controls.get<QComboBox>(QStringLiteral("comboBox_ServiceSoftware_Connection"))),
      label_ServiceSoftware_Connection(
          controls.get<QLabel>(QStringLiteral("label_ServiceSoftware_Connection"))),
      textBox_Ethernet_IP(controls.get<QLineEdit>(QStringLiteral("textBox_Ethernet_IP"))),
      label_Ethernet_IP(controls.get<QLabel>(QStringLiteral("label_Ethernet_IP"))),
      textBox_ApplicationArguments(controls.get<QLineEdit>(QStringLiteral("textBox_ApplicationArguments")))
{
    // The signals below report only later changes; without this first read the link would see
    // default settings until something is edited.
    readSettings();
    // Every change reaches the settings at once, also one made by the program (command line, INI).
    const auto reread = [this] { readSettings(); };
    // textChanged and, below, toggled also fire on setText and setChecked; textEdited and clicked
    // would miss those.
    for (QLineEdit* box : {textBox_InitialComSpeed, textBox_HiComSpeed, textBox_DeviceAddressForServiceCom,
                           textBox_Ethernet_IP}) {
        settingWatches.push_back(QObject::connect(box, &QLineEdit::textChanged, reread));
    }
    for (QCheckBox* box : {checkBox_DisableSericeCom, checkBox_Enable_SetAddress}) {
        settingWatches.push_back(QObject::connect(box, &QCheckBox::toggled, reread));
    }
    settingWatches.push_back(
        QObject::connect(comboBox_ServiceSoftware_Connection, &QComboBox::currentTextChanged, reread));
}

LinkWindowAdapter::~LinkWindowAdapter()
{
    // The controls can outlive the adapter.
    for (const auto& watch : settingWatches) {
        // The lambda holds `this` and the connection has no context object, so Qt would keep it
        // until the control dies, and a later edit would call into a destroyed adapter.
        QObject::disconnect(watch);
    }
}

// Copies all seven values whichever control changed, as typed and unchecked. Typing address 12
// stores "1" first and then "12", so a reader of the settings must expect half-entered text.
void LinkWindowAdapter::readSettings()
{
    linkSettings.initialComSpeed = textBox_InitialComSpeed->text();
    linkSettings.hiComSpeed = textBox_HiComSpeed->text();
    linkSettings.serviceCommunicationDisabled = checkBox_DisableSericeCom->isChecked();
    linkSettings.setAddressModeEnabled = checkBox_Enable_SetAddress->isChecked();
    linkSettings.deviceAddress = textBox_DeviceAddressForServiceCom->text();
    linkSettings.connection = comboBox_ServiceSoftware_Connection->currentText();
    linkSettings.ethernetHost = textBox_Ethernet_IP->text();
}

void LinkWindowAdapter::setStatus(const QString& text) { label_status->setText(text); }

void LinkWindowAdapter::setIndicator(link::Indicator colour)
{
    QPalette palette = panel_connect->palette();
    // Only the Window role changes, for the active, inactive and disabled states alike, so the
    // panel keeps its colour when the window loses focus.
    palette.setColor(QPalette::Window, indicatorColour(colour));
    panel_connect->setPalette(palette);
}

void LinkWindowAdapter::requestPassInterval(int milliseconds)
{
    if (serviceCycle) {
        serviceCycle->requestPassInterval(milliseconds);
    }
}

void LinkWindowAdapter::setPassesRunning(bool running)
{
    if (serviceCycle) {
        serviceCycle->setPassesRunning(running);
    }
}

void LinkWindowAdapter::showFirmwareVersion(const QString& version, const QString& build)
{
    if (parameters) {
        const std::pair<const char*, const QString&> shown[] = {{"label_uc_Version", version},
                                                                {"label_uc_BuildNumber", build}};
        for (const auto& [name, value] : shown) {
            // A set without one of the two labels skips just that one; the other is still shown.
            if (const auto index = parameters->indexOf(QLatin1String(name))) {
                parameters->setShown(*index, value, value);
            }
        }
    }
}

// Puts back the background of the style's own palette, not a remembered earlier colour.
void LinkWindowAdapter::ResetGraphicalElementsUponComError()
{
    QPalette palette = label_Bar_ObjectTemp1->palette();
    palette.setColor(QPalette::Window,
                     label_Bar_ObjectTemp1->style()->standardPalette().color(QPalette::Window));
    label_Bar_ObjectTemp1->setPalette(palette);
}

void LinkWindowAdapter::SetAddressFeature() { run(onSetAddressFeature); }

void LinkWindowAdapter::runServiceStartSteps() { run(onServiceStart); }

void LinkWindowAdapter::showDeviceAddress(int address)
{
    // Writes to the label, not to the address text box: the user's entry stays, and no textChanged
    // sets off another readSettings.
    label_DeviceAddressForServiceCom->setText(QString::number(address));
}

void LinkWindowAdapter::showConnection(const QString& text)
{
    label_ServiceSoftware_Connection->setText(text);
}

void LinkWindowAdapter::showEthernetHost(const QString& host)
{
    label_Ethernet_IP->setText(host);
    // A host name longer than the label shows whole here.
    label_Ethernet_IP->setToolTip(host);
}

void LinkWindowAdapter::showApplicationArguments(const QString& text)
{
    // This text box is not a watched one, so filling it leaves linkSettings as they are.
    textBox_ApplicationArguments->setText(text);
}

void LinkWindowAdapter::ChangeSoftwareTitle() { run(onChangeSoftwareTitle); }

}  // namespace soltara
