// The link against the virtual device, over both transports: wait classes and routed calls.
#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "fake_link_window.h"
#include "link/routing.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"

using namespace soltara;
using namespace soltara::link;
using soltara::link::testing::FakeLinkWindow;

namespace {

enum class Transport { Ethernet, Usb };

const char* name(Transport transport) { return transport == Transport::Ethernet ? "Ethernet" : "USB"; }

int countContaining(const QStringList& lines, const QString& text)
{
    int count = 0;
    for (const auto& line : lines) {
        count += line.contains(text);
    }
    return count;
}

/// A virtual device and a link connected to it for service over one transport.
class LinkToDevice : public ::testing::TestWithParam<Transport>
{
protected:
    /// Starts the device and connects; false (with a failure) when either does not come up.
    bool connect(LinkOptions options = {})
    {
        sim::DeviceOptions deviceOptions;
        deviceOptions.initMs = 0;
        if (GetParam() == Transport::Ethernet) {
            deviceOptions.tcpPort = 0;
        } else {
            deviceOptions.ptyLink = dir.filePath(QStringLiteral("tty"));
        }
        device = std::make_unique<sim::VirtualDevice>(deviceOptions);
        QString error;
        if (!device->start(&error)) {
            ADD_FAILURE() << "virtual device did not start: " << error.toStdString();
            return false;
        }

        options.DuViTCP_NoUSBDelay = true;
        const QStringList ports =
            GetParam() == Transport::Usb ? QStringList{device->ptyPath()} : QStringList{};
        link = std::make_unique<DeviceLink>(window, window, options, std::make_unique<FixedPortList>(ports));
        window.connection = QString::fromLatin1(name(GetParam()));
        window.host = QStringLiteral("127.0.0.1:%1").arg(device->tcpPort());
        link->ChangeServiceCommunication();
        for (int pass = 0; pass < 60 && !link->gbServiceComOK; ++pass) {
            QCoreApplication::processEvents();
            link->manageConnection();
        }
        EXPECT_TRUE(link->gbServiceComOK) << "no service connection over " << name(GetParam());
        return link->gbServiceComOK;
    }

    void silence()
    {
        sim::FailureModes modes;
        modes.silentAfter = 0;
        device->setFailureModes(modes);
        device->clearRequestLog();
    }

    QTemporaryDir dir;
    FakeLinkWindow window;
    std::unique_ptr<sim::VirtualDevice> device;
    std::unique_ptr<DeviceLink> link;
};

}  // namespace

// Unshortened, the long class would keep this query waiting for more than 30 s on either transport.
TEST_P(LinkToDevice, ShortenedLongClassEndsTheWaitForASilentDevice)
{
    LinkOptions options;
    options.waitClasses[STimeout::Long] = {30, 200};
    ASSERT_TRUE(connect(options));
    silence();

    link->CommSetTimeout(STimeout::Long);
    EXPECT_EQ(link->FTDI_QueryTimeout, 30u);
    EXPECT_EQ(link->ETH_QueryTimeout, 200u);
    const bool failed = link->Service_Query(0, "?VI");
    EXPECT_TRUE(failed);
    if (failed) {
        link->CommError();  // as every caller does; over Ethernet the link has done it already
    }

    EXPECT_GE(countContaining(device->requestLog(), QStringLiteral("?VI")), 1) << "the request went out";
    EXPECT_GE(countContaining(device->requestLog(), QStringLiteral("silent")), 1);
    EXPECT_TRUE(window.debug.contains("Query Timeout!"));
    EXPECT_EQ(window.statusHistory.count("Communication error with Device"), 1);
    EXPECT_FALSE(link->FTDI_Connected || link->gbServiceComOK);
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkToDevice, ::testing::Values(Transport::Ethernet, Transport::Usb),
                         [](const auto& param) { return std::string(name(param.param)); });
