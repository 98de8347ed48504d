#pragma once

#include <cstdint>

class QLabel;
class QProgressBar;

namespace soltara {
class Controls;
struct PendingActions;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}

namespace soltara::lut {

class LookupTable;

/// The download of the compiled table to the device: one page of 32 records per service pass, then
/// the request to analyse it, with the device's busy replies waited out.
class LutDownload
{
public:
    /// What `LUT_DownloadPage` returns when the query failed.
    static constexpr std::int32_t kQueryFailed = 255;
    /// Returned for an answer without a status digit: it counts as unexpected.
    static constexpr std::int32_t kNoDigit = -1;

    LutDownload(const Controls& controls, link::DeviceLink& link, PendingActions& actions,
                const LookupTable& table);

    /// One step of the download.
    void LUT_DownloadManager();
    /// Sends page `PageOffset` (cmd 1) or the analyse request (cmd 2); the answer's status digit,
    /// kQueryFailed after the link's error handling, or kNoDigit.
    std::int32_t LUT_DownloadPage(std::uint32_t PageOffset, std::int32_t cmd);

    bool isRunning() const { return Status != Idle; }
    int progress() const;

private:
    enum State : std::int32_t { Idle = 0, SendingPages = 1, Analysing = 2 };

    void sendPage();
    void analyse();
    /// Busy, a failed query or an unexpected digit, after a page or the analyse request.
    void otherReply(std::int32_t reply);
    void setInfo(const char* text);
    void setProgress(int value);

    link::DeviceLink& link;
    PendingActions& actions;
    const LookupTable& table;
    QLabel* label_LUT_Download_Info;
    QProgressBar* progressBar_LUT_Download;

    std::int32_t Status = Idle;
    std::uint32_t PageOffsetCtr = 0;
};

}  // namespace soltara::lut
