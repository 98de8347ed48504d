// The auto tuning started, polled and read over real TCP, as the program does it.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>

#include "link/frame_codec.h"
#include "sim/auto_tuning.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "sim_test_client.h"

using namespace soltara::sim;
using soltara::sim::testing::TestClient;
using soltara::sim::testing::waitUntil;
namespace codec = soltara::link;

namespace {

// Each test gets its own device and TCP connection. Reads and writes share one sequence counter,
// and an answer counts only when it carries the number of the request just sent, so a stale answer
// is treated like none.
class VirtualDeviceAutoTuning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeviceOptions options;
        // Port 0 lets the system choose a free port, which is read back through tcpPort() once the
        // device has started.
        options.tcpPort = 0;
        options.initMs = 0;
        options.timeScale = 0.01;  // the default 10 s run in a tenth of a second
        device = std::make_unique<VirtualDevice>(options);
        QString error;
        ASSERT_TRUE(device->start(&error)) << error.toStdString();
        client = TestClient::connectTcp(device->tcpPort());
        ASSERT_TRUE(client.isOpen());
    }

    /// The answer's payload; empty when none came.
    std::string vexaRead(std::uint16_t id)
    {
        const std::uint16_t sequence = ++sequence_;
        client.send("?VR" + codec::uiHex(id) + "01", sequence);
        const auto frame = client.receive();
        return frame && frame->sequence == sequence ? frame->payload : std::string();
    }
    float vexaReadFloat(std::uint16_t id)
    {
        const std::string answer = vexaRead(id);
        EXPECT_EQ(answer.size(), 8u) << answer;
        // The eight hex digits are the float's bit pattern, so 42C80000 reads as 100.0. The length
        // check keeps std::stoul from throwing on an empty answer, and -1 then fails the caller's
        // comparison as well.
        return answer.size() == 8
                   ? std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(answer, nullptr, 16)))
                   : -1.0f;
    }
    bool vexaWrite(std::uint16_t id, std::uint32_t value)
    {
        const std::uint16_t sequence = ++sequence_;
        client.send("VS" + codec::uiHex(id) + "01" + codec::ulHex(value), sequence);
        const auto frame = client.receive();
        return frame && frame->sequence == sequence && frame->isAck();
    }

    std::unique_ptr<VirtualDevice> device;
    TestClient client;
    std::uint16_t sequence_ = 0;
};

}  // namespace

TEST_F(VirtualDeviceAutoTuning, RefusedWithTheOutputOffThenRunsToSuccess)
{
    ASSERT_TRUE(vexaWrite(tuning_id::kModel, 1));
    // The write is acknowledged although the tuning cannot run. The refusal shows only in the
    // status, the error number and the device status.
    ASSERT_TRUE(vexaWrite(tuning_id::kStart, 1));  // the output is off after power-up
    EXPECT_EQ(vexaRead(tuning_id::kStatus), codec::ulHex(tuning_status::kError));
    EXPECT_EQ(device->parameterValue(pid::kErrorNumber), AutoTuning::kNotPossibleError);
    EXPECT_EQ(device->deviceStatus(), DeviceStatus::Error);

    device->clearError();
    ASSERT_TRUE(device->setParameterValue(pid::kOutputEnable, 1, 1));
    ASSERT_TRUE(vexaWrite(tuning_id::kStart, 1));
    // The run still needs about 0.1 s at this time scale, so the status is polled.
    EXPECT_TRUE(
        waitUntil([&] { return vexaRead(tuning_id::kStatus) == codec::ulHex(tuning_status::kSuccess); }));
    EXPECT_EQ(vexaReadFloat(tuning_id::kProgress), 100.0f);
    const float tu = vexaReadFloat(tuning_id::kTu);
    EXPECT_GT(tu, 0.0f);
    EXPECT_FLOAT_EQ(tu, static_cast<float>(AutoTuning::resultsFor(1, 2.0).tu)) << "the slow model at 2 A";
    EXPECT_EQ(device->tuningModel(), 1);
    // The refused start counts too.
    EXPECT_EQ(device->tuningStarts(), 2);
    EXPECT_EQ(device->parameterValue(pid::kErrorNumber), 0.0);

    // Compared as raw bits, C04CCCCD, so the sign must survive the link unchanged.
    device->forceTuningProgress(-3.2f);
    EXPECT_EQ(vexaRead(tuning_id::kProgress), codec::ulHex(std::bit_cast<std::uint32_t>(-3.2f)));
}
