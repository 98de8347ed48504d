#pragma once

#include <cstdint>

namespace soltara {

/// The connection state that the service cycle, the title and the state display read. The device
/// link sets it from its link managers; until a link is attached it stays "no device".
struct LinkState
{
    std::int32_t ServiceSWAddress = 0;
    bool ConETH = false;
    bool FTDI_Connected = false;
    bool gbServiceComOK = false;
    bool gbBootloaderComOK = false;
    bool gbWrongVersionConnected = false;
    bool DuViTCP_ResetIsPending = false;
};

}  // namespace soltara
