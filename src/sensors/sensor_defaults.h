#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "sensors/adc_variant.h"

class QComboBox;
class QGroupBox;
class QLabel;

namespace soltara {
class Controls;
}

namespace soltara::sensors {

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
/// one sensor's defaults into the "New" fields of the measurement settings.
class SensorDefaults
{
public:
    static constexpr std::size_t kEntries = 10;
    static constexpr char kNoteName[] = "label_ExpertTempLoadDefault_Note";

    explicit SensorDefaults(const Controls& controls);

    /// Fills the sensor list for `variant`.
    void ExpTempLoadDefault_FillDropdown(AdcVariant variant);
    /// "Load Settings": copies the selected sensor's defaults; nothing without a selection.
    void ExpTempLoadDefault_CopySettings();

private:
    const Controls& controls;
    QGroupBox* groupBox_ExpertTempLoadDefault;
    QComboBox* comboBox_ExpertTempLoadDefault;
    QLabel* note;
    QString noteText;
    std::array<sExpTempDefaults, kEntries> ExpTempDefaults{};
};

}  // namespace soltara::sensors
