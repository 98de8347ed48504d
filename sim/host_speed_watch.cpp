/*
 * Keeps three samples of the program's speed and garbles a read's bytes only when the device's
 * speed matches none of them.
 */
#include "sim/host_speed_watch.h"

#include "sim/uart_receiver.h"

namespace soltara::sim {

void HostSpeedWatch::restart(std::uint32_t hostSpeed)
{
    previous_ = hostSpeed;
    before_ = hostSpeed;
    after_ = hostSpeed;
}

void HostSpeedWatch::sampled(std::uint32_t before, std::uint32_t after)
{
    // Must come before after_ is overwritten: a switch from 9600 to 115200 between reads leaves
    // 9600 accepted for one more read.
    previous_ = after_;
    before_ = before;
    after_ = after;
}

bool HostSpeedWatch::mayHaveSentAt(std::uint32_t speed) const
{
    return speed == previous_ || speed == before_ || speed == after_;
}

std::string HostSpeedWatch::receive(std::string_view bytes, std::uint32_t deviceSpeed) const
{
    if (mayHaveSentAt(deviceSpeed)) {
        return std::string(bytes);
    }
    return uartReceive(bytes, after_, deviceSpeed);
}

}  // namespace soltara::sim
