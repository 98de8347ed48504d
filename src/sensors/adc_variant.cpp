/*
 * Works out which converter the connected device has and offers the current choices that fit it.
 * ExpObjectRCurrent_Run reads the device type and hardware version, stores the variant, and then
 * has both lists refilled from it. The item functions are plain lookups, while the stored variant
 * is what other code asks for afterwards.
 */
#include "sensors/adc_variant.h"

#include <exception>
#include <stdexcept>

#include "common/notifier.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"

namespace soltara::sensors {
namespace {

// A choice made before a reconnection still waits for "Write Config": the set keeps it where the new
// items have it.
void refill(presentation::ParameterSet& set, const char* name, const QStringList& items)
{
    // A name the set does not have is passed over silently.
    if (const auto index = set.indexOf(QLatin1String(name))) {
        set.setChoices(*index, items);
    }
}

}  // namespace

AdcVariant detectAdcVariant(std::int32_t deviceType, std::optional<std::int32_t> hardwareVersion)
{
    switch (deviceType) {
        case 4620:
        case 5183:
        case 8361:
        case 9474:
            return AdcVariant::ADS1247A3V;
        // This type alone needs the hardware version: 299 gives ADS1247A5V, 300 gives ADS1220.
        case 7029:
            if (!hardwareVersion) {
                return AdcVariant::None;
            }
            return *hardwareVersion >= 300 ? AdcVariant::ADS1220 : AdcVariant::ADS1247A5V;
        case 3857:
        case 2736:
            return AdcVariant::ADS1220;
        default:
            return AdcVariant::None;
    }
}

// The order of these items is a contract: the tables in sensorDefaultsFor refer to them by
// position, not counting the empty first item. Inserting or moving an item here or in
// currentSource2Items means changing those numbers too.
QStringList currentSourceItems(AdcVariant variant)
{
    switch (variant) {
        case AdcVariant::ADS1247A3V:
        case AdcVariant::ADS1247A5V:
            return {"", "OFF", "50uA", "100uA", "250uA", "500uA", "750uA", "1000uA", "1500uA"};
        case AdcVariant::ADS1220:
            return {"", "OFF", "10uA", "50uA", "100uA", "250uA", "500uA", "1000uA", "1500uA"};
        case AdcVariant::None:
            break;
    }
    // Without a variant the list is wholly empty; it lacks even the empty first item.
    return {};
}

QStringList currentSource2Items(AdcVariant variant)
{
    switch (variant) {
        case AdcVariant::ADS1247A3V:
        case AdcVariant::ADS1247A5V:
            return {"", "OFF", "AIN0 (UB)", "AIN1 (UA)", "AIN2 (IA)", "AIN3"};
        case AdcVariant::ADS1220:
            return {"", "OFF", "AIN0 (UB)", "AIN1 (UA)", "AIN2", "AIN3 (IA)", "REFP0 (IB)", "REFN0"};
        case AdcVariant::None:
            break;
    }
    return {};
}

ExpertMeasurement::ExpertMeasurement(presentation::ParameterSet& parameterSet,
                                     params::ParameterCommands& parameterCommands, Notifier& messages)
    : set(parameterSet), commands(parameterCommands), notifier(messages)
{}

void ExpertMeasurement::ExpObjectRCurrent_Run()
{
    try {
        // Cleared before the reads, so that a read that throws or a missing device type leaves
        // None and not the converter of an earlier connection.
        currentVariant = AdcVariant::None;
        const auto deviceType = commands.readVexaInt(kDeviceTypeValue, 1);
        const auto hardwareVersion = commands.readVexaInt(kHardwareVersionValue, 1);
        // A value that could not be read must not pick a converter: another converter's current list
        // would be offered and its choices written to the device.
        if (deviceType) {
            currentVariant = detectAdcVariant(*deviceType, hardwareVersion.value());
        }
        // Both lists are built from currentVariant, so it has to be settled before these calls.
        ExpObjectRCurrent_FillDropdown();
        ExpObjectIOUT2_FillDropdown();
    } catch (const std::exception&) {
        // The exception ends here as a debug message and does not reach the caller.
        notifier.DebugMsg(QStringLiteral("ExpObjectRCurrent_Run exception"));
    }
}

void ExpertMeasurement::ExpObjectRCurrent_FillDropdown()
{
    refill(set, "label_TempMeasCh1_ISource", currentSourceItems(currentVariant));
}

void ExpertMeasurement::ExpObjectIOUT2_FillDropdown()
{
    refill(set, "label_PAR_TOBJ_IOUT21", currentSource2Items(currentVariant));
}

}  // namespace soltara::sensors
