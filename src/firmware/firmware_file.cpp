#include "firmware/firmware_file.h"

#include <QFile>

#include "link/frame_codec.h"

namespace soltara::firmware {

std::string DownloadRequest::payload() const
{
    return "?BS" + link::ulHex(static_cast<std::uint32_t>(data.size())) + data;
}

FirmwareFile::FirmwareFile(QByteArray content) : bytes(std::move(content))
{
    lineFeedCount = static_cast<std::uint32_t>(bytes.count('\n'));
}

std::optional<FirmwareFile> FirmwareFile::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        }
        return std::nullopt;
    }
    return fromBytes(file.readAll(), path, error);
}

std::optional<FirmwareFile> FirmwareFile::fromBytes(QByteArray bytes, const QString& name, QString* error)
{
    FirmwareFile candidate(std::move(bytes));
    int line = 1;
    for (std::size_t at = 0; at < static_cast<std::size_t>(candidate.bytes.size()); ++line) {
        std::size_t next = 0;
        if (candidate.lineAt(at, &next).size() > kMaxRequestData) {
            if (error) {
                *error = QStringLiteral("%1, line %2: the line is longer than %3 characters")
                             .arg(name)
                             .arg(line)
                             .arg(kMaxRequestData);
            }
            return std::nullopt;
        }
        at = next;
    }
    return candidate;
}

std::string FirmwareFile::lineAt(std::size_t from, std::size_t* next) const
{
    const auto size = static_cast<std::size_t>(bytes.size());
    std::size_t end = from;
    while (end < size && bytes[static_cast<qsizetype>(end)] != '\n') {
        ++end;
    }
    *next = end < size ? end + 1 : end;
    std::string line(bytes.constData() + from, *next - from);
    // A line feed or carriage return at the end, and one more before it: CR LF and LF alike.
    for (int i = 0; i < 2 && !line.empty() && (line.back() == '\n' || line.back() == '\r'); ++i) {
        line.pop_back();
    }
    return line;
}

DownloadRequest FirmwareFile::nextRequest()
{
    DownloadRequest request;
    for (int lines = 0; lines < kLinesPerRequest && !atEnd(); ++lines) {
        std::size_t next = 0;
        const std::string line = lineAt(position, &next);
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
