// The link against the virtual device, over both transports: wait classes and routed calls.
#include <gtest/gtest.h>

#include <string>

#include "linked_device.h"

using namespace soltara;
using namespace soltara::link;
using namespace soltara::link::testing;

namespace {

constexpr std::uint32_t kTargetTemperature = 0x00020013;

class LinkToDevice : public ::testing::TestWithParam<Transport>
{
};

/// The start character of the logged request that carries `payload`, or 0.
char startOfRequest(const QStringList& log, const QString& payload)
{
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
    options.waitClasses[STimeout::Long] = {30, 200};
    LinkedDevice linked(GetParam(), options);
    ASSERT_TRUE(linked.connected());
    auto& link = *linked.link;
    linked.silence();

    link.CommSetTimeout(STimeout::Long);
    EXPECT_EQ(link.FTDI_QueryTimeout, 30u);
    EXPECT_EQ(link.ETH_QueryTimeout, 200u);
    const bool failed = link.Service_Query(0, "?VI");
    EXPECT_TRUE(failed);
    if (failed) {
        link.CommError();  // as every caller does; over Ethernet the link has done it already
    }

    const auto log = linked.device->requestLog();
    EXPECT_GE(countContaining(log, QStringLiteral("?VI")), 1) << "the request went out";
    EXPECT_GE(countContaining(log, QStringLiteral("silent")), 1);
    EXPECT_TRUE(linked.window.debug.contains("Query Timeout!"));
    EXPECT_EQ(linked.window.statusHistory.count("Communication error with Device"), 1);
    EXPECT_FALSE(link.FTDI_Connected || link.gbServiceComOK);
}

TEST_P(LinkToDevice, NamedOutcomes)
{
    LinkOptions options;
    options.waitClasses[STimeout::Normal] = {30, 200};
    LinkedDevice linked(GetParam(), options);
    ASSERT_TRUE(linked.connected());
    auto& link = *linked.link;
    auto& device = *linked.device;

    ASSERT_EQ(link.query(Route::Service, "?VI"), Outcome::Ok);
    EXPECT_EQ(link.answerPayload().substr(0, 4), "00CD") << "version 2.05";
    const std::string write = "PS000200130141FA0000";  // 31.25 into the target temperature
    EXPECT_EQ(link.set(Route::Service, 0, write), Outcome::Ok);
    EXPECT_EQ(device.parameterValue(kTargetTemperature, 1), 31.25);

    sim::FailureModes modes;
    modes.errorForRequest = "PS";
    device.setFailureModes(modes);
    EXPECT_EQ(link.set(Route::Service, 0, write), Outcome::DeviceError);
    modes.errorForRequest = "?VI";
    device.setFailureModes(modes);
    EXPECT_EQ(link.query(Route::Service, "?VI"), Outcome::DeviceError);
    EXPECT_TRUE(link.FTDI_Connected) << "a refusal alone keeps the connection";

    linked.silence();
    EXPECT_EQ(link.query(Route::Service, "?VI"), Outcome::Failed);
    EXPECT_EQ(link.set(Route::Service, 0, write), Outcome::Failed);
    EXPECT_GE(countContaining(device.requestLog(), QStringLiteral("silent")), 1);
}

TEST_P(LinkToDevice, RoutesPickTheStartCharacter)
{
    LinkedDevice linked(GetParam());
    ASSERT_TRUE(linked.connected());
    auto& link = *linked.link;
    struct Case
    {
        Route route;
        bool serviceCommunicationDisabled;
        char start;
    };
    const Case cases[] = {
        {Route::Service, false, '%'},    {Route::Service, true, '%'},    {Route::Control, false, '#'},
        {Route::Control, true, '#'},     {Route::Vexa, false, '%'},      {Route::Vexa, true, '#'},
        {Route::Bootloader, false, '%'}, {Route::Bootloader, true, '#'},
    };
    for (const auto& c : cases) {
        linked.window.disableServiceCom = c.serviceCommunicationDisabled;
        linked.device->clearRequestLog();
        const auto trace = ::testing::Message() << "route " << static_cast<int>(c.route) << ", disabled "
                                                << c.serviceCommunicationDisabled;
        EXPECT_EQ(link.query(c.route, "?VI"), Outcome::Ok) << trace;
        EXPECT_EQ(startOfRequest(linked.device->requestLog(), "?VI"), c.start) << trace;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkToDevice, ::testing::Values(Transport::Ethernet, Transport::Usb),
                         [](const auto& param) { return std::string(transportName(param.param)); });
