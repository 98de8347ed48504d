/*
 * Holds the default measurement settings of each converter's sensors and copies one sensor's set
 * into the pending values of the parameter set. Filling the dropdown stores the settings in
 * ExpTempDefaults and offers the names through the state in the same order. A later copy therefore
 * needs only the place in that list, and it has to follow a fill.
 */
#include "sensors/sensor_defaults.h"

#include <stdexcept>
#include <string>

#include "presentation/parameter_set.h"
#include "sensors/sensor_defaults_state.h"

namespace soltara::sensors {

// The tables are static, so the returned reference stays valid after the call.
const std::vector<SensorDefault>& sensorDefaultsFor(AdcVariant variant)
{
    //                          PGA  byp  I   IOUT2  RV     RP     meas sens
    static const std::vector<SensorDefault> a3v = {
        {"PT100", {3, 0, 6, 0, 1500, 0, 0, 1}},   {"PT1000", {1, 0, 3, 0, 3600, 0, 0, 2}},
        {"NTC18K", {8, 0, 1, 0, 18000, 0, 0, 0}}, {"NTC39K", {8, 0, 1, 0, 39000, 0, 0, 0}},
        {"NTC56K", {0, 0, 1, 0, 56000, 0, 0, 0}}, {"NTC1M", {8, 0, 1, 0, 39000, 39000, 0, 0}},
        {"VIN1", {0, 0, 7, 3, 10, 0, 1, 3}},
    };
    static const std::vector<SensorDefault> a5v = {
        {"PT100", {3, 0, 7, 0, 1500, 0, 0, 1}},   {"PT1000", {1, 0, 4, 0, 3600, 0, 0, 2}},
        {"NTC56K", {9, 0, 1, 0, 56000, 0, 0, 0}}, {"NTC1M", {9, 0, 1, 0, 39000, 39000, 0, 0}},
        {"VIN1", {0, 0, 7, 3, 10, 0, 1, 3}},
    };
    // Positions do not carry over between converters. The 50uA of NTC56K is position 1 in the
    // ADS1247 lists but 2 here, because 10uA comes before it; likewise the IA input of VIN1 moves
    // from 3 to 4.
    static const std::vector<SensorDefault> ads1220 = {
        {"PT100", {3, 0, 7, 0, 1500, 0, 0, 1}},   {"PT1000", {1, 0, 5, 0, 3600, 0, 0, 2}},
        {"NTC56K", {9, 0, 2, 0, 56000, 0, 0, 0}}, {"NTC1M", {9, 0, 2, 0, 39000, 39000, 0, 0}},
        {"VIN1", {0, 1, 7, 4, 10, 0, 1, 3}},
    };
    static const std::vector<SensorDefault> none;
    switch (variant) {
        case AdcVariant::ADS1247A3V:
            return a3v;
        case AdcVariant::ADS1247A5V:
            return a5v;
        case AdcVariant::ADS1220:
            return ads1220;
        case AdcVariant::None:
            break;
    }
    return none;
}

SensorDefaults::SensorDefaults(presentation::ParameterSet& parameterSet, SensorDefaultsState& defaultsState)
    : set(parameterSet), state(defaultsState)
{}

void SensorDefaults::ExpTempLoadDefault_FillDropdown(AdcVariant variant)
{
    QStringList names;
    const auto& sensors = sensorDefaultsFor(variant);
    // Name and settings are stored under the same index, which is what ties a list place to its
    // entry. The bound kEntries protects the array; the longest table has 7 sensors.
    for (std::size_t i = 0; i < sensors.size() && i < kEntries; ++i) {
        names << QLatin1String(sensors[i].name);
        ExpTempDefaults[i] = sensors[i].settings;
    }
    // An empty list would otherwise look like a fault of the window.
    state.offer(names, variant == AdcVariant::None ? QLatin1String(kNoDefaultsNote) : QString());
}

void SensorDefaults::ExpTempLoadDefault_CopySettings(int selected)
{
    // The check goes by the offered list, not by the array: after a change from 7 sensors to 5,
    // places 5 and 6 still hold the former converter's settings and must not be used.
    if (selected < 0 || selected >= state.sensors().size()) {
        return;
    }
    const sExpTempDefaults& entry = ExpTempDefaults[static_cast<std::size_t>(selected)];
    // The targets by their entry controls' names, as the window's "New" fields call them.
    const auto target = [this](const char* name) {
        // The lookup comes before the write, so a missing target throws with its own field
        // untouched; fields copied before it stay changed.
        const auto index = set.indexOf(QLatin1String(name));
        if (!index) {
            throw std::logic_error(std::string("the parameter set has no entry ") + name);
        }
        return *index;
    };
    // For PT100 on ADS1247A3V, ISource 6 becomes choice 7, which is "1000uA" in
    // currentSourceItems.
    const auto select = [&](const char* list, std::int32_t position) {
        set.setPendingChoice(target(list), position + 1);  // after the empty first item
    };
    const auto type = [&](const char* box, const QString& text) { set.setPendingText(target(box), text); };
    select("comboBox_TempMeasCh1PGAGain", entry.PGAGain);
    select("comboBox_PAR_TOBJ_PGA_BYPASS1", entry.PGABypass);
    select("comboBox_TempMeasCh1_ISource", entry.ISource);
    type("textBox_PAR_VEXA_TOBJ_RV1", QString::number(entry.RV));
    // These two texts are the same for every sensor, so the tables have no column for them.
    type("textBox_PAR_TO1_ADCADJ_A0", QStringLiteral("0"));
    type("textBox_PAR_TO1_ADCADJ_A1", QStringLiteral("1"));
    type("textBox_PAR_TOBJ_RP1", QString::number(entry.RP));
    select("comboBox_PAR_TOBJ_IOUT21", entry.IOUT2);
    select("comboBox_PAR_TOBJ_MEAS_TYPE1", entry.MeasType);
    select("comboBox_PAR_TOBJ_SENS_TYPE1", entry.SensType);
}

}  // namespace soltara::sensors
