#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "sensors/adc_variant.h"

namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::sensors {

class SensorDefaultsState;

/// Default measurement settings for one sensor. List fields hold the item's position without the
/// target list's empty first item.
struct sExpTempDefaults
{
    std::int32_t PGAGain = 0;
    std::int32_t PGABypass = 0;
    std::int32_t ISource = 0;
    std::int32_t IOUT2 = 0;
    std::int32_t RV = 0;
    std::int32_t RP = 0;
    std::int32_t MeasType = 0;
    std::int32_t SensType = 0;
};

struct SensorDefault
{
    const char* name;
    sExpTempDefaults settings;
};

/// The sensors a variant has defaults for, in list order; none without a variant.
const std::vector<SensorDefault>& sensorDefaultsFor(AdcVariant variant);

/// "Hardware depending Default Settings": the connected converter's sensor list, and the copy of
/// one sensor's defaults into the pending values of the measurement settings.
class SensorDefaults
{
public:
    static constexpr std::size_t kEntries = 10;
    static constexpr char kNoDefaultsNote[] = "The connected device type has no default settings.";

    SensorDefaults(presentation::ParameterSet& set, SensorDefaultsState& state);

    /// Offers the sensors of `variant` in the state.
    void ExpTempLoadDefault_FillDropdown(AdcVariant variant);
    /// "Load Settings": copies the defaults of the offered sensor at `selected` (its place in the
    /// list); nothing for -1 (no selection) or a place the list does not have. Throws when the set
    /// lacks a target.
    void ExpTempLoadDefault_CopySettings(int selected);

private:
    presentation::ParameterSet& set;
    SensorDefaultsState& state;
    std::array<sExpTempDefaults, kEntries> ExpTempDefaults{};
};

}  // namespace soltara::sensors
