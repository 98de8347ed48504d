#include "presentation/status_panel.h"

#include <stdexcept>

#include <QLabel>
#include <QStyle>

#include "common/controls.h"
#include "common/notifier.h"
#include "link/device_link.h"
#include "params/parameter_commands.h"
#include "params/parameter_payloads.h"

namespace soltara::presentation {
namespace {

const QColor kLime(0, 255, 0);
const QColor kOrange(255, 165, 0);
const QColor kGray(128, 128, 128);

/// A background colour, or the label's normal one.
void setBackground(QLabel* label, const QColor* colour)
{
    label->setAutoFillBackground(colour != nullptr);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window,
                     colour ? *colour : label->style()->standardPalette().color(QPalette::Window));
    label->setPalette(palette);
}

QString offOnText(std::int32_t value)
{
    switch (value) {
        case 0:
            return QStringLiteral("Off");
        case 1:
            return QStringLiteral("On");
        default:
            return QStringLiteral("NA");
    }
}

}  // namespace

StatusPanel::StatusPanel(const Controls& controls, link::DeviceLink& deviceLink,
                         params::ParameterCommands& parameterCommands)
    : link(deviceLink), commands(parameterCommands)
{
    const auto get = [&](const char* name) { return controls.get<QLabel>(QString::fromLatin1(name)); };
    sensorTypeSource = get("label_PAR_TOBJ_SENS_TYPE1");
    sensorType = get("label_ObjectSensorType1");
    objectTemperatureSource = get("label_PAR_OBJ1_TEMPERATURE");
    currentSource = get("label_PAR_TEC1_Act_I");
    voltageSource = get("label_PAR_TEC1_Act_U");
    barObjectTemperature = get("label_Bar_ObjectTemp1");
    barCurrent = get("label_Bar_ActCurrent1");
    barVoltage = get("label_Bar_ActVoltage1");
    laserStatus[0] = get("label_PAR_LDD_EN_STATUS");
    laserStatus[1] = get("label_PAR_LDD_EN_STATUS_2");
    modulation[0] = get("label_PAR_LDD_MODE");
    modulation[1] = get("label_PAR_LDD_MODE_2");
    pulse[0] = get("label_PAR_LDD_DIG_PULSE_EN");
    pulse[1] = get("label_PAR_LDD_DIG_PULSE_EN_2");
    for (int channel = 0; channel < 3; ++channel) {
        const QString base = QStringLiteral("label_PAR_LDD_DIG_EN%1").arg(channel + 1);
        digitalEnable[channel][0] = controls.get<QLabel>(base);
        digitalEnable[channel][1] = controls.get<QLabel>(base + QStringLiteral("_2"));
    }
}

std::int32_t StatusPanel::readOrZero(std::uint32_t id, std::uint32_t instance)
{
    // The panel is redrawn in every pass; a value that could not be read shows as 0 ("Off") until
    // the next pass reads it again.
    return commands.PAR_Get(id, instance).value().value_or(0);
}

void StatusPanel::showPair(QLabel* first, QLabel* second, const QString& text)
{
    first->setText(text);
    second->setText(text);
}

void StatusPanel::ServiceSpecialFunctions()
{
    sensorType->setText(sensorTypeSource->text());
    barObjectTemperature->setText(objectTemperatureSource->text() + QStringLiteral(" °C"));
    barCurrent->setText(currentSource->text() + QStringLiteral(" A"));
    barVoltage->setText(voltageSource->text() + QStringLiteral(" V"));

    switch (readOrZero(kStabilityState, 1)) {
        case 0:
            setBackground(barObjectTemperature, nullptr);
            break;
        case 1:
            setBackground(barObjectTemperature, &kOrange);
            break;
        case 2:
            setBackground(barObjectTemperature, &kLime);
            break;
        default:
            break;
    }

    const std::int32_t laser = readOrZero(kLaserEnable, 1);
    showPair(laserStatus[0], laserStatus[1], offOnText(laser));
    setBackground(laserStatus[1], laser == 1 ? &kLime : &kGray);

    const std::int32_t mode = readOrZero(kModulationMode, 1);
    showPair(modulation[0], modulation[1],
             mode == 0   ? QStringLiteral("Analog")
             : mode == 1 ? QStringLiteral("Digital")
                         : QStringLiteral("NA"));

    showPair(pulse[0], pulse[1], offOnText(readOrZero(kPulseEnable, 1)));

    for (int channel = 0; channel < 3; ++channel) {
        showPair(digitalEnable[channel][0], digitalEnable[channel][1],
                 offOnText(readOrZero(kDigitalEnable, static_cast<std::uint32_t>(channel + 1))));
    }
}

void StatusPanel::ChekAdsSelfTestTriggerButtons(bool& requested)
{
    if (!requested) {
        return;
    }
    requested = false;
    const auto payload = params::payload::writeVexa(kSelfCheckTrigger, 1, 1);
    const auto written = link.Service_Set(0, payload);
    if (!written && !written.failure().endsLink()) {
        link.notifier().DebugMsg(QStringLiteral("Self check not started: %1").arg(written.failure().text()));
    }
}

}  // namespace soltara::presentation
