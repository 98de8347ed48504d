#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

namespace soltara::link {
class DeviceLink;
}
namespace soltara::params {
class ParameterCommands;
}

namespace soltara::presentation {

class ParameterSet;

/// What the always-visible CH1 strip shows after a pass.
struct StatusStrip
{
    enum class Stability { NotStable, Settling, Stable };

    QString sensorType;
    QString objectTemperature;  ///< with its unit
    QString current;
    QString voltage;
    std::optional<Stability> stability;  ///< nothing when the device answered no known state
    bool laserOn = false;
};

/// The always-visible CH1 strip and the laser driver's status words, refreshed once per pass,
/// and the one-shot self-check trigger. The status words go into the parameter set; the strip goes
/// to `showStrip`.
class StatusPanel
{
public:
    static constexpr std::uint32_t kStabilityState = 0x01020073;
    static constexpr std::uint32_t kLaserEnable = 0x010100C4;
    static constexpr std::uint32_t kModulationMode = 0x00010090;
    static constexpr std::uint32_t kPulseEnable = 0x000100AF;
    static constexpr std::uint32_t kDigitalEnable = 0x000300A0;
    static constexpr std::uint16_t kSelfCheckTrigger = 6051;

    /// Throws when an entry the panel shows is missing from the set.
    StatusPanel(ParameterSet& set, link::DeviceLink& link, params::ParameterCommands& commands,
                std::function<void(const StatusStrip&)> showStrip);

    void ServiceSpecialFunctions();

    /// Sends the self-check trigger once if `requested` is set, and clears it.
    void ChekAdsSelfTestTriggerButtons(bool& requested);

private:
    /// A status value; a failed read counts as 0.
    std::int32_t readOrZero(std::uint32_t id, std::uint32_t instance);
    /// The entries of a status word on the "LDD" page and on the main page.
    using EntryPair = std::array<std::size_t, 2>;
    void showPair(const EntryPair& pair, const QString& text);

    ParameterSet& set;
    link::DeviceLink& link;
    params::ParameterCommands& commands;
    std::function<void(const StatusStrip&)> showStrip;
    std::size_t sensorTypeSource;
    std::size_t objectTemperatureSource;
    std::size_t currentSource;
    std::size_t voltageSource;
    EntryPair laserStatus{};
    EntryPair modulation{};
    EntryPair pulse{};
    std::array<EntryPair, 3> digitalEnable{};
};

}  // namespace soltara::presentation
