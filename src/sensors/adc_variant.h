#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QStringList>

namespace soltara {
class Notifier;
}
namespace soltara::params {
class ParameterCommands;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::sensors {

/// The converter of the object-temperature input; it decides the excitation choices.
enum class AdcVariant { None, ADS1247A3V, ADS1247A5V, ADS1220 };

/// The converter of a device type; `hardwareVersion` is nothing when it could not be read, which
/// leaves a type whose converter depends on it without a variant.
AdcVariant detectAdcVariant(std::int32_t deviceType, std::optional<std::int32_t> hardwareVersion);

/// Items of the current source choice (`comboBox_TempMeasCh1_ISource`) for a variant, the empty first item
/// included.
QStringList currentSourceItems(AdcVariant variant);
/// Items of the second current output choice (`comboBox_PAR_TOBJ_IOUT21`) for a variant, the empty first item
/// included.
QStringList currentSource2Items(AdcVariant variant);

/// Detects the connected device's converter and fills the two variant-dependent lists.
class ExpertMeasurement
{
public:
    static constexpr std::uint32_t kDeviceTypeValue = 100;
    static constexpr std::uint32_t kHardwareVersionValue = 101;

    ExpertMeasurement(presentation::ParameterSet& set, params::ParameterCommands& commands,
                      Notifier& notifier);

    void ExpObjectRCurrent_Run();
    void ExpObjectRCurrent_FillDropdown();
    void ExpObjectIOUT2_FillDropdown();

    AdcVariant variant() const { return currentVariant; }
    bool gbIsADS1247A3V() const { return currentVariant == AdcVariant::ADS1247A3V; }
    bool gbIsADS1247A5V() const { return currentVariant == AdcVariant::ADS1247A5V; }
    bool gbIsADS1220() const { return currentVariant == AdcVariant::ADS1220; }

private:
    presentation::ParameterSet& set;
    params::ParameterCommands& commands;
    Notifier& notifier;
    AdcVariant currentVariant = AdcVariant::None;
};

}  // namespace soltara::sensors
