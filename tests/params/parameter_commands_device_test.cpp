// The VexaCom reads of the parameter commands against the virtual device.
#include <gtest/gtest.h>

#include <bit>

#include "../link/linked_device.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"

using namespace soltara;
using namespace soltara::link::testing;

namespace {

// The virtual device's generic VexaCom values.
constexpr std::uint32_t kVexaInt = 1000;
constexpr std::uint32_t kVexaFloat = 1001;

}  // namespace

TEST(ParameterCommandsOnDevice, VexaReadsGiveValuesOrNothing)
{
    link::LinkOptions options;
    options.waitClasses[link::STimeout::Normal] = {30, 200};
    LinkedDevice linked(Wire::Ethernet, options);
    ASSERT_TRUE(linked.connected());
    params::LimitCache cache(linked.window);
    params::ParameterCommands commands(*linked.link, cache);
    ASSERT_TRUE(linked.device->setVexaParameterRaw(kVexaInt, 1, static_cast<std::uint32_t>(-42)));
    ASSERT_TRUE(linked.device->setVexaParameterRaw(kVexaFloat, 1, std::bit_cast<std::uint32_t>(2.5f)));

    EXPECT_EQ(commands.readVexaInt(kVexaInt, 1), -42);
    EXPECT_EQ(commands.readVexaFloat(kVexaFloat, 1), 2.5f);
    EXPECT_EQ(commands.vexaReadInt(kVexaInt, 1), -42);
    EXPECT_EQ(commands.vexaReadFloat(kVexaFloat, 1), 2.5f);

    // A silent device: nothing, and the link is reported lost; later reads fail at once.
    linked.silence();
    EXPECT_EQ(commands.readVexaInt(kVexaInt, 1), std::nullopt);
    EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 1);
    EXPECT_FALSE(linked.link->FTDI_Connected());
    EXPECT_EQ(commands.readVexaFloat(kVexaFloat, 1), std::nullopt);
    EXPECT_EQ(commands.vexaReadInt(kVexaInt, 1), 0);
    EXPECT_EQ(commands.vexaReadFloat(kVexaFloat, 1), 1.0f);
    EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 1);
}

TEST(ParameterCommandsOnDevice, RefusedOrMalformedAnswersFailTheRequestAndKeepTheLink)
{
    for (const auto transport : {Wire::Ethernet, Wire::Usb}) {
        LinkedDevice linked(transport);
        ASSERT_TRUE(linked.connected());
        params::LimitCache cache(linked.window);
        params::ParameterCommands commands(*linked.link, cache);

        // A VexaCom id the device does not know: refused, with the device's code.
        const auto unknown = commands.readVexa(4321, 1);
        EXPECT_FALSE(unknown);
        EXPECT_EQ(unknown.failure().kind, link::Failure::Refused);
        EXPECT_TRUE(unknown.failure().refusalCode.has_value());
        // A value beyond the parameter's limits.
        const auto outOfRange = commands.writeVexa(kVexaInt, 1, 1000);
        ASSERT_TRUE(outOfRange);
        EXPECT_EQ(outOfRange->kind, link::Failure::Refused);

        // Answers that are too short or not hex are no values.
        sim::FailureModes modes;
        modes.answerForRequest = "?";
        for (const char* answer : {"01", "0000002", "0000002G"}) {
            SCOPED_TRACE(answer);
            modes.answerPayload = answer;
            linked.device->setFailureModes(modes);
            const auto read = commands.readVexa(kVexaInt, 1);
            EXPECT_FALSE(read);
            EXPECT_EQ(read.failure().kind, link::Failure::Garbled);
            std::int32_t value = 17;
            EXPECT_TRUE(commands.PAR_Get(params::ParameterCommands::kFlashStatusId, 1, value));
            EXPECT_EQ(value, 17);
            EXPECT_EQ(commands.readUniqueId(), std::nullopt);
            EXPECT_EQ(commands.PAR_GetLimit(0x00020013, 1).type, params::sParLimits::kInvalid);
        }
        linked.device->setFailureModes({});
        EXPECT_EQ(commands.readVexaInt(kVexaInt, 1), 0);
        EXPECT_TRUE(linked.link->gbServiceComOK());
        EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 0);
    }
}
