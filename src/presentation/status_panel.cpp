#include "presentation/status_panel.h"

#include <stdexcept>

#include <QLabel>
#include <QStyle>

#include "common/controls.h"
#include "common/notifier.h"
#include "link/device_link.h"
#include "params/parameter_commands.h"
#include "params/parameter_payloads.h"
#include "presentation/parameter_set.h"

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

StatusPanel::StatusPanel(const Controls& controls, ParameterSet& parameterSet, link::DeviceLink& deviceLink,
                         params::ParameterCommands& parameterCommands)
    : set(parameterSet), link(deviceLink), commands(parameterCommands)
{
    const auto get = [&](const char* name) { return controls.get<QLabel>(QString::fromLatin1(name)); };
    const auto entry = [&](const QString& name) {
        const auto index = set.indexOf(name);
        if (!index) {
            throw std::logic_error("status panel: no parameter entry " + name.toStdString());
        }
        return *index;
    };
    sensorType = get("label_ObjectSensorType1");
    barObjectTemperature = get("label_Bar_ObjectTemp1");
    barCurrent = get("label_Bar_ActCurrent1");
    barVoltage = get("label_Bar_ActVoltage1");
    laserStatusOnMain = get("label_PAR_LDD_EN_STATUS_2");
    sensorTypeSource = entry(QStringLiteral("label_PAR_TOBJ_SENS_TYPE1"));
    objectTemperatureSource = entry(QStringLiteral("label_PAR_OBJ1_TEMPERATURE"));
    currentSource = entry(QStringLiteral("label_PAR_TEC1_Act_I"));
    voltageSource = entry(QStringLiteral("label_PAR_TEC1_Act_U"));
    for (const auto& [pair, base] : {std::pair{&laserStatus, QStringLiteral("label_PAR_LDD_EN_STATUS")},
                                     std::pair{&modulation, QStringLiteral("label_PAR_LDD_MODE")},
                                     std::pair{&pulse, QStringLiteral("label_PAR_LDD_DIG_PULSE_EN")}}) {
        *pair = {entry(base), entry(base + QStringLiteral("_2"))};
    }
    for (int channel = 0; channel < 3; ++channel) {
        const QString base = QStringLiteral("label_PAR_LDD_DIG_EN%1").arg(channel + 1);
        digitalEnable[channel] = {entry(base), entry(base + QStringLiteral("_2"))};
    }
}

std::int32_t StatusPanel::readOrZero(std::uint32_t id, std::uint32_t instance)
{
    // The panel is redrawn in every pass; a value that could not be read shows as 0 ("Off") until
    // the next pass reads it again.
    return commands.PAR_Get(id, instance).value().value_or(0);
}

void StatusPanel::showPair(const EntryPair& pair, const QString& text)
{
    // A status word replaces the shown text only: the value read stays the entry's full value.
    for (const std::size_t index : pair) {
        set.setShown(index, text, set.at(index).fullValue);
    }
}

void StatusPanel::ServiceSpecialFunctions()
{
    sensorType->setText(set.at(sensorTypeSource).shown);
    barObjectTemperature->setText(set.at(objectTemperatureSource).shown + QStringLiteral(" °C"));
    barCurrent->setText(set.at(currentSource).shown + QStringLiteral(" A"));
    barVoltage->setText(set.at(voltageSource).shown + QStringLiteral(" V"));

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
    showPair(laserStatus, offOnText(laser));
    setBackground(laserStatusOnMain, laser == 1 ? &kLime : &kGray);

    const std::int32_t mode = readOrZero(kModulationMode, 1);
    showPair(modulation, mode == 0   ? QStringLiteral("Analog")
                         : mode == 1 ? QStringLiteral("Digital")
                                     : QStringLiteral("NA"));

    showPair(pulse, offOnText(readOrZero(kPulseEnable, 1)));

    for (int channel = 0; channel < 3; ++channel) {
        showPair(digitalEnable[channel],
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
