#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "common/controls.h"

class QLabel;
class QWidget;

namespace soltara::link {
class DeviceLink;
}
namespace soltara::params {
class ParameterCommands;
}

namespace soltara::presentation {

/// The always-visible CH1 strip and the laser driver's status words, refreshed once per pass,
/// and the one-shot self-check trigger.
class StatusPanel
{
public:
    static constexpr std::uint32_t kStabilityState = 0x01020073;
    static constexpr std::uint32_t kLaserEnable = 0x010100C4;
    static constexpr std::uint32_t kModulationMode = 0x00010090;
    static constexpr std::uint32_t kPulseEnable = 0x000100AF;
    static constexpr std::uint32_t kDigitalEnable = 0x000300A0;
    static constexpr std::uint16_t kSelfCheckTrigger = 6051;

    /// Resolves the panel's controls by name; throws when one is missing.
    StatusPanel(const Controls& controls, link::DeviceLink& link, params::ParameterCommands& commands);

    void ServiceSpecialFunctions();

    /// Sends the self-check trigger once if `requested` is set, and clears it.
    void ChekAdsSelfTestTriggerButtons(bool& requested);

private:
    /// A status value; a failed read counts as 0.
    std::int32_t readOrZero(std::uint32_t id, std::uint32_t instance);
    static void showPair(QLabel* first, QLabel* second, const QString& text);

    link::DeviceLink& link;
    params::ParameterCommands& commands;
    QLabel* sensorTypeSource;
    QLabel* sensorType;
    QLabel* objectTemperatureSource;
    QLabel* currentSource;
    QLabel* voltageSource;
    QLabel* barObjectTemperature;
    QLabel* barCurrent;
    QLabel* barVoltage;
    QLabel* laserStatus[2];
    QLabel* modulation[2];
    QLabel* pulse[2];
    QLabel* digitalEnable[3][2];
};

}  // namespace soltara::presentation
