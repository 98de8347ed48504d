#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/parameter_store.h"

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
    int answerDelayMs = 0;                  ///< device time a slow command holds its answer back
    bool install = false;                   ///< answer, then fall silent, install the download and restart

    static CommandOutcome answer(std::string payload);
    static CommandOutcome acknowledge();
    static CommandOutcome refuse(std::uint8_t code);
    /// The refusal of a write the parameter table did not take.
    static CommandOutcome refuse(WriteResult result);
    /// The refusal of a key the parameter table does not hold.
    static CommandOutcome refuse(Lookup lookup);
};

}  // namespace soltara::sim
