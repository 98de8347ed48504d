// A firmware update of the virtual device over real TCP and its pseudo-terminal.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>

#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "sim_test_client.h"

using namespace soltara::sim;
using soltara::sim::testing::TestClient;
using soltara::sim::testing::waitUntil;
namespace codec = soltara::link;
using Bytes = std::map<std::uint32_t, std::uint8_t>;

namespace {

// Checksums worked out by hand.
const std::string kLinear = ":020000040800F2";    // upper address 0x0800
// The last byte brings the sum of the record's bytes to 0 modulo 256: 03+00+30+00+02+33+7A is E2,
// and 100 - E2 gives 1E.
const std::string kData = ":0300300002337A1E";    // 02 33 7A at 0x0030
// The sum 02+00+40+00+AB+CD is 1BA. Only its low byte BA counts, and 100 - BA gives 46.
const std::string kMoreData = ":02004000ABCD46";  // AB CD at 0x0040
const std::string kEnd = ":00000001FF";
// The upper address of the first record goes in front of each later offset, so 0x0800 and 0x0030
// give 0x08000030. The gap between the two data records has no entries at all.
const Bytes kImage{
    {0x08000030, 0x02}, {0x08000031, 0x33}, {0x08000032, 0x7A}, {0x08000040, 0xAB}, {0x08000041, 0xCD}};

// The size counts the characters of the records, colons included, not the data bytes: kLinear and
// kData have 15 + 17 = 32, sent as 00000020.
std::string download(const std::string& records)
{
    return "?BS" + codec::ulHex(static_cast<std::uint32_t>(records.size())) + records;
}

// The tests send 0 to read the flags without starting a step, 1 to activate, 2 to clear and 4 to
// boot.
std::string control(std::uint32_t command) { return "?BC" + codec::ulHex(command); }

/// The payload the device answers `payload` with; empty when it does not answer in time.
std::string flags(TestClient& client, const std::string& payload, std::uint16_t sequence = 1,
                  int timeoutMs = static_cast<int>(soltara::sim::testing::kPatience.count()))
{
    client.send(payload, sequence);
    const auto frame = client.receive(timeoutMs);
    return frame && frame->sequence == sequence ? frame->payload : std::string();
}

// A poll that asks again soon when a restarting device ignored the request.
constexpr int kRetryMs = 200;

// Activation and verification finish after their own command was answered, so their flags have to
// be polled. The whole word is compared: an additional error bit keeps the poll from succeeding.
bool flagsReach(TestClient& client, const std::string& wanted)
{
    return waitUntil([&] { return flags(client, control(0)) == wanted; });
}

// There is no SetUp, because each test adjusts the options before it starts the device. The client
// is declared after the device and is therefore destroyed first.
class VirtualDeviceBootloader : public ::testing::Test
{
protected:
    static DeviceOptions options()
    {
        DeviceOptions options;
        options.tcpPort = 0;
        options.initMs = 0;
        // Device time as well: the silence lasts about 30 ms at the time scale below.
        options.resetSilenceMs = 300;
        options.timeScale = 0.1;  // the clear's 3.5 s take 0.35 s
        return options;
    }

    void startDevice(DeviceOptions deviceOptions)
    {
        device = std::make_unique<VirtualDevice>(std::move(deviceOptions));
        QString error;
        ASSERT_TRUE(device->start(&error)) << error.toStdString();
        client = TestClient::connectTcp(device->tcpPort());
        ASSERT_TRUE(client.isOpen());
    }

    /// Activated, cleared, the image downloaded and verified: the boot command may come.
    void reachVerified(TestClient& link)
    {
        // Only the length matters here, since the active bit may come later. The flags then add
        // up: 1 active, 2 cleared, 4 verified, so a finished download reads 7.
        ASSERT_EQ(flags(link, control(1)).size(), 8u);
        ASSERT_TRUE(flagsReach(link, "00000001"));
        // The answer to the clear comes only when the clear is done, so no poll is needed.
        ASSERT_EQ(flags(link, control(2)), "00000003");
        ASSERT_EQ(flags(link, download(kLinear + kData)), "00000003");
        ASSERT_EQ(flags(link, download(kMoreData + kEnd)), "00000003");
        ASSERT_TRUE(flagsReach(link, "00000007"));
    }

    bool logShows(const QString& text)
    {
        return waitUntil([&] { return !device->requestLog().filter(text).isEmpty(); });
    }

    std::unique_ptr<VirtualDevice> device;
    TestClient client;
};

}  // namespace

TEST_F(VirtualDeviceBootloader, UpdatesAsTheProgramDoes)
{
    DeviceOptions deviceOptions = options();
    deviceOptions.initMs = 1000;
    // The version answer holds both numbers as 16-bit hex: 300 is 012C and 77 is 004D, which makes
    // the 012C004D expected after the boot.
    deviceOptions.bootloader.bootVersion = 300;
    deviceOptions.bootloader.bootBuild = 77;
    startDevice(deviceOptions);
    ASSERT_TRUE(waitUntil([this] { return device->deviceStatus() == DeviceStatus::Ready; }));

    EXPECT_EQ(flags(client, control(1)), "00000000") << "active only a moment later";
    EXPECT_EQ(flags(client, "?DS"), "04");
    EXPECT_EQ(flags(client, "?IF"), "6240-RGB SW G01     ") << "the program keeps polling while active";
    EXPECT_EQ(flags(client, "?VI"), "00CD0FB5");
    EXPECT_TRUE(flagsReach(client, "00000001"));

    // The clear and a query in one write: the query's answer overtakes the clear's.
    client.sendRaw(codec::buildRequestFrame('%', 1, control(2), 10)->bytes +
                   codec::buildRequestFrame('%', 1, "?IF", 11)->bytes);
    const auto first = client.receive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->sequence, 11) << "the clear answered before it was done";
    const auto clear = client.receive();
    ASSERT_TRUE(clear.has_value());
    EXPECT_EQ(clear->sequence, 10);
    EXPECT_EQ(clear->payload, "00000003");
    EXPECT_TRUE(logShows("busy, answer in 3500 ms"));

    EXPECT_EQ(flags(client, download(kLinear + kData)), "00000003");
    EXPECT_EQ(flags(client, download(kMoreData + kEnd)), "00000003");
    EXPECT_TRUE(flagsReach(client, "00000007"));
    // The address and end records count along with the two data records.
    EXPECT_EQ(device->bootloaderRecordCount(), 4);

    EXPECT_EQ(flags(client, control(4)), "00000007");
    EXPECT_TRUE(client.waitForHangUp());
    // The boot closed the old connection, so each try opens a new one. A try during the restart
    // yields an empty payload and is repeated.
    ASSERT_TRUE(waitUntil([this] {
        TestClient again = TestClient::connectTcp(device->tcpPort());
        return flags(again, "?VI", 2) == "012C004D";
    })) << "the new firmware never answered";
    EXPECT_EQ(device->bootCount(), 1);
    EXPECT_EQ(device->bootloaderImage(), kImage);
    EXPECT_TRUE(waitUntil([this] { return device->deviceStatus() == DeviceStatus::Ready; }));
}

TEST_F(VirtualDeviceBootloader, InstallIsSilentOnBothLinksAndRefusesConnections)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DeviceOptions deviceOptions = options();
    deviceOptions.ptyLink = dir.filePath("ttyVirtual");
    deviceOptions.bootloader.installMs =
        3'600'000;  // an hour, six minutes scaled: it cannot end while we look
    startDevice(deviceOptions);
    TestClient serial = TestClient::openSerial(device->ptyPath().toStdString());
    ASSERT_TRUE(serial.isOpen());
    // An ASSERT inside a helper only leaves the helper. This wrapper makes its failure end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(reachVerified(client));

    EXPECT_EQ(flags(client, control(4)), "00000007");
    EXPECT_TRUE(client.waitForHangUp());
    // The TCP connect itself succeeds, hence isOpen(). The refusal shows as the device hanging up
    // straight afterwards.
    TestClient during = TestClient::connectTcp(device->tcpPort());
    ASSERT_TRUE(during.isOpen());
    EXPECT_TRUE(during.waitForHangUp());
    EXPECT_TRUE(logShows("restarting, connection refused"));

    serial.send("?IF", 5);
    EXPECT_TRUE(logShows("restarting, ignored"));
    EXPECT_TRUE(device->isResetting());
    EXPECT_EQ(device->bootCount(), 0);
}

TEST_F(VirtualDeviceBootloader, UpdatesOverThePseudoTerminalToTheNextVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DeviceOptions deviceOptions = options();
    // Only the serial side is used, so the device is started here directly: startDevice() would
    // insist on a TCP connection.
    deviceOptions.tcpPort = -1;
    deviceOptions.ptyLink = dir.filePath("ttyVirtual");
    device = std::make_unique<VirtualDevice>(deviceOptions);
    ASSERT_TRUE(device->start());
    TestClient serial = TestClient::openSerial(device->ptyPath().toStdString());
    ASSERT_TRUE(serial.isOpen());
    ASSERT_NO_FATAL_FAILURE(reachVerified(serial));

    EXPECT_EQ(flags(serial, control(4)), "00000007");
    // With no boot version set, both halves go up by one: 00CD0FB5 becomes 00CE0FB6. The short
    // timeout matters because a request ignored during the restart is never answered later.
    ASSERT_TRUE(waitUntil([&] { return flags(serial, "?VI", 3, kRetryMs) == "00CE0FB6"; }))
        << "not at 2.06 build 4022 after the boot";
    EXPECT_EQ(flags(serial, "?DS", 4), "01");
    EXPECT_EQ(device->bootCount(), 1);
}

TEST_F(VirtualDeviceBootloader, ForcedErrorsAndAResetEndTheUpdate)
{
    startDevice(options());
    ASSERT_EQ(flags(client, control(1)).size(), 8u);
    ASSERT_TRUE(flagsReach(client, "00000001"));
    ASSERT_EQ(flags(client, control(2)), "00000003");
    // The forced bits are added to the real flags: 0x03 with 0x10 reads 0x13. Setting them to 0
    // takes the error away again, and the record sent meanwhile still counts, giving two.
    device->setBootloaderErrors(BootloaderStep::Download, 0x10);
    EXPECT_EQ(flags(client, download(kLinear)), "00000013");
    device->setBootloaderErrors(BootloaderStep::Download, 0);
    EXPECT_EQ(flags(client, download(kData)), "00000003");
    EXPECT_EQ(device->bootloaderRecordCount(), 2);
    // Replacing the colon by a digit keeps the length, so the announced size still fits and only
    // the record itself is malformed.
    EXPECT_EQ(flags(client, download("0" + kData.substr(1))), "00000013");

    ASSERT_TRUE(client.transact("RS", 2).has_value());
    // Unlike the boot, this reset keeps the TCP connection, so the same client goes on. The flags
    // and the image are gone afterwards, and no boot is counted.
    ASSERT_TRUE(waitUntil([this] { return !device->isResetting(); }));
    EXPECT_EQ(flags(client, "?DS", 3), "01");
    EXPECT_EQ(flags(client, control(0), 4), "00000000");
    EXPECT_TRUE(device->bootloaderImage().empty());
    EXPECT_EQ(device->bootCount(), 0);
}
