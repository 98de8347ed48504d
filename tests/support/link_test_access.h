#pragma once

#include <cstdint>

#include "link/device_link.h"

namespace soltara::link::testing {

/// Puts the link into a state without a device behind it, for tests of what depends on that state,
/// and shortens the waits of the selected class.
class LinkTestAccess
{
public:
    static void enterState(DeviceLink& link, LinkState state) { link.enterState(state); }
    /// The state whose flags are these: service wins over the bootloader flag, as in the link.
    static void enterFlags(DeviceLink& link, bool service, bool bootloader)
    {
        link.enterState(service      ? LinkState::Service
                        : bootloader ? LinkState::UpdateOnly
                                     : LinkState::Disconnected);
    }
    static void useEthernet(DeviceLink& link, bool ethernet) { link.conEth = ethernet; }
    static void setAddress(DeviceLink& link, int address) { link.serviceAddress = address; }
    static void setFtdiQueryTimeout(DeviceLink& link, std::uint32_t ms)
    {
        link.selectedWaitClass.FTDI_QueryTimeout = ms;
    }
    static void setEthQueryTimeout(DeviceLink& link, std::uint32_t ms)
    {
        link.selectedWaitClass.ETH_QueryTimeout = ms;
    }
};

}  // namespace soltara::link::testing
