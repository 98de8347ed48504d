/*
 * Checks a firmware file completely and then cuts it into download requests. load reads the bytes
 * and passes them to fromBytes, which runs recordFault over each line that is not blank and
 * returns an object only when the file is well-formed up to its end-of-file record. nextRequest
 * then moves `position` through the same bytes. Both walks split lines with lineAt, so what was
 * checked is what gets sent.
 */
#include "firmware/firmware_file.h"

#include <array>

#include "common/file_reader.h"
#include "link/frame_codec.h"

namespace soltara::firmware {
namespace {

// The longest record (255 data bytes) fits one request, so no valid file has a line that cannot go.
constexpr std::size_t kFixedBytes = 5;  // count, address (2), type, checksum
// The colon and two digits per byte make 1 + 2 * (5 + 255) = 521 characters, within the 576
// allowed. nextRequest relies on this: a longer line would never fit, and it would return empty
// data at the same position for ever.
static_assert(1 + 2 * (kFixedBytes + 255) <= FirmwareFile::kMaxRequestData);

constexpr int kEndOfFile = 1;

// Data bytes each record type carries; data records (type 0) carry any number.
constexpr std::array<int, 6> kTypeLength = {-1, 0, 2, 4, 2, 4};

// Gives -1 for anything but a hex digit, so callers that combine two digits must have checked them
// before.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

QString hexByte(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

/// The record type of a line that passed recordFault.
int recordType(std::string_view line) { return hexValue(line[7]) * 16 + hexValue(line[8]); }

}  // namespace

std::string DownloadRequest::payload() const
{
    // For 16 data characters the payload starts with "?BS00000010". Prefix, length and the largest
    // data add up to 3 + 8 + 576 = 587 characters.
    return "?BS" + link::ulHex(static_cast<std::uint32_t>(data.size())) + data;
}

FirmwareFile::FirmwareFile(QByteArray content) : bytes(std::move(content))
{
    // A last line without a line feed is not counted, just as nextRequest does not count the last
    // line as a step.
    lineFeedCount = static_cast<std::uint32_t>(bytes.count('\n'));
}

std::optional<FirmwareFile> FirmwareFile::load(const QString& path, QString* error)
{
    auto content = readWholeFile(path, fileLimit::kFirmware, error);
    if (!content) {
        return std::nullopt;
    }
    return fromBytes(std::move(*content), path, error);
}

std::optional<FirmwareFile> FirmwareFile::fromBytes(QByteArray bytes, const QString& name, QString* error)
{
    // "name: why" for the whole file, "name, line n: why" for one line.
    const auto refuse = [&](const QString& why) -> std::optional<FirmwareFile> {
        if (error) {
            *error = name + why;
        }
        return std::nullopt;
    };
    if (bytes.isEmpty()) {
        return refuse(QStringLiteral(": the file is empty"));
    }
    // The views returned by lineAt point into the candidate's own bytes, which stay unchanged
    // during the loop. lineAt does not move `position`, so the returned file starts at its first
    // line.
    FirmwareFile candidate(std::move(bytes));
    bool ended = false;
    int line = 1;
    // The line number also goes up for blank lines, so messages name the line an editor would
    // show.
    for (std::size_t at = 0; at < static_cast<std::size_t>(candidate.bytes.size()); ++line) {
        std::size_t next = 0;
        const std::string_view record = candidate.lineAt(at, &next);
        at = next;
        if (record.empty()) {
            continue;  // blank lines add nothing to a request
        }
        const QString where = QStringLiteral(", line %1: ").arg(line);
        // Tested before the record itself: even a valid record is refused after the end-of-file
        // record, while blank lines there are accepted.
        if (ended) {
            return refuse(where + QStringLiteral("data after the end-of-file record"));
        }
        if (const auto fault = recordFault(record)) {
            return refuse(where + *fault);
        }
        ended = recordType(record) == kEndOfFile;
    }
    if (!ended) {
        return refuse(QStringLiteral(": the end-of-file record is missing"));
    }
    return candidate;
}

// The checks build on each other: digits are known to be valid before they are combined, and the
// length is known to reach the type field before recordType reads it. Changing the order could
// read past a short line.
std::optional<QString> FirmwareFile::recordFault(std::string_view line)
{
    for (const char c : line) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code > 0x7E) {
            return QStringLiteral("the character 0x%1 is not printable ASCII").arg(hexByte(code));
        }
        // They would start a frame inside the request on the wire.
        if (c == '!' || c == '#' || c == '%') {
            return QStringLiteral("the frame character \"%1\" cannot be sent").arg(QLatin1Char(c));
        }
    }
    if (line.empty() || line.front() != ':') {
        return QStringLiteral("not an Intel HEX record: it does not start with \":\"");
    }
    const std::string_view digits = line.substr(1);
    for (const char c : digits) {
        if (hexValue(c) < 0) {
            return QStringLiteral("\"%1\" is not a hexadecimal digit").arg(QLatin1Char(c));
        }
    }
    if (digits.size() % 2 != 0) {
        return QStringLiteral("an odd number of hexadecimal digits (%1)").arg(digits.size());
    }
    if (digits.size() < 2 * kFixedBytes) {
        return QStringLiteral("the record is too short (%1 hexadecimal digits, at least %2)")
            .arg(digits.size())
            .arg(2 * kFixedBytes);
    }
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // The checksum byte is part of the sum, so a correct record adds up to a multiple of 256:
        // ":00000001FF" gives 1 + 0xFF = 0x100.
        sum += hexValue(digits[i]) * 16 + hexValue(digits[i + 1]);
    }
    const int count = hexValue(digits[0]) * 16 + hexValue(digits[1]);
    // Whatever is left besides the five fixed bytes is data; ten digits are five bytes and leave
    // 0.
    const auto dataBytes = static_cast<int>(digits.size() / 2 - kFixedBytes);
    if (count != dataBytes) {
        return QStringLiteral("the byte count %1 does not match the %2 data bytes of the record")
            .arg(count)
            .arg(dataBytes);
    }
    if ((sum & 0xFF) != 0) {
        const int stated = hexValue(digits[digits.size() - 2]) * 16 + hexValue(digits.back());
        // Taking the stated byte out of the sum and negating the rest gives the right checksum:
        // for ":00000001FE" the sum is 0xFF, and 0xFE - 0xFF masked to a byte is 0xFF.
        return QStringLiteral("wrong checksum %1, the record needs %2")
            .arg(hexByte(stated), hexByte((stated - sum) & 0xFF));
    }
    const int type = recordType(line);
    // Must come before the table is indexed, since a type byte can be as large as 255.
    if (type >= static_cast<int>(kTypeLength.size())) {
        return QStringLiteral("unknown record type %1").arg(hexByte(type));
    }
    if (kTypeLength[type] >= 0 && kTypeLength[type] != dataBytes) {
        return QStringLiteral("a record of type %1 must carry %2 data bytes, not %3")
            .arg(hexByte(type))
            .arg(kTypeLength[type])
            .arg(dataBytes);
    }
    return std::nullopt;
}

// `next` lands behind the line feed, or at the end of the bytes when there is none, so it moves
// forward whenever `from` is inside the file. The view is valid only while `bytes` is unchanged.
std::string_view FirmwareFile::lineAt(std::size_t from, std::size_t* next) const
{
    const auto size = static_cast<std::size_t>(bytes.size());
    std::size_t end = from;
    while (end < size && bytes[static_cast<qsizetype>(end)] != '\n') {
        ++end;
    }
    *next = end < size ? end + 1 : end;
    std::string_view line(bytes.constData() + from, *next - from);
    // A line feed or carriage return at the end, and one more before it: CR LF and LF alike.
    for (int i = 0; i < 2 && !line.empty() && (line.back() == '\n' || line.back() == '\r'); ++i) {
        line.remove_suffix(1);
    }
    return line;
}

DownloadRequest FirmwareFile::nextRequest()
{
    DownloadRequest request;
    // Blank lines use up one of the ten places although they add no data, so a request can come
    // back empty before the end of the file.
    for (int lines = 0; lines < kLinesPerRequest && !atEnd(); ++lines) {
        std::size_t next = 0;
        const std::string_view line = lineAt(position, &next);
        // `position` has not moved yet, so the line is read again by the next call. Lines of 75
        // characters stop at seven: 525 fit, 600 would not.
        if (request.data.size() + line.size() > kMaxRequestData) {
            break;  // the line starts the next request
        }
        request.data += line;
        position = next;
        if (!atEnd()) {
            ++request.progressSteps;
        }
    }
    return request;
}

}  // namespace soltara::firmware
