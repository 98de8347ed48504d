// The recorder read over real TCP as the program reads it: the position, then each channel in
// pages of 50 until the device has no more.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/recorder_commands.h"
#include "sim/virtual_device.h"
#include "sim_test_client.h"

using namespace soltara::sim;
using soltara::sim::testing::TestClient;
using soltara::sim::testing::waitUntil;
namespace codec = soltara::link;

namespace {

// That leaves 136 samples before the index returns to 0.
constexpr std::uint16_t kStartIndex = 65400;  // the reads cross the wrap to 0

struct Page
{
    std::uint16_t next = 0;
    bool more = false;
    std::vector<float> samples;
};

// The fixture's device records ten times as fast as real time. ask() pairs each answer with its
// request by sequence number, and position() and page() turn the hex payloads into numbers, or
// into nullopt when the length is wrong.
class VirtualDeviceRecorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeviceOptions options;
        options.tcpPort = 0;
        options.initMs = 0;
        options.deviceType = 3857;
        options.timeScale = 0.1;  // 900 samples per second at 90 Hz
        options.recorder.startIndex = kStartIndex;
        device = std::make_unique<VirtualDevice>(options);
        QString error;
        ASSERT_TRUE(device->start(&error)) << error.toStdString();
        ASSERT_TRUE(device->setParameterValue(pid::kControlSpeed, 1, 1));
        client = TestClient::connectTcp(device->tcpPort());
        ASSERT_TRUE(client.isOpen());
    }

    /// The answer's payload; "ack" for an acknowledgement, empty when none came.
    std::string ask(const std::string& payload, char start)
    {
        const std::uint16_t sequence = ++sequence_;
        client.send(payload, sequence, 1, start);
        const auto frame = client.receive();
        if (!frame || frame->sequence != sequence) {
            return {};
        }
        return frame->isAck() ? "ack" : frame->payload;
    }
    // The answer is one 16-bit index in four hex digits: FF78 is 65400. Any other length means no
    // position.
    std::optional<std::uint16_t> position(int instance)
    {
        const std::string answer =
            ask("?RSCC56" + codec::ucHex(static_cast<std::uint8_t>(instance)) + "00", '#');
        if (answer.size() != 4) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(std::stoul(answer, nullptr, 16));
    }
    // The request names the channel, the first index and the most samples wanted, 0032 being 50.
    std::optional<Page> page(int instance, std::uint16_t first)
    {
        const std::string answer = ask("?RSCC56" + codec::ucHex(static_cast<std::uint8_t>(instance)) + "01" +
                                           codec::uiHex(first) + "0032",
                                       '#');
        // The head has ten digits: four for the next index, two for the more flag and four for the
        // count.
        if (answer.size() < 10) {
            return std::nullopt;
        }
        Page result;
        result.next = static_cast<std::uint16_t>(std::stoul(answer.substr(0, 4), nullptr, 16));
        result.more = answer.substr(4, 2) == "01";
        const auto n = std::stoul(answer.substr(6, 4), nullptr, 16);
        // Each sample takes eight digits, so a full page of 50 has 410. Checking this first keeps
        // the substr() calls below within the answer.
        if (answer.size() != 10 + 8 * n) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const auto raw =
                static_cast<std::uint32_t>(std::stoul(answer.substr(10 + 8 * i, 8), nullptr, 16));
            result.samples.push_back(std::bit_cast<float>(raw));
        }
        return result;
    }

    std::unique_ptr<VirtualDevice> device;
    TestClient client;
    std::uint16_t sequence_ = 0;
};

}  // namespace

TEST_F(VirtualDeviceRecorder, AllChannelsReadBackTheSameIndices)
{
    using Commands = RecorderCommands;
    EXPECT_EQ(device->recorderRate(), 90);
    const auto from = position(1);
    ASSERT_TRUE(from.has_value());
    // The cast makes the distance right across the wrap: from 65500 to 264 is 300. So many samples
    // take several pages per channel and reach past index 0.
    ASSERT_TRUE(
        waitUntil([&] { return static_cast<std::uint16_t>(device->recorderPosition() - *from) >= 300; }));

    // Paused, the six channels end at one position.
    EXPECT_EQ(ask("?VRCC5501", '%'), "00000001");
    ASSERT_EQ(ask("VSCC550100000000", '%'), "ack");
    EXPECT_EQ(ask("?VR" + codec::uiHex(Commands::kRecordMode) + "01", '%'), "00000000");
    EXPECT_EQ(device->recordMode(), 0);
    // Taken only after the pause was acknowledged, so that the end stands still while the channels
    // are read one after another.
    const std::uint16_t end = device->recorderPosition();
    ASSERT_GT(static_cast<std::uint16_t>(end - kStartIndex), 65536 - kStartIndex) << "past the wrap";

    for (int instance = 1; instance <= 6; ++instance) {
        SCOPED_TRACE("channel " + std::to_string(instance));
        EXPECT_EQ(position(instance), end);
        std::uint16_t first = *from;
        std::vector<float> values;
        // Each page starts where the previous one said it ended, until the device reports no more.
        // A page with more to follow must be full, which also stops an empty page from repeating
        // the loop forever.
        for (bool more = true; more;) {
            const auto read = page(instance, first);
            ASSERT_TRUE(read.has_value());
            ASSERT_LE(read->samples.size(), 50u);
            EXPECT_EQ(read->next, static_cast<std::uint16_t>(first + read->samples.size())) << "consecutive";
            values.insert(values.end(), read->samples.begin(), read->samples.end());
            first = read->next;
            more = read->more;
            ASSERT_TRUE(!more || read->samples.size() == 50u);
        }
        EXPECT_EQ(first, end);
        // The difference is cast to 16 bits because the end may be the smaller number after the
        // wrap.
        ASSERT_EQ(values.size(), static_cast<std::uint16_t>(end - *from));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto index = static_cast<std::uint16_t>(*from + i);
            // What came over the link must equal the device's own sample exactly. The index wraps
            // with the cast, so sample 136 counted from 65400 is index 0.
            ASSERT_EQ(device->recorderSample(instance, index), values[i]) << "index " << index;
        }
        const bool temperature = instance == 1 || instance == 4;
        EXPECT_NEAR(values.back(), temperature ? 25.0 : 0.0, 1.0) << "an idle device at room temperature";
    }

    // The lag moves the reported position of channel 3 alone. Channel 2 still reports the common
    // end.
    device->setRecorderLag(3, 10);
    EXPECT_EQ(position(3), static_cast<std::uint16_t>(end - 10));
    EXPECT_EQ(position(2), end);

    ASSERT_EQ(ask("VSCC550100000001", '%'), "ack");
    // Recording needs a moment to add a sample, so the position is polled.
    EXPECT_TRUE(waitUntil([&] { return position(1) != end; })) << "records again";
}
