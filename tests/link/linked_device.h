/*
 * Gives link tests a virtual device with a DeviceLink in service to it, over loopback TCP or a
 * pseudo-terminal. The constructor starts the device, tells the link through the fake window where
 * to find it, and steps the connection until service is up or 30 seconds have passed. Trouble is
 * reported as a non-fatal test failure, so the object exists even then and a caller has to ask
 * connected() before it uses the link.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "fake_link_window.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"

namespace soltara::link::testing {

enum class Wire { Ethernet, Usb };

// The text is more than a label: LinkedDevice stores it as the window's connection setting, so a
// changed word changes what the link is told to use.
inline const char* transportName(Wire transport) { return transport == Wire::Ethernet ? "Ethernet" : "USB"; }

/// How test names show the transport.
inline void PrintTo(Wire transport, std::ostream* out) { *out << transportName(transport); }

// Counts lines, not occurrences: a line that holds the text twice adds one, since contains() gives
// a bool.
inline int countContaining(const QStringList& lines, const QString& text)
{
    int count = 0;
    for (const auto& line : lines) {
        count += line.contains(text);
    }
    return count;
}

/// A virtual device and a link that has connected to it for service over one transport.
class LinkedDevice
{
    QTemporaryDir dir;  // first: the pseudo-terminal's link lives here until the device is gone

public:
    explicit LinkedDevice(Wire transport, LinkOptions options = {})
    {
        sim::DeviceOptions deviceOptions;
        deviceOptions.initMs = 0;
        if (transport == Wire::Ethernet) {
            deviceOptions.tcpPort = 0;
        } else {
            deviceOptions.ptyLink = dir.filePath(QStringLiteral("tty"));
        }
        device = std::make_unique<sim::VirtualDevice>(deviceOptions);
        QString error;
        if (!device->start(&error)) {
            ADD_FAILURE() << "virtual device did not start: " << error.toStdString();
            return;
        }

        options.DuViTCP_NoUSBDelay = true;
        const QStringList ports = transport == Wire::Usb ? QStringList{device->ptyPath()} : QStringList{};
        link = std::make_unique<DeviceLink>(window, window, options, std::make_unique<FixedPortList>(ports));
        window.linkSettings.connection = QString::fromLatin1(transportName(transport));
        // Filled in after start(), because with port 0 the real port is known only once the device
        // listens.
        window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:%1").arg(device->tcpPort());
        link->ChangeServiceCommunication();
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!link->gbServiceComOK() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            link->manageConnection();
        }
        if (!link->gbServiceComOK()) {
            ADD_FAILURE() << "no service connection over " << transportName(transport);
        }
    }

    // The link stays null when the device did not start.
    bool connected() const { return link && link->gbServiceComOK(); }

    /// From now on the device answers nothing; its request log starts empty.
    void silence()
    {
        sim::FailureModes modes;
        modes.silentAfter = 0;
        device->setFailureModes(modes);
        device->clearRequestLog();
    }

    FakeLinkWindow window;
    std::unique_ptr<sim::VirtualDevice> device;
    // Last member, so destroyed first, while the window and the device still exist.
    std::unique_ptr<DeviceLink> link;
};

}  // namespace soltara::link::testing
