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

// Values are planted in the virtual device as raw 32-bit words and read back through the typed
// commands. Silencing the device afterwards separates two failures: the first read runs out of
// time and drops the link, the second meets a link that is already down.
TEST(ParameterCommandsOnDevice, VexaReadsGiveValuesOrTheFailure)
{
    link::LinkOptions options;
    // The options must be filled before LinkedDevice is built, because its constructor takes them
    // along with the wire.
    options.waitClasses[link::STimeout::Normal] = {30, 200};
    LinkedDevice linked(Wire::Ethernet, options);
    ASSERT_TRUE(linked.connected());
    params::LimitCache cache(linked.window);
    params::ParameterCommands commands(*linked.link, cache);
    // The setter takes bare bits, so -42 goes in as 0xFFFFFFD6 and 2.5f as 0x40200000. Reading
    // them back tests that each typed read restores its own interpretation.
    ASSERT_TRUE(linked.device->setVexaParameterRaw(kVexaInt, 1, static_cast<std::uint32_t>(-42)));
    ASSERT_TRUE(linked.device->setVexaParameterRaw(kVexaFloat, 1, std::bit_cast<std::uint32_t>(2.5f)));

    EXPECT_EQ(commands.readVexaInt(kVexaInt, 1).value(), -42);
    EXPECT_EQ(commands.readVexaFloat(kVexaFloat, 1).value(), 2.5f);

    // A silent device: no answer, and the link is reported lost; later reads fail at once.
    linked.silence();
    const auto unanswered = commands.readVexaInt(kVexaInt, 1);
    ASSERT_FALSE(unanswered);
    EXPECT_EQ(unanswered.failure().kind, link::Failure::NoAnswer);
    // Exactly one report is expected here, and the count must still be 1 after the next failing
    // read, so a lost link is not announced again for every request.
    EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 1);
    EXPECT_FALSE(linked.link->FTDI_Connected());
    const auto afterLoss = commands.readVexaFloat(kVexaFloat, 1);
    ASSERT_FALSE(afterLoss);
    EXPECT_EQ(afterLoss.failure().kind, link::Failure::NoAnswer);
    EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 1);
}

// A bad answer proves that the device still talks, so it must fail one request and leave the
// connection up. Both transports run the same steps, each with a fresh device.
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
        ASSERT_FALSE(outOfRange);
        EXPECT_EQ(outOfRange.failure().kind, link::Failure::Refused);

        // Answers that are too short or not hex are no values.
        sim::FailureModes modes;
        // The read payloads start with "?", as in ?VR03E801, so this one string covers the
        // different reads in the loop.
        modes.answerForRequest = "?";
        // A value needs eight hex digits: "01" and "0000002" are too short, and "0000002G" has the
        // length but ends in a non-digit. The unique id and the limits need 24 and 18 characters,
        // so for them all three are too short as well.
        for (const char* answer : {"01", "0000002", "0000002G"}) {
            SCOPED_TRACE(answer);
            modes.answerPayload = answer;
            linked.device->setFailureModes(modes);
            const auto read = commands.readVexa(kVexaInt, 1);
            EXPECT_FALSE(read);
            EXPECT_EQ(read.failure().kind, link::Failure::Garbled);
            const auto parameter = commands.PAR_Get(params::ParameterCommands::kFlashStatusId, 1);
            EXPECT_FALSE(parameter);
            EXPECT_EQ(parameter.failure().kind, link::Failure::Garbled);
            const auto id = commands.readUniqueId();
            EXPECT_FALSE(id);
            EXPECT_EQ(id.failure().kind, link::Failure::Garbled);
            const auto limits = commands.PAR_GetLimit(0x00020013, 1);
            EXPECT_FALSE(limits);
            EXPECT_EQ(limits.failure().kind, link::Failure::Garbled);
        }
        // Default failure modes bring back normal answers, so the next read shows that nothing
        // from the garbled answers lingers.
        linked.device->setFailureModes({});
        // The result 0 also shows that the refused write of 1000 did not change the parameter.
        EXPECT_EQ(commands.readVexaInt(kVexaInt, 1).value(), 0);
        EXPECT_TRUE(linked.link->gbServiceComOK());
        EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 0);
    }
}
