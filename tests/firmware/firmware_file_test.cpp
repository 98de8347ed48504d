#include "firmware/firmware_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

using soltara::firmware::DownloadRequest;
using soltara::firmware::FirmwareFile;

namespace {

/// An Intel HEX data record of 16 bytes at `address`, as such files hold them (43 characters).
std::string record(int address)
{
    char text[64];
    std::snprintf(text, sizeof text, ":10%04X00000102030405060708090A0B0C0D0E0F%02X", address & 0xFFFF,
                  (0x100 - ((0x10 + (address >> 8) + (address & 0xFF) + 0x78) & 0xFF)) & 0xFF);
    return text;
}

QByteArray fileOf(const std::vector<std::string>& lines, const char* lineEnd)
{
    QByteArray bytes;
    for (const auto& line : lines) {
        bytes += QByteArray::fromStdString(line) + lineEnd;
    }
    return bytes;
}

std::vector<DownloadRequest> allRequests(FirmwareFile& file)
{
    std::vector<DownloadRequest> requests;
    while (!file.atEnd()) {
        requests.push_back(file.nextRequest());
    }
    return requests;
}

FirmwareFile loaded(const QByteArray& bytes)
{
    QString error;
    auto file = FirmwareFile::fromBytes(bytes, QStringLiteral("test.hex"), &error);
    EXPECT_TRUE(file.has_value()) << error.toStdString();
    return std::move(*file);
}

}  // namespace

TEST(FirmwareFile, TwentyFiveLinesGoOutAsTenTenAndFive)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 24; ++i) {
        lines.push_back(record(16 * i));
    }
    lines.push_back(":00000001FF");  // end-of-file record
    for (const char* lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        auto file = loaded(fileOf(lines, lineEnd));
        EXPECT_EQ(file.lineFeeds(), 25u);
        const auto requests = allRequests(file);
        ASSERT_EQ(requests.size(), 3u);
        std::string first;
        for (int i = 0; i < 10; ++i) {
            first += lines[i];
        }
        EXPECT_EQ(requests[0].payload(), "?BS000001AE" + first);
        EXPECT_EQ(requests[1].data.size(), 430u);
        EXPECT_EQ(requests[2].data, lines[20] + lines[21] + lines[22] + lines[23] + ":00000001FF");
        // The progress reaches 24 of 25 before the verification: the last line does not count.
        EXPECT_EQ(requests[0].progressSteps + requests[1].progressSteps + requests[2].progressSteps, 24);
    }
}

TEST(FirmwareFile, BlankLinesAndMissingLineEnds)
{
    // Blank lines add nothing; trailing ones leave a request too short to send.
    auto file = loaded(":00000001FF\r\n\r\n\n");
    EXPECT_EQ(file.lineFeeds(), 3u);
    auto requests = allRequests(file);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].data, ":00000001FF");

    auto unterminated = loaded(":0000");
    EXPECT_EQ(unterminated.lineFeeds(), 0u);
    requests = allRequests(unterminated);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].data, ":0000");
    EXPECT_EQ(requests[0].progressSteps, 0);

    auto empty = loaded("");
    EXPECT_TRUE(empty.atEnd());
    EXPECT_TRUE(empty.nextRequest().data.empty());

    // Read again from the start after a failed run.
    file.rewind();
    EXPECT_EQ(file.nextRequest().data, ":00000001FF");
}

TEST(FirmwareFile, RequestsStayWithinTheirDataLimitWithoutSplittingALine)
{
    const std::string hundred(100, 'A');
    const std::string longest(FirmwareFile::kMaxRequestData, 'B');
    auto file = loaded(fileOf({hundred, hundred, hundred, hundred, hundred, hundred, longest, "C"}, "\n"));
    const auto requests = allRequests(file);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].data, std::string(500, 'A')) << "the sixth line would pass 576";
    EXPECT_EQ(requests[0].progressSteps, 5);
    EXPECT_EQ(requests[1].data, hundred) << "with the longest line it would pass 576";
    EXPECT_EQ(requests[2].data, longest);
    EXPECT_EQ(requests[3].data, "C");
    EXPECT_EQ(requests[3].progressSteps, 0) << "the last line does not count";
    for (const auto& request : requests) {
        EXPECT_LE(request.data.size(), FirmwareFile::kMaxRequestData);
    }
}

TEST(FirmwareFile, ALineTooLongForOneRequestIsRefusedBeforeAnythingIsSent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("too-long.hex"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(fileOf({record(0), std::string(FirmwareFile::kMaxRequestData + 1, 'D'), record(16)}, "\r\n"));
    out.close();
    QString error;
    EXPECT_FALSE(FirmwareFile::load(path, &error).has_value());
    EXPECT_EQ(error, path + QStringLiteral(", line 2: the line is longer than 576 characters"));

    EXPECT_FALSE(FirmwareFile::load(dir.filePath(QStringLiteral("missing.hex")), &error).has_value());
    EXPECT_TRUE(error.startsWith(dir.filePath(QStringLiteral("missing.hex")))) << error.toStdString();
}
