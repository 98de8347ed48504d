// A reset asked for while a long device operation runs is refused, from the window and remotely,
// and the operation ends as it would have without it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "app/device_services.h"
#include "firmware/firmware_module.h"
#include "support/data_folder.h"
#include "support/intel_hex.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

using firmware::BootloaderDuViTcpStatuses;

const test::TemporaryDataFolder dataFolder;

class ResetGuard : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.timeScale = 0.01;
        options.resetDropsTcp = true;
        options.bootloader.bootVersion = 206;
        // A slow activation keeps the update in its early steps over many passes.
        options.bootloader.activateMs = 20000;
        device = startDevice(options);
        load({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0"), QStringLiteral("/IP"),
              test::hostOf(*device)});
        ASSERT_TRUE(f.passUntilConnected());
        station = std::make_unique<test::RemoteStation>(
            f, f.form->deviceServices().commandServer().listeningPort());
    }

    bool updating() { return f.form->deviceServices().module<firmware::FirmwareModule>().update().running(); }

    std::unique_ptr<sim::VirtualDevice> device;
    std::unique_ptr<test::RemoteStation> station;
};

TEST_F(ResetGuard, AFirmwareUpdateIsNotCutShortByAReset)
{
    f.get<QLineEdit>("textBox_BootloaderPath")
        ->setText(f.writeFile("app.hex", test::makeFirmwareImage(30).text("\n")));
    auto* update = f.get<QPushButton>("button_UpdateDevice");
    update->setEnabled(true);
    update->click();
    ASSERT_TRUE(f.passUntil([this] { return updating() && test::countRequests(*device, "?B") > 0; }));

    EXPECT_EQ(station->ask(">Reset\r"), ">ERROR busy\r\n");
    f.get<QPushButton>("button_Reset")->click();
    f.pass();
    EXPECT_FALSE(f.form->pendingActions().gbButton_Reset) << "not kept for after the update";
    EXPECT_TRUE(f.debugText().contains("The device is not reset while a firmware update runs."))
        << f.debugText().toStdString();

    ASSERT_TRUE(f.passUntil([this] { return !updating(); }));
    EXPECT_EQ(f.form->deviceServices().module<firmware::FirmwareModule>().update().BootloaderDuViTcpStatus,
              BootloaderDuViTcpStatuses::Successful);
    EXPECT_EQ(test::countRequests(*device, "RS"), 0);

    // Once the update has ended, a reset goes out again.
    ASSERT_TRUE(f.passUntil([this] { return f.serviceRuns() && device->bootCount() == 1; }));
    EXPECT_EQ(station->ask(">Reset\r"), ">OK\r\n");
    ASSERT_TRUE(f.passUntil([this] { return test::countRequests(*device, "RS") == 1; }));
}

}  // namespace
}  // namespace soltara
