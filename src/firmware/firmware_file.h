#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

namespace soltara::firmware {

/// One download request of a firmware update: up to ten lines of the file, their line ends
/// removed, concatenated without separators.
struct DownloadRequest
{
    std::string data;
    /// Lines taken that are not the file's last: what the progress bar moves on by.
    int progressSteps = 0;

    /// "?BS", the number of data characters as 8 hex digits, the data.
    std::string payload() const;
};

/// A firmware file as the device's bootloader takes it: cut into lines that go to the device as
/// they are, packed into download requests. The device decodes the records; the file is only
/// checked to be well-formed Intel HEX as a whole before any of it reaches the device, because a
/// broken file found halfway would leave the device with its update memory cleared.
class FirmwareFile
{
public:
    static constexpr int kLinesPerRequest = 10;
    /// Data characters one request may carry: a request payload has room for 587 characters.
    static constexpr std::size_t kMaxRequestData = 576;

    /// Reads and checks a whole file (at most fileLimit::kFirmware); nothing (and `error` naming
    /// the file, and the line where there is one) when it cannot be read or is not a firmware file.
    static std::optional<FirmwareFile> load(const QString& path, QString* error);
    /// The same for bytes already read; `name` names them in the error.
    static std::optional<FirmwareFile> fromBytes(QByteArray bytes, const QString& name, QString* error);

    /// Why `line` (without its line end) is not an Intel HEX record, or nothing when it is one.
    static std::optional<QString> recordFault(std::string_view line);

    /// The number of line feeds: the progress bar's maximum.
    std::uint32_t lineFeeds() const { return lineFeedCount; }

    bool atEnd() const { return position >= static_cast<std::size_t>(bytes.size()); }
    /// Back to the first line.
    void rewind() { position = 0; }

    /// The next request: up to ten lines, fewer when the next line would take the data past
    /// kMaxRequestData. A line is never split. At the end of the file the data is empty.
    DownloadRequest nextRequest();

private:
    explicit FirmwareFile(QByteArray content);

    /// The line at `from` without its line end, and where the next one starts.
    std::string_view lineAt(std::size_t from, std::size_t* next) const;

    QByteArray bytes;
    std::uint32_t lineFeedCount = 0;
    std::size_t position = 0;
};

}  // namespace soltara::firmware
