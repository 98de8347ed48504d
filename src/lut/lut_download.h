#pragma once

#include "lut/lookup_table_requests.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "common/clock.h"
#include "lut/lookup_table.h"

namespace soltara {}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}

namespace soltara::lut {

class LookupTableState;

/// The download of the compiled table to the device: one page of 32 records per service pass, then
/// the request to analyse it, with the device's busy replies waited out up to a time limit. It sends
/// the table as it was when the download started, whatever is loaded meanwhile. Its status text,
/// progress and whether it runs are in the feature's state.
class LutDownload
{
public:
    /// What `LUT_DownloadPage` returns when the query failed.
    static constexpr std::int32_t kQueryFailed = 255;
    /// What `LUT_DownloadPage` returns when the device refused the request (the link stays up).
    static constexpr std::int32_t kRefused = 254;
    /// Returned for an answer without a status digit: it counts as unexpected.
    static constexpr std::int32_t kNoDigit = -1;

    /// `busyLimit`: how long the device may answer one request "busy" before the download gives up.
    LutDownload(LookupTableState& state, link::DeviceLink& link, LookupTableRequests& requests,
                const LookupTable& table, const Clock& clock, std::chrono::milliseconds busyLimit);

    /// One step of the download.
    void LUT_DownloadManager();
    /// Sends page `PageOffset` (cmd 1) or the analyse request (cmd 2) of the table being sent; the
    /// answer's status digit, kQueryFailed after the link's error handling, kRefused, or kNoDigit.
    std::int32_t LUT_DownloadPage(std::uint32_t PageOffset, std::int32_t cmd);

    /// Stops a running download at once; false when none runs.
    bool cancel();
    /// The service link is gone: a running download ends, since the next device is not this one.
    void linkLost();

    bool isRunning() const { return Status != Idle; }
    std::chrono::milliseconds busyLimit() const { return busyTimeout; }

private:
    enum State : std::int32_t { Idle = 0, SendingPages = 1, Analysing = 2 };

    void begin();
    void sendPage();
    void analyse();
    /// Busy, a failed query or an unexpected digit, after a page or the analyse request.
    void otherReply(std::int32_t reply);
    /// Ends the download with `text` in the status.
    void end(const QString& text);
    void setInfo(const QString& text);
    void setProgress(int value);

    LookupTableState& state;
    link::DeviceLink& link;
    LookupTableRequests& requests;
    const LookupTable& table;
    const Clock& clock;
    const std::chrono::milliseconds busyTimeout;

    std::int32_t Status = Idle;
    std::uint32_t PageOffsetCtr = 0;
    /// The table taken at the start: a load meanwhile must not mix two tables' pages.
    LookupTable sending;
    /// Since when the device has answered the current request "busy".
    std::optional<Clock::Monotonic> busySince;
    QString refusal;  ///< why the device refused the last request, for the message
};

}  // namespace soltara::lut
