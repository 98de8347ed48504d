/*
 * Builds outcomes that set just the kind and its own data and leave the side effects (reset, speed
 * change, delay, install) at their defaults for the caller to add.
 */
#include "sim/command_outcome.h"

#include <utility>

#include "sim/request_codec.h"

namespace soltara::sim {

CommandOutcome CommandOutcome::answer(std::string payload)
{
    CommandOutcome outcome;
    outcome.kind = Kind::Answer;
    outcome.payload = std::move(payload);
    return outcome;
}

CommandOutcome CommandOutcome::acknowledge()
{
    CommandOutcome outcome;
    outcome.kind = Kind::Acknowledge;
    return outcome;
}

CommandOutcome CommandOutcome::refuse(std::uint8_t code)
{
    CommandOutcome outcome;
    outcome.kind = Kind::Error;
    outcome.errorCode = code;
    return outcome;
}

CommandOutcome CommandOutcome::refuse(WriteResult result)
{
    switch (result) {
        case WriteResult::UnknownId:
            return refuse(error_code::kUnknownParameter);
        case WriteResult::UnknownInstance:
            return refuse(error_code::kUnknownInstance);
        case WriteResult::ReadOnly:
            return refuse(error_code::kReadOnly);
        case WriteResult::OutOfRange:
            return refuse(error_code::kOutOfRange);
        // Ok is no refusal; if it is passed all the same, the error answer carries code 0.
        case WriteResult::Ok:
            break;
    }
    return refuse(std::uint8_t{0});
}

CommandOutcome CommandOutcome::refuse(Lookup lookup)
{
    // Any lookup result other than an unknown instance counts as an unknown parameter, so call
    // this only after a failed lookup.
    return refuse(lookup == Lookup::UnknownInstance ? error_code::kUnknownInstance
                                                    : error_code::kUnknownParameter);
}

}  // namespace soltara::sim
