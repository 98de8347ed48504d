/*
 * Refreshes the status strip and the laser status words from device reads and from texts already
 * in the parameter set, and sends a self-check trigger on request. The constructor turns entry
 * names into indices once; ServiceSpecialFunctions() then uses these indices in each pass, so the
 * set must keep its entries in place while the panel lives. Status values go through readOrZero(),
 * become words, and are written to two entries each by showPair(). The strip is handed over last,
 * when all its fields are filled.
 */
#include "presentation/status_panel.h"

#include <stdexcept>

#include "common/notifier.h"
#include "link/device_link.h"
#include "params/parameter_commands.h"
#include "params/parameter_payloads.h"
#include "presentation/parameter_set.h"

namespace soltara::presentation {
namespace {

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

StatusPanel::StatusPanel(ParameterSet& parameterSet, link::DeviceLink& deviceLink,
                         params::ParameterCommands& parameterCommands,
                         std::function<void(const StatusStrip&)> showStripNow)
    : set(parameterSet), link(deviceLink), commands(parameterCommands), showStrip(std::move(showStripNow))
{
    // A missing name throws here, while the panel is being built, so later passes can use the
    // stored indices without checking them.
    const auto entry = [&](const QString& name) {
        const auto index = set.indexOf(name);
        if (!index) {
            throw std::logic_error("status panel: no parameter entry " + name.toStdString());
        }
        return *index;
    };
    sensorTypeSource = entry(QStringLiteral("label_PAR_TOBJ_SENS_TYPE1"));
    objectTemperatureSource = entry(QStringLiteral("label_PAR_OBJ1_TEMPERATURE"));
    currentSource = entry(QStringLiteral("label_PAR_TEC1_Act_I"));
    voltageSource = entry(QStringLiteral("label_PAR_TEC1_Act_U"));
    // Each base name has a twin with the suffix "_2"; both indices go into the member the pointer
    // refers to, so a new status word needs both entries in the set.
    for (const auto& [pair, base] : {std::pair{&laserStatus, QStringLiteral("label_PAR_LDD_EN_STATUS")},
                                     std::pair{&modulation, QStringLiteral("label_PAR_LDD_MODE")},
                                     std::pair{&pulse, QStringLiteral("label_PAR_LDD_DIG_PULSE_EN")}}) {
        *pair = {entry(base), entry(base + QStringLiteral("_2"))};
    }
    // Names count from 1 and the array from 0: channel 0 takes "label_PAR_LDD_DIG_EN1" and
    // "label_PAR_LDD_DIG_EN1_2".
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
    // These four texts are copied as the set shows them now, without a device read, and the unit
    // is added to whatever text is there.
    StatusStrip strip{set.at(sensorTypeSource).shown,
                      set.at(objectTemperatureSource).shown + QStringLiteral(" °C"),
                      set.at(currentSource).shown + QStringLiteral(" A"),
                      set.at(voltageSource).shown + QStringLiteral(" V"),
                      std::nullopt,
                      false};
    // The cast relies on the enumerators being numbered 0 to 2 in this order. A value such as 3 or
    // -1 leaves the field empty.
    if (const std::int32_t stability = readOrZero(kStabilityState, 1); stability >= 0 && stability <= 2) {
        strip.stability = static_cast<StatusStrip::Stability>(stability);
    }

    const std::int32_t laser = readOrZero(kLaserEnable, 1);
    showPair(laserStatus, offOnText(laser));
    // Only exactly 1 lights the strip, matching offOnText(): a value of 2 shows "NA" and counts as
    // not on.
    strip.laserOn = laser == 1;

    const std::int32_t mode = readOrZero(kModulationMode, 1);
    showPair(modulation, mode == 0   ? QStringLiteral("Analog")
                         : mode == 1 ? QStringLiteral("Digital")
                                     : QStringLiteral("NA"));

    showPair(pulse, offOnText(readOrZero(kPulseEnable, 1)));

    // The instance sent to the device is the channel plus one, so the instances 1 to 3 match the
    // numbers in the entry names.
    for (int channel = 0; channel < 3; ++channel) {
        showPair(digitalEnable[channel],
                 offOnText(readOrZero(kDigitalEnable, static_cast<std::uint32_t>(channel + 1))));
    }
    // An empty std::function would throw when called, so a panel built without a receiver skips
    // this step.
    if (showStrip) {
        showStrip(strip);
    }
}

void StatusPanel::ChekAdsSelfTestTriggerButtons(bool& requested)
{
    if (!requested) {
        return;
    }
    // Cleared before sending, so a failed attempt is not repeated in the next pass; a new try
    // needs a new request.
    requested = false;
    const auto payload = params::payload::writeVexa(kSelfCheckTrigger, 1, 1);
    const auto written = link.Service_Set(0, payload);
    // Only a failure that leaves the link up is reported here; one that ends the link passes
    // without a message from this method.
    if (!written && !written.failure().endsLink()) {
        link.notifier().DebugMsg(QStringLiteral("Self check not started: %1").arg(written.failure().text()));
    }
}

}  // namespace soltara::presentation
