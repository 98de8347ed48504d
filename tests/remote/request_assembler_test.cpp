/*
 * Feeds byte segments to a RequestAssembler and compares what takeRequest() hands out: a message,
 * the too-long marker or nothing. A message is the text between the last ">" and the CR. The bytes
 * kept from one append() to the next are the state under test, so each table case starts with a
 * fresh assembler. An oversized request is reported once, and its rest is skipped up to a CR or a
 * new ">".
 */
#include "remote/request_assembler.h"

#include <gtest/gtest.h>

#include <ostream>

namespace soltara::remote {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RequestAssembler, outside the unnamed one. The cut to 40 characters keeps failure output
// readable for messages near the bound.
void PrintTo(const RequestAssembler::Request& request, std::ostream* out)
{
    *out << (request.tooLong ? "too long" : '"' + request.message.left(40).toStdString() + '"');
}

namespace {

using Request = RequestAssembler::Request;

Request message(const QString& text) { return Request{text, false}; }
const Request kTooLong{QString(), true};

TEST(RequestAssembler, CutsRequestsOutOfTheStream)
{
    struct Case
    {
        std::vector<QByteArray> segments;
        // nullopt means that no request is complete yet, which differs from the empty message that
        // ">\r" gives.
        std::optional<Request> request;
    };
    const Case cases[] = {
        {{">Is Connected\r"}, message(QStringLiteral("Is Connected"))},
        {{">Is Con", "nected", "\r"}, message(QStringLiteral("Is Connected"))},
        {{"noise>old>>Reset\r"}, message(QStringLiteral("Reset"))},
        {{">Reset\rafter>Read Config\r"}, message(QStringLiteral("Reset"))},
        {{">Reset"}, std::nullopt},
        {{">\r"}, message(QString())},
        {{">caf\xc3\xa9\r"}, message(QStringLiteral("caf??"))},
    };
    for (const auto& c : cases) {
        RequestAssembler assembler;
        for (const auto& segment : c.segments) {
            assembler.append(segment);
        }
        EXPECT_EQ(assembler.takeRequest(), c.request) << c.segments.front().toStdString();
    }
}

TEST(RequestAssembler, OneRequestAtATimeAndStrayLinesDropped)
{
    RequestAssembler assembler;
    assembler.append(">Reset\r>Read Config\r");
    EXPECT_EQ(assembler.takeRequest(), message(QStringLiteral("Reset")));
    EXPECT_FALSE(assembler.takeRequest()) << "text received with a request goes with it";

    // The first line ends in a CR but has no ">" before it, so it must not hide the request that
    // follows.
    assembler.append("no start here\r>Is Connected\r");
    EXPECT_EQ(assembler.takeRequest(), message(QStringLiteral("Is Connected")));
}

// Each step appends its bytes and takes one result, as the server does once per pass.
TEST(RequestAssembler, RequestsBeyondTheBoundAreRefusedAndTheNextIsServed)
{
    constexpr auto kMax = RequestAssembler::kMaxPending;
    // With its ">" this is exactly kMax bytes, the most that may wait for a CR. One more "a", as
    // in tooLong, goes over the bound.
    const QByteArray longest = ">" + QByteArray(kMax - 1, 'a');
    const QByteArray tooLong = ">" + QByteArray(kMax, 'a');
    struct Step
    {
        QByteArray bytes;
        std::optional<Request> result;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the longest request is served", {{longest + "\r", message(QString(kMax - 1, QLatin1Char('a')))}}},
        {"complete at once", {{tooLong + "\r", kTooLong}, {">Reset\r", message(QStringLiteral("Reset"))}}},
        {"refused before its CR, the rest up to the CR skipped",
         {{tooLong, kTooLong},
          {QByteArray(3 * kMax, 'b'), std::nullopt},
          {"still|it\r", std::nullopt},
          {">Reset\r", message(QStringLiteral("Reset"))}}},
        {"a > in the rest starts the next request",
         {{tooLong, kTooLong}, {"bbb>Is Connected\r", message(QStringLiteral("Is Connected"))}}},
        {"grown in pieces",
         {{longest, std::nullopt},
          {"a", kTooLong},
          {"\r", std::nullopt},
          {">Reset\r", message(QStringLiteral("Reset"))}}},
        {"the rest and the next request in one piece",
         {{tooLong, kTooLong}, {"bbb\r>Reset\r", message(QStringLiteral("Reset"))}}},
        {"noise without a start is no request", {{QByteArray(3 * kMax, 'n'), std::nullopt}}},
    };
    for (const auto& c : cases) {
        RequestAssembler assembler;
        for (const Step& step : c.steps) {
            assembler.append(step.bytes);
            EXPECT_EQ(assembler.takeRequest(), step.result) << c.name;
            EXPECT_LE(assembler.pendingSize(), kMax) << c.name;
        }
        EXPECT_FALSE(assembler.takeRequest()) << c.name;
    }
}

}  // namespace
}  // namespace soltara::remote
