// The virtual device's serial side: a real pseudo-terminal opened through its symlink.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "sim_test_client.h"

using namespace soltara::sim;
using soltara::sim::testing::TestClient;
using soltara::sim::testing::waitUntil;
namespace codec = soltara::link;

namespace {

class VirtualDevicePty : public ::testing::Test
{
protected:
    void startDevice(DeviceOptions options = {})
    {
        ASSERT_TRUE(dir.isValid());
        options.ptyLink = dir.filePath("ttyVirtual");
        options.initMs = 0;
        device = std::make_unique<VirtualDevice>(std::move(options));
        QString error;
        ASSERT_TRUE(device->start(&error)) << error.toStdString();
        linkPath = device->ptyPath().toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<VirtualDevice> device;
    std::string linkPath;
};

}  // namespace

TEST_F(VirtualDevicePty, SerialProgramTalksThroughTheSymlink)
{
    startDevice();
    EXPECT_EQ(QFileInfo(QString::fromStdString(linkPath)).symLinkTarget(), device->ptySlavePath());
    TestClient serial = TestClient::openSerial(linkPath);
    ASSERT_TRUE(serial.isOpen());
    const auto identification = serial.transact("?IF", 0x1234);
    ASSERT_TRUE(identification.has_value());
    EXPECT_EQ(identification->payload, "6240-RGB SW G01     ");
    EXPECT_EQ(identification->sequence, 0x1234);
    EXPECT_TRUE(identification->crcValid());  // no byte translated on the way (CR stays CR)

    serial.send("CS" + soltara::link::ulHex(1000000), 2, 255);  // the speed switch goes out as a broadcast
    ASSERT_TRUE(serial.setSpeed(1000000));                      // and the program follows it
    const auto version = serial.transact("?VI", 3);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->sequence, 3);  // the broadcast was not answered
    EXPECT_EQ(device->lineSpeed(), 1000000u);
}

TEST_F(VirtualDevicePty, AProgramAtAnotherSpeedIsNotHeard)
{
    struct Case
    {
        const char* name;
        bool checkHostSpeed;
        bool followSwitch;  ///< the program switches to the high speed after "CS"
        bool reset;         ///< then resets the device and stays at the high speed
        bool heard;
    };
    const Case cases[] = {
        {"forgets the speed switch", true, false, false, false},
        {"forgets the low speed after a reset", true, true, true, false},
        {"forgets the speed switch, the device ignoring the host's speed", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptions options;
        options.checkHostSpeed = c.checkHostSpeed;
        options.resetSilenceMs = 600'000;  // ten minutes unscaled: only the time scale brings it back
        options.timeScale = 0.0002;
        startDevice(options);
        TestClient serial = TestClient::openSerial(linkPath);
        ASSERT_TRUE(serial.isOpen());
        serial.send("CS" + codec::ulHex(1000000), 1, 255);
        if (c.followSwitch) {
            ASSERT_TRUE(serial.setSpeed(1000000));
        }
        if (c.reset) {
            ASSERT_TRUE(serial.transact("RS", 2).has_value()) << "acknowledged at the high speed";
            ASSERT_TRUE(waitUntil([this] { return !device->isResetting(); }));
            ASSERT_EQ(device->lineSpeed(), 57600u);
        }
        device->clearRequestLog();
        serial.send("?VI", 3);
        if (c.heard) {
            const auto version = serial.receive();
            ASSERT_TRUE(version.has_value());
            EXPECT_EQ(version->sequence, 3);
            continue;
        }
        // The device has read the bytes (switching earlier would make them pass), then the program
        // matches its speed again: the next answer is the probe's, and the query never reached it.
        ASSERT_TRUE(
            waitUntil([this] { return !device->requestLog().filter("line speed mismatch").isEmpty(); }));
        ASSERT_TRUE(serial.setSpeed(device->lineSpeed()));
        const auto probe = serial.transact("?IF", 4);
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->sequence, 4);
        EXPECT_TRUE(device->requestLog().filter("?VI").isEmpty())
            << device->requestLog().join('\n').toStdString();
    }
}

TEST_F(VirtualDevicePty, AnAnswerReadAtAnotherSpeedArrivesGarbled)
{
    DeviceOptions options;
    options.timeScale = 0.001;
    options.failures.delayRate = 1;
    options.failures.delayMs = 2'000'000;  // device time: 2 s at this scale
    startDevice(options);
    TestClient serial = TestClient::openSerial(linkPath);
    ASSERT_TRUE(serial.isOpen());
    // The program switches while the answer is on its way (the request itself passes either way:
    // the device cannot tell whether it was sent before the switch).
    serial.send("?IF", 1);
    ASSERT_TRUE(serial.setSpeed(115200));
    ASSERT_TRUE(
        waitUntil([this] { return !device->requestLog().filter("line speed mismatch: sent").isEmpty(); }));

    ASSERT_TRUE(serial.setSpeed(57600));
    device->setFailureModes({});
    serial.send("?VI", 2);
    const std::string probeStart = "!010002";
    std::string received;
    ASSERT_TRUE(waitUntil([&] {
        received += serial.readSome(100);
        return received.find('\r', received.find(probeStart)) != std::string::npos;
    })) << "the probe got no answer";
    EXPECT_GT(received.find(probeStart), 0u) << "the garbled answer came first";
    EXPECT_EQ(received.find("6240-RGB"), std::string::npos) << "the held-back answer arrived whole";
}

TEST_F(VirtualDevicePty, UnplugHangsUpAndReplugRepointsTheLink)
{
    startDevice();
    TestClient serial = TestClient::openSerial(linkPath);
    ASSERT_TRUE(serial.transact("?IF").has_value());

    device->unplug();
    EXPECT_FALSE(device->isPlugged());
    EXPECT_TRUE(serial.waitForHangUp());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(linkPath)));

    ASSERT_TRUE(device->replug());
    EXPECT_TRUE(device->isPlugged());
    EXPECT_EQ(QFileInfo(QString::fromStdString(linkPath)).symLinkTarget(), device->ptySlavePath());
    TestClient again = TestClient::openSerial(linkPath);
    ASSERT_TRUE(again.isOpen());
    EXPECT_TRUE(again.transact("?IF", 2).has_value());
    EXPECT_FALSE(device->ptySlavePath().isEmpty());
}

TEST_F(VirtualDevicePty, CloseAfterReenumeratesThePort)
{
    DeviceOptions options;
    options.failures.closeAfter = 1;
    startDevice(options);
    TestClient serial = TestClient::openSerial(linkPath);
    ASSERT_TRUE(serial.transact("?IF").has_value());
    EXPECT_TRUE(serial.waitForHangUp());
    // The program retries its open until the port is back; so does the test.
    ASSERT_TRUE(waitUntil([this] { return device->isPlugged(); })) << "the port did not come back";
    TestClient again = TestClient::openSerial(linkPath);
    ASSERT_TRUE(again.isOpen());
    EXPECT_TRUE(again.transact("?IF", 2).has_value());
}

TEST_F(VirtualDevicePty, UnplugsAndReplugsOnItsOwnSchedule)
{
    DeviceOptions options;
    options.unplugAfterMs = 50'000;  // device time: without the time scale, far beyond the test's patience
    options.replugAfterMs = 100'000;
    options.timeScale = 0.001;
    startDevice(options);
    // Plugged in at start, unplugged, plugged in again: the device's log tells the order.
    QStringList events;
    EXPECT_TRUE(waitUntil([&] {
        events = device->requestLog().filter("plugged");
        return events.size() >= 3;
    })) << events.join('\n').toStdString();
    ASSERT_GE(events.size(), 3);
    EXPECT_TRUE(events[0].contains("plugged in at"));
    EXPECT_TRUE(events[1].contains("unplugged"));
    EXPECT_TRUE(events[2].contains("plugged in at"));
    ASSERT_TRUE(waitUntil([this] { return device->isPlugged(); }));
    TestClient again = TestClient::openSerial(linkPath);
    ASSERT_TRUE(again.isOpen());
    EXPECT_TRUE(again.transact("?IF").has_value());
}

TEST_F(VirtualDevicePty, StopRemovesTheLinkAndNeverTouchesOtherFiles)
{
    startDevice();
    device->stop();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(linkPath)));

    QFile occupied(dir.filePath("regular"));
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    DeviceOptions options;
    options.ptyLink = occupied.fileName();
    VirtualDevice other(options);
    QString error;
    EXPECT_FALSE(other.start(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(occupied.fileName()).isFile());
}
