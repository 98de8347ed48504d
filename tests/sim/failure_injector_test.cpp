/*
 * Drives the failure injector directly, without a device or a link: each test sets modes and a
 * seed, calls `decide` once per request and reads the decision. Fixed seeds make the random tests
 * repeat exactly. The last test follows counters instead, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/failure_injector.h"

using namespace soltara::sim;

namespace {

// A new injector for each pattern starts the random sequence afresh, so patterns can be compared
// from the first request.
std::vector<bool> dropPattern(std::uint32_t seed, const FailureModes& modes, int count)
{
    FailureInjector injector(seed, modes);
    std::vector<bool> pattern;
    for (int i = 0; i < count; ++i) {
        pattern.push_back(injector.decide("?IF").drop);
    }
    return pattern;
}

}  // namespace

TEST(FailureInjector, SameSeedSameFailuresAndOtherModesDoNotReshuffle)
{
    FailureModes drop;
    drop.dropRate = 0.5;
    const auto first = dropPattern(7, drop, 200);
    EXPECT_EQ(dropPattern(7, drop, 200), first);
    EXPECT_NE(dropPattern(8, drop, 200), first);

    // Turning on other modes must not shift the random draws behind drops, or a seed would no
    // longer reproduce a failure once a mode is added.
    FailureModes dropAndMore = drop;
    dropAndMore.corruptRate = 0.3;
    dropAndMore.wrongSequenceRate = 0.2;
    dropAndMore.strayRate = 0.5;
    dropAndMore.repeatPreviousRate = 0.5;
    EXPECT_EQ(dropPattern(7, dropAndMore, 200), first);
}

TEST(FailureInjector, StrayBytesAreFewNeverAStartAndFollowTheSeed)
{
    FailureModes modes;
    modes.strayRate = 0.5;
    const auto strays = [&modes](std::uint32_t seed) {
        FailureInjector injector(seed, modes);
        std::vector<std::string> out;
        for (int i = 0; i < 200; ++i) {
            out.push_back(injector.decide("?IF").strayBytes);
        }
        return out;
    };
    const auto first = strays(5);
    EXPECT_EQ(strays(5), first);
    EXPECT_NE(strays(6), first);
    int with = 0;
    for (const std::string& stray : first) {
        with += stray.empty() ? 0 : 1;
        EXPECT_LE(stray.size(), 4u);
        // '!' would look like the start of a frame, so it may not occur in the noise.
        EXPECT_EQ(stray.find('!'), std::string::npos);
    }
    // Half of 200 requests is 100; the margin allows for random spread.
    EXPECT_NEAR(with, 100, 30);
}

TEST(FailureInjector, RatesAreFractionsOfRequests)
{
    FailureModes modes;
    modes.dropRate = 0.25;
    modes.wrongAddressRate = 1.0;
    FailureInjector injector(3, modes);
    int drops = 0;
    for (int i = 0; i < 2000; ++i) {
        const FailureDecision decision = injector.decide("?IF");
        drops += decision.drop ? 1 : 0;
        EXPECT_TRUE(decision.wrongAddress);
        EXPECT_FALSE(decision.wrongSequence);
        EXPECT_FALSE(decision.corrupt);
    }
    // A quarter of 2000 is 500.
    EXPECT_NEAR(drops, 500, 80);
}

TEST(FailureInjector, CountsAndPrefixes)
{
    FailureModes modes;
    modes.silentAfter = 3;
    modes.closeAfter = 2;
    modes.errorForRequest = "PS";
    modes.errorCode = 0x2A;
    FailureInjector injector(1, modes);

    FailureDecision d1 = injector.decide("?IF");
    EXPECT_FALSE(d1.closeAfterAnswer);
    EXPECT_FALSE(d1.forceError);
    // The second request reaches closeAfter = 2, and its payload starts with "PS", so both
    // failures meet in one decision.
    FailureDecision d2 = injector.decide(
        "PS0002001301"
        "00000000");
    EXPECT_TRUE(d2.closeAfterAnswer);
    EXPECT_TRUE(d2.forceError);
    EXPECT_EQ(d2.errorCode, 0x2A);
    // Restarts the count for closing but not the one for silence: the next request is the first on
    // a new connection, while the one after it is the fourth overall and passes silentAfter = 3.
    injector.connectionClosed();
    EXPECT_FALSE(injector.decide("?VI").closeAfterAnswer);
    EXPECT_TRUE(injector.decide("?VI").silent);

    injector.setModes(FailureModes{});  // new modes start the silence count again
    EXPECT_FALSE(injector.decide("?VI").silent);

    modes = {};
    modes.answerForRequest = "?PX";
    modes.answerPayload = "0000";
    injector.setModes(modes);
    // The request is matched by its prefix "?PX", whatever fields follow.
    const FailureDecision overridden = injector.decide("?PX0100010001");
    EXPECT_TRUE(overridden.overrideAnswer);
    EXPECT_EQ(overridden.answerPayload, "0000");
    EXPECT_FALSE(injector.decide("?PR0100010001").overrideAnswer);
}
