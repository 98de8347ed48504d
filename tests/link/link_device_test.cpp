// The link against the virtual device, over both transports: wait classes and routed calls.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "linked_device.h"

using namespace soltara;
using namespace soltara::link;
using namespace soltara::link::testing;

namespace {

constexpr std::uint32_t kTargetTemperature = 0x00020013;

// Each test runs once per transport; GetParam() supplies the Wire that LinkedDevice is built with.
class LinkToDevice : public ::testing::TestWithParam<Wire>
{
};

/// The start character of the logged request that carries `payload`, or 0.
char startOfRequest(const QStringList& log, const QString& payload)
{
    // In a request line the start character directly follows " < ", which is three characters
    // long, hence the + 3. The first matching line wins, so older requests with the same payload
    // must be cleared from the log beforehand.
    for (const auto& line : log) {
        const auto request = line.indexOf(QStringLiteral(" < "));
        if (request >= 0 && line.contains(payload)) {
            return line.at(request + 3).toLatin1();
        }
    }
    return 0;
}

}  // namespace

// Unshortened, the long class would keep this query waiting for more than 30 s on either transport.
TEST_P(LinkToDevice, ShortenedLongClassEndsTheWaitForASilentDevice)
{
    LinkOptions options;
    // The first number is the USB wait and the second the Ethernet wait, as the two getters below
    // confirm. The other classes keep their defaults.
    options.waitClasses[STimeout::Long] = {30, 200};
    LinkedDevice linked(GetParam(), options);
    ASSERT_TRUE(linked.connected());
    auto& link = *linked.link;
    // Silenced only once the connection stands, because reaching it takes answers from the device.
    linked.silence();

    link.CommSetTimeout(STimeout::Long);
    EXPECT_EQ(link.FTDI_QueryTimeout(), 30u);
    EXPECT_EQ(link.ETH_QueryTimeout(), 200u);
    const auto answer = link.Service_Query("?VI");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.failure().kind, Failure::NoAnswer);

    const auto log = linked.device->requestLog();
    EXPECT_GE(countContaining(log, QStringLiteral("?VI")), 1) << "the request went out";
    EXPECT_GE(countContaining(log, QStringLiteral("silent")), 1);
    EXPECT_TRUE(linked.window.debug.contains("Query Timeout!"));
    // The request may be logged more than once, but the loss of the connection is reported exactly
    // once.
    EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 1);
    EXPECT_FALSE(link.FTDI_Connected() || link.gbServiceComOK());
}

TEST_P(LinkToDevice, EachResultSaysWhatCameBack)
{
    LinkOptions options;
    options.waitClasses[STimeout::Normal] = {30, 200};
    LinkedDevice linked(GetParam(), options);
    ASSERT_TRUE(linked.connected());
    auto& link = *linked.link;
    auto& device = *linked.device;

    const auto version = link.Service_Query("?VI");
    ASSERT_TRUE(version);
    // 0x00CD is 205, the version times 100.
    EXPECT_EQ(version->substr(0, 4), "00CD") << "version 2.05";
    // After PS come the eight digits of kTargetTemperature, then 01, matching the 1 passed to
    // parameterValue, then 41FA0000, the IEEE 754 bits of 31.25.
    const std::string write = "PS000200130141FA0000";  // 31.25 into the target temperature
    EXPECT_TRUE(link.Service_Set(0, write));
    EXPECT_EQ(device.parameterValue(kTargetTemperature, 1), 31.25);

    sim::FailureModes modes;
    modes.errorForRequest = "PS";
    device.setFailureModes(modes);
    const auto refusedWrite = link.Service_Set(0, write);
    ASSERT_FALSE(refusedWrite);
    EXPECT_EQ(refusedWrite.failure().kind, Failure::Refused);
    EXPECT_TRUE(refusedWrite.failure().refusalCode.has_value());
    // The refusal now applies to the query instead of the write, so both kinds of call are seen to
    // report Refused.
    modes.errorForRequest = "?VI";
    device.setFailureModes(modes);
    const auto refusedQuery = link.Service_Query("?VI");
    ASSERT_FALSE(refusedQuery);
    EXPECT_EQ(refusedQuery.failure().kind, Failure::Refused);
    EXPECT_TRUE(link.FTDI_Connected()) << "a refusal alone keeps the connection";

    // Silence has to come after the refusals because it ends the connection, which a refusal does
    // not.
    linked.silence();
    const auto unanswered = link.Service_Query("?VI");
    ASSERT_FALSE(unanswered);
    EXPECT_EQ(unanswered.failure().kind, Failure::NoAnswer);
    EXPECT_FALSE(link.FTDI_Connected()) << "no answer ends the connection";
    // The link is already down here, so the write fails for want of a connection and not because
    // the device refused it.
    EXPECT_EQ(link.Service_Set(0, write).failure().kind, Failure::NoAnswer);
    EXPECT_GE(countContaining(device.requestLog(), QStringLiteral("silent")), 1);
}

TEST_P(LinkToDevice, ObserversSeeEveryStateAndTheFlagsFollowIt)
{
    LinkOptions options;
    options.waitClasses[STimeout::Normal] = {30, 200};
    LinkedDevice linked(GetParam(), options);
    ASSERT_TRUE(linked.connected());
    auto& link = *linked.link;
    EXPECT_EQ(link.state(), LinkState::Service);
    EXPECT_TRUE(link.FTDI_Connected() && link.gbBootloaderComOK() && !link.gbWrongVersionConnected());

    std::vector<LinkState> seen;
    // Connected only after the link has reached Service, so seen holds just the changes that
    // follow.
    QObject::connect(&link, &DeviceLink::stateChanged, [&](LinkState state) { seen.push_back(state); });
    linked.silence();
    EXPECT_FALSE(link.Service_Query("?VI"));
    EXPECT_EQ(seen, std::vector{LinkState::Disconnected});
    EXPECT_FALSE(link.FTDI_Connected() || link.gbServiceComOK() || link.gbBootloaderComOK());

    // Default failure modes let the device answer again. The link recovers only through repeated
    // manageConnection calls, with processEvents delivering transport events between them. The
    // deadline turns a failed recovery into a failed expectation instead of an endless loop.
    linked.device->setFailureModes({});
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!link.gbServiceComOK() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        link.manageConnection();
    }
    // Recovery passes through Connected before it reaches Service; observers get both steps, in
    // this order.
    EXPECT_EQ(seen, (std::vector{LinkState::Disconnected, LinkState::Connected, LinkState::Service}));
}

TEST_P(LinkToDevice, RoutesPickTheStartCharacter)
{
    LinkedDevice linked(GetParam());
    ASSERT_TRUE(linked.connected());
    auto& link = *linked.link;
    using Query = Result<std::string> (DeviceLink::*)(std::string_view);
    struct Case
    {
        const char* name;
        Query query;
        bool serviceCommunicationDisabled;
        char start;
    };
    // Service and Control keep their own start character whatever the setting says. VEXA and BL
    // follow it: '%' while service communication is enabled, '#' once it is disabled.
    const Case cases[] = {
        {"Service", &DeviceLink::Service_Query, false, '%'},
        {"Service", &DeviceLink::Service_Query, true, '%'},
        {"Control", &DeviceLink::Control_Query, false, '#'},
        {"Control", &DeviceLink::Control_Query, true, '#'},
        {"VEXA", &DeviceLink::VEXA_Query, false, '%'},
        {"VEXA", &DeviceLink::VEXA_Query, true, '#'},
        {"BL", &DeviceLink::BL_Query, false, '%'},
        {"BL", &DeviceLink::BL_Query, true, '#'},
    };
    for (const auto& c : cases) {
        linked.window.linkSettings.serviceCommunicationDisabled = c.serviceCommunicationDisabled;
        // Every case sends the same ?VI, and startOfRequest returns the first match, so an
        // uncleared log would give the previous case's start character.
        linked.device->clearRequestLog();
        const auto trace = ::testing::Message() << c.name << ", disabled " << c.serviceCommunicationDisabled;
        EXPECT_TRUE((link.*c.query)("?VI")) << trace;
        EXPECT_EQ(startOfRequest(linked.device->requestLog(), "?VI"), c.start) << trace;
    }
}

// The generator ends each test name with the transport's name instead of an index, so a failure
// shows which transport it concerns.
INSTANTIATE_TEST_SUITE_P(Transports, LinkToDevice, ::testing::Values(Wire::Ethernet, Wire::Usb),
                         [](const auto& param) { return std::string(transportName(param.param)); });
