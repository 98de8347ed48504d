/*
 * Checks how an Intel HEX file is validated and cut into download requests for a device. Bytes are
 * checked as a whole when they are loaded, and a refused file gives no object but an error with
 * the file name and, where one line is to blame, its number. An accepted file keeps a read
 * position: nextRequest moves it on, atEnd ends the loop and rewind starts again. A request joins
 * whole lines without their line ends, and its progress steps count the lines it covers except the
 * last line of the file.
 */
#include "firmware/firmware_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

#include "../support/intel_hex.h"
#include "common/file_reader.h"

using soltara::firmware::DownloadRequest;
using soltara::firmware::FirmwareFile;

namespace {

/// An Intel HEX data record of 16 bytes at `address`, as such files hold them (43 characters).
std::string record(int address)
{
    char text[64];
    // The checksum makes the sum of all bytes zero modulo 256. 0x10 is the byte count and 0x78 the
    // sum of the data bytes 0 to 15: for address 0 the sum is 0x88 and the checksum 0x100 - 0x88 =
    // 0x78. The outer mask turns 0x100 into 00 when the sum is already zero.
    std::snprintf(text, sizeof text, ":10%04X00000102030405060708090A0B0C0D0E0F%02X", address & 0xFFFF,
                  (0x100 - ((0x10 + (address >> 8) + (address & 0xFF) + 0x78) & 0xFF)) & 0xFF);
    return text;
}

QByteArray fileOf(const std::vector<std::string>& lines, const char* lineEnd)
{
    QByteArray bytes;
    for (const auto& line : lines) {
        // The last line gets a line end as well, so the number of line feeds equals the number of
        // lines.
        bytes += QByteArray::fromStdString(line) + lineEnd;
    }
    return bytes;
}

std::vector<DownloadRequest> allRequests(FirmwareFile& file)
{
    std::vector<DownloadRequest> requests;
    // Relies on nextRequest moving the position forward; afterwards the file is at its end and
    // needs rewind before it can be read again.
    while (!file.atEnd()) {
        requests.push_back(file.nextRequest());
    }
    return requests;
}

FirmwareFile loaded(const QByteArray& bytes)
{
    QString error;
    auto file = FirmwareFile::fromBytes(bytes, QStringLiteral("test.hex"), &error);
    // The ASSERT macros return without a value, which a function with a result does not allow, so
    // this is an EXPECT.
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
        // Line feeds are counted, so both kinds of line end give 25.
        EXPECT_EQ(file.lineFeeds(), 25u);
        const auto requests = allRequests(file);
        ASSERT_EQ(requests.size(), 3u);
        std::string first;
        for (int i = 0; i < 10; ++i) {
            first += lines[i];
        }
        // The eight digits are the data length in hexadecimal: ten lines of 43 characters make
        // 430, which is 1AE. Thirteen such lines would still fit into 576 characters, so it is the
        // limit of ten lines that ends this request.
        EXPECT_EQ(requests[0].payload(), "?BS000001AE" + first);
        EXPECT_EQ(requests[1].data.size(), 430u);
        // The remainder is four records of 43 characters and the end record of 11, 183 characters
        // in all.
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
    // The blank lines after the end record are dropped and do not become an empty second request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].data, ":00000001FF");

    // The last line has no line feed here, so the count is 2 although the file has three lines.
    auto unterminated = loaded(QByteArray::fromStdString(record(0)) + "\n\n:00000001FF");
    EXPECT_EQ(unterminated.lineFeeds(), 2u);
    requests = allRequests(unterminated);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].data, record(0) + ":00000001FF");
    // The data line and the blank line count one step each, the unterminated last line none.
    EXPECT_EQ(requests[0].progressSteps, 2);

    // Read again from the start after a failed run.
    file.rewind();
    EXPECT_EQ(file.nextRequest().data, ":00000001FF");
}

TEST(FirmwareFile, RequestsStayWithinTheirDataLimitWithoutSplittingALine)
{
    using soltara::test::hexRecord;
    // A record has 11 characters besides its data, and each data byte takes two: 11 + 2 * 45 =
    // 101, and 11 + 2 * 255 = 521 for the longest.
    const std::string wide = hexRecord(0, 0, std::vector<std::uint8_t>(45, 0x5A));  // 101 characters
    const std::string longest = hexRecord(0, 0x100, std::vector<std::uint8_t>(255, 0xA5));
    ASSERT_EQ(wide.size(), 101u);
    ASSERT_EQ(longest.size(), 521u) << "the longest record there is";
    const std::string end = hexRecord(1, 0, {});
    // Five wide lines make 505 characters and a sixth 606. That sixth line plus the longest would
    // be 622, so it goes alone, while the longest and the end record fit together with 532.
    auto file = loaded(fileOf({wide, wide, wide, wide, wide, wide, longest, end}, "\n"));
    const auto requests = allRequests(file);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].data, wide + wide + wide + wide + wide) << "the sixth line would pass 576";
    EXPECT_EQ(requests[0].progressSteps, 5);
    EXPECT_EQ(requests[1].data, wide) << "with the longest line it would pass 576";
    EXPECT_EQ(requests[2].data, longest + end);
    EXPECT_EQ(requests[2].progressSteps, 1) << "the last line does not count";
    for (const auto& request : requests) {
        EXPECT_LE(request.data.size(), FirmwareFile::kMaxRequestData);
    }
}

TEST(FirmwareFile, AnythingButIntelHexIsRefusedWithItsLine)
{
    // A correct record that many cases put first, so that the faulty line is number 2 and the
    // reported number is really tested.
    const QByteArray good = QByteArray::fromStdString(record(0x20)) + "\r\n";
    const QByteArray end = ":00000001FF\r\n";
    const struct
    {
        const char* name;
        QByteArray content;
        const char* error;  ///< after "test.hex"
    } cases[] = {
        {"empty", "", ": the file is empty"},
        {"blank lines only", "\r\n\n", ": the end-of-file record is missing"},
        {"no end-of-file record", good + good, ": the end-of-file record is missing"},
        {"data after the end", good + end + "\n" + good, ", line 4: data after the end-of-file record"},
        {"no colon", good + "10002000" + end,
         ", line 2: not an Intel HEX record: it does not start with \":\""},
        {"odd length", good + ":0000000" + "\n" + end, ", line 2: an odd number of hexadecimal digits (7)"},
        {"non-hex digit", ":0000000G\n" + end, ", line 1: \"G\" is not a hexadecimal digit"},
        {"too short", ":000001\n" + end,
         ", line 1: the record is too short (6 hexadecimal digits, at least 10)"},
        {"byte count", ":02000000AAFF\n" + end,
         ", line 1: the byte count 2 does not match the 1 data bytes of the record"},
        {"checksum", good + ":00000001FE\n", ", line 2: wrong checksum FE, the record needs FF"},
        {"unknown type", ":00000006FA\n" + end, ", line 1: unknown record type 06"},
        {"end record with data", ":0100000100FE\n",
         ", line 1: a record of type 01 must carry 0 data bytes, not 1"},
        {"not printable",
         good + ":00000001\xFF"
                "FF\n",
         ", line 2: the character 0xFF is not printable ASCII"},
        {"carriage return inside", ":000000\r01FF\n", ", line 1: the character 0x0D is not printable ASCII"},
        {"NUL", good + QByteArray(":00000001FF\0", 12) + "\n",
         ", line 2: the character 0x00 is not printable ASCII"},
        {"frame start", "%" + end, ", line 1: the frame character \"%\" cannot be sent"},
        {"control frame start", ":00000001FF#\n", ", line 1: the frame character \"#\" cannot be sent"},
        {"answer frame start", good + "!\n" + end, ", line 2: the frame character \"!\" cannot be sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(FirmwareFile::fromBytes(c.content, QStringLiteral("test.hex"), &error).has_value());
        // The name passed to fromBytes opens the message, so each case lists just the part after
        // it.
        EXPECT_EQ(error.toStdString(), std::string("test.hex") + c.error);
    }
    // Lower-case digits and every record type of the format pass.
    loaded(":020000021200EA\n:0400000300003800C1\n:020000040800f2\n:04000005000000CD2A\n" + good + end);
}

TEST(FirmwareFile, LoadsWholeFilesUpToTheFirmwareLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.hex"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(fileOf({record(0), record(16), ":00000001FF"}, "\r\n"));
    // Closing writes out what is still buffered; load opens the file separately and would
    // otherwise miss it.
    out.close();
    QString error;
    auto file = FirmwareFile::load(path, &error);
    ASSERT_TRUE(file.has_value()) << error.toStdString();
    EXPECT_EQ(allRequests(*file).at(0).data, record(0) + record(16) + ":00000001FF");

    // Append keeps the valid records, since WriteOnly alone would empty the file. Resizing then
    // makes it one byte larger than the limit, so the size is the reason for the refusal.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_TRUE(out.resize(soltara::fileLimit::kFirmware + 1));
    out.close();
    EXPECT_FALSE(FirmwareFile::load(path, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();

    EXPECT_FALSE(FirmwareFile::load(dir.filePath(QStringLiteral("missing.hex")), &error).has_value());
    // A file that cannot be opened is reported with its full path.
    EXPECT_TRUE(error.contains(dir.filePath(QStringLiteral("missing.hex")))) << error.toStdString();
}
