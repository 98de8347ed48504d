#pragma once

#include <chrono>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "link/device_link.h"
#include "link/fake_link_window.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"
#include "sim/virtual_device.h"

namespace soltara::test {

/// Points `link` at the virtual device's TCP port and runs its connection steps, as the program's
/// passes would, until the service link is up or `limit` has passed; whether it is up.
inline bool connectOverTcp(link::DeviceLink& link, link::testing::FakeLinkWindow& window,
                           const sim::VirtualDevice& device,
                           std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    window.linkSettings.connection = QStringLiteral("Ethernet");
    window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:%1").arg(device.tcpPort());
    link.ChangeServiceCommunication();
    const QDeadlineTimer deadline(limit);
    while (!link.gbServiceComOK() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        link.manageConnection();
    }
    return link.gbServiceComOK();
}

/// The program's parameter side without a window: a link (not yet connected), its limit cache and
/// requests, and the parameter set. A test fixture derives from it and connects with `connectOverTcp`.
struct ParameterSide
{
    link::testing::FakeLinkWindow window;
    link::DeviceLink link{window, window, {}, std::make_unique<link::FixedPortList>(QStringList{})};
    params::LimitCache cache{window};
    params::ParameterCommands commands{link, cache};
    presentation::ParameterSet set{cache};
};

}  // namespace soltara::test
