#include "remote/request_assembler.h"

#include <gtest/gtest.h>

using soltara::remote::RequestAssembler;

TEST(RequestAssembler, CutsRequestsOutOfTheStream)
{
    struct Case
    {
        std::vector<QByteArray> segments;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {{">Is Connected\r"}, QStringLiteral("Is Connected")},
        {{">Is Con", "nected", "\r"}, QStringLiteral("Is Connected")},
        {{"noise>old>>Reset\r"}, QStringLiteral("Reset")},
        {{">Reset\rafter>Read Config\r"}, QStringLiteral("Reset")},
        {{">Reset"}, std::nullopt},
        {{">\r"}, QString()},
        {{">caf\xc3\xa9\r"}, QStringLiteral("caf??")},
    };
    for (const auto& c : cases) {
        RequestAssembler assembler;
        for (const auto& segment : c.segments) {
            assembler.append(segment);
        }
        EXPECT_EQ(assembler.takeRequest(), c.message) << c.segments.front().toStdString();
    }
}

TEST(RequestAssembler, OneRequestAtATimeAndStrayLinesDropped)
{
    RequestAssembler assembler;
    assembler.append(">Reset\r>Read Config\r");
    EXPECT_EQ(assembler.takeRequest(), QStringLiteral("Reset"));
    EXPECT_FALSE(assembler.takeRequest()) << "text received with a request goes with it";

    assembler.append("no start here\r>Is Connected\r");
    EXPECT_EQ(assembler.takeRequest(), QStringLiteral("Is Connected"));
}

TEST(RequestAssembler, PendingTextIsBounded)
{
    RequestAssembler assembler;
    assembler.append(">" + QByteArray(RequestAssembler::kMaxPending, 'x'));
    assembler.append(">Reset");
    EXPECT_LE(assembler.pendingSize(), RequestAssembler::kMaxPending);
    assembler.append("\r");
    EXPECT_EQ(assembler.takeRequest(), QStringLiteral("Reset"));

    assembler.append(QByteArray(3 * RequestAssembler::kMaxPending, 'y'));
    EXPECT_EQ(assembler.pendingSize(), 0) << "without a start nothing is worth keeping";
}
