// What waits to be written when the link comes back: it goes to the device it was meant for only.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "app/device_services.h"
#include "common/pending_actions.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

constexpr std::uint32_t kTargetTemperature = 0x00020013;
constexpr std::uint32_t kTecMode = 0x00020000;  // a choice

class DeviceChange : public test::ProgramFixture
{
protected:
    /// A device with this serial number on the port the program connects to.
    std::unique_ptr<sim::VirtualDevice> deviceWithSerial(std::int32_t serialNumber, int port)
    {
        sim::DeviceOptions options;
        options.tcpPort = port;
        options.serialNumber = serialNumber;
        return startDevice(options);
    }

    bool passUntil(const std::function<bool()>& done) { return f.passUntil(done, std::chrono::seconds(30)); }

    /// Enters new values for a first device (serial number 12345), which goes away before they are
    /// written; "Write Config" is kept for the next connection. Then a device with `nextSerial` comes
    /// on the same port and the program connects to it.
    std::unique_ptr<sim::VirtualDevice> changeDevice(std::int32_t nextSerial)
    {
        auto first = deviceWithSerial(12345, 0);
        const int port = first->tcpPort();
        load({QStringLiteral("/IP"), test::hostOf(*first), QStringLiteral("/DuViTCP_Interface"),
              QStringLiteral("0")});
        EXPECT_TRUE(passUntil([&] { return serviceRuns(); }));
        test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());

        f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("33.5");
        f.get<QComboBox>("comboBox_PAR_TEC1_MODE")->setCurrentIndex(2);
        first.reset();
        EXPECT_TRUE(passUntil([&] { return !serviceRuns(); }));
        EXPECT_EQ(station.ask(">Write Config\r"), ">ERROR COM\r\n");
        EXPECT_TRUE(f.form->pendingActions().gbButton_WriteConfig_Clicked);

        auto next = deviceWithSerial(nextSerial, port);
        EXPECT_TRUE(passUntil(
            [&] { return serviceRuns() && !f.form->pendingActions().gbButton_WriteConfig_Clicked; }));
        return next;
    }
};

}  // namespace

TEST_F(DeviceChange, PendingWritesReachTheSameDeviceAfterAReconnection)
{
    auto device = changeDevice(12345);
    EXPECT_EQ(device->parameterValue(kTargetTemperature, 1), 33.5);
    EXPECT_EQ(device->parameterValue(kTecMode, 1), 1.0);
    EXPECT_TRUE(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text().isEmpty());
    EXPECT_FALSE(f.debugText().contains("The pending changes"));
}

TEST_F(DeviceChange, PendingWritesForAnotherDeviceAreDroppedWithBothSerialNumbers)
{
    auto device = changeDevice(777);
    f.pass();
    EXPECT_EQ(test::countRequests(*device, "PS"), 0) << "nothing written to another device";
    EXPECT_TRUE(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text().isEmpty());
    EXPECT_EQ(f.get<QComboBox>("comboBox_PAR_TEC1_MODE")->currentIndex(), 0);
    EXPECT_TRUE(
        f.debugText().contains("The pending changes were made for the device with serial number 12345, "
                               "but the connected device has serial number 777"))
        << f.debugText().toStdString();
    EXPECT_TRUE(serviceRuns());
}

}  // namespace soltara
