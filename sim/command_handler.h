#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/parameter_store.h"
#include "sim/plant_model.h"

namespace soltara::sim {

/// What the device does with one request.
struct CommandOutcome
{
    enum class Kind { None, Answer, Acknowledge, Error };
    Kind kind = Kind::None;
    std::string payload;                    ///< the answer's payload (Answer)
    std::uint8_t errorCode = 0;             ///< Error
    bool reset = false;                     ///< acknowledge, then restart
    std::optional<std::uint32_t> newSpeed;  ///< acknowledge, then switch the line speed
};

/// Device status byte of "?DS".
enum class DeviceStatus : std::uint8_t {
    Init = 0,
    Ready = 1,
    Run = 2,
    Error = 3,
    Bootloader = 4,
    Resetting = 5
};

/// Turns a request payload into the device's reaction. Pure apart from the parameter store and the
/// plant it acts on; framing, addressing and timing are the caller's.
class CommandHandler
{
public:
    CommandHandler(ParameterStore& store, PlantModel& plant, std::string identification);

    CommandOutcome handle(std::string_view payload, DeviceStatus status);

    static bool isQuery(std::string_view payload) { return !payload.empty() && payload.front() == '?'; }

    /// CRC of one settings-dump line as this device computes it: bound to its identification,
    /// firmware version and build.
    std::uint32_t settingCrc(std::uint32_t id, std::uint8_t instance, std::uint32_t value) const;

    /// Lowest and highest line speed "CS" accepts.
    static constexpr std::uint32_t kMinSpeed = 1200;
    static constexpr std::uint32_t kMaxSpeed = 12000000;

private:
    CommandOutcome readParameter(const ParameterKey& key) const;
    CommandOutcome writeParameter(const ParameterKey& key, std::uint32_t value);
    CommandOutcome readLimits(const ParameterKey& key) const;
    CommandOutcome readBulk(std::string_view fields) const;
    CommandOutcome describe(const ParameterKey& key) const;
    CommandOutcome downloadSetting(std::string_view line);
    CommandOutcome setAddress(std::string_view fields);
    CommandOutcome lookupError(const ParameterKey& key) const;

    ParameterStore& store_;
    PlantModel& plant_;
    std::string identification_;
};

}  // namespace soltara::sim
