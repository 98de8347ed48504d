#pragma once

#include <cstdint>

namespace soltara::link {

/// The result of one routed transaction.
enum class Outcome {
    Ok,           ///< answered, or acknowledged
    Failed,       ///< no link, no valid answer in time, or the transport broke
    DeviceError,  ///< the device refused the request with an error code
};

/// Which frame kind a routed request takes.
enum class Route {
    Service,     ///< a service request ("%")
    Control,     ///< a control request ("#")
    Vexa,        ///< a control request while service communication is disabled, else a service request
    Bootloader,  ///< as Vexa: the firmware update's requests
};

/// The numeric set result: 0 success, 1 failure, 2 the device answered with an error code.
constexpr std::uint8_t setResult(Outcome outcome)
{
    switch (outcome) {
        case Outcome::Ok:
            return 0;
        case Outcome::DeviceError:
            return 2;
        case Outcome::Failed:
            break;
    }
    return 1;
}

}  // namespace soltara::link
