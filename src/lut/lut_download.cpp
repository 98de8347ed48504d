/*
 * Sends the compiled table as a state machine that `LUT_DownloadManager` advances: Idle,
 * SendingPages, Analysing and back to Idle, with at most one query per call. `begin` copies the
 * table, `sendPage` moves on only after an accepted page, and `analyse` closes a successful
 * download. Replies these two do not expect go to `otherReply`, which either leaves the state
 * alone, so that the next call repeats the request, or finishes through `end`. `cancel` and
 * `linkLost` use the same exit from outside.
 */
#include "lut/lut_download.h"

#include <algorithm>

#include "common/request_flag.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "lut/lookup_table_state.h"
#include "params/parameter_commands.h"

namespace soltara::lut {
namespace {

constexpr std::int32_t kSendPage = 1;
constexpr std::int32_t kAnalyse = 2;

// Status digits of the device's answers.
constexpr std::int32_t kTableAccepted = 0;
constexpr std::int32_t kBusy = 1;
// Each request has its own success digit: 2 for a page, 0 for the analysis. Either one in answer
// to the other request ends the download as unexpected.
constexpr std::int32_t kPageAccepted = 2;

// 32 records × 99: the bar reaches 99 % when the last page is out, 100 % once the device took it.
constexpr std::uint32_t kProgressScale = LookupTable::kRecordsPerPage * 99;

const QString kCommunicationTimeout = QStringLiteral("Communication Timeout. Please Try again.");

}  // namespace

LutDownload::LutDownload(LookupTableState& featureState, link::DeviceLink& deviceLink,
                         LookupTableRequests& pendingRequests, const LookupTable& lookupTable,
                         const Clock& monotonicClock, std::chrono::milliseconds busyLimit)
    : state(featureState),
      link(deviceLink),
      requests(pendingRequests),
      table(lookupTable),
      clock(monotonicClock),
      busyTimeout(busyLimit)
{}

void LutDownload::LUT_DownloadManager()
{
    if (isRunning()) {
        // A second download is refused where it is asked for; one that slipped through is not kept.
        takeRequest(requests.download);
    }
    switch (Status) {
        case Idle:
            // `begin` only prepares the download; the first page goes out on the next call.
            if (takeRequest(requests.download)) {
                begin();
            }
            break;
        case SendingPages:
            sendPage();
            break;
        case Analysing:
            analyse();
            break;
        default:
            Status = Idle;
            break;
    }
}

void LutDownload::begin()
{
    // The progress formula divides by the number of records: nothing to send, nothing to start.
    if (table.LUT_NrOfRecords() == 0) {
        setInfo(QStringLiteral("No lookup table loaded. Load a CSV file first."));
        return;
    }
    // Every page, the progress and the end condition are taken from this copy, so the loaded table
    // may be replaced meanwhile.
    sending = table;
    busySince.reset();
    setProgress(1);
    setInfo(QStringLiteral("Start Erasing..."));
    PageOffsetCtr = 0;
    Status = SendingPages;
    // Set after `Status`, so whoever is told by `changed` already finds `isRunning` true.
    state.setDownloading(true);
}

void LutDownload::sendPage()
{
    const std::int32_t reply = LUT_DownloadPage(PageOffsetCtr, kSendPage);
    setInfo(QStringLiteral("Downloading..."));
    if (reply != kPageAccepted) {
        otherReply(reply);
        return;
    }
    // An accepted page ends the busy period; the next request gets the full time limit for itself.
    busySince.reset();
    ++PageOffsetCtr;
    // With 100 records the scale of 3168 gives 31 after the first page and 95 after the third. The
    // fourth, only partly filled, would give 126, hence the cap; the block below then sets 99.
    setProgress(static_cast<int>(
        std::min<std::uint32_t>(PageOffsetCtr * kProgressScale / sending.LUT_NrOfRecords(), 100)));
    // Counts whole pages, so a partly filled last page is enough: 100 records need four pages, 64
    // records exactly two.
    if (PageOffsetCtr * LookupTable::kRecordsPerPage >= sending.LUT_NrOfRecords()) {
        setProgress(99);
        setInfo(QStringLiteral("Analyzing Data..."));
        Status = Analysing;
    }
}

void LutDownload::analyse()
{
    // The page offset is ignored for this command.
    const std::int32_t reply = LUT_DownloadPage(0, kAnalyse);
    if (reply != kTableAccepted) {
        otherReply(reply);
        return;
    }
    setProgress(100);
    end(QStringLiteral("Download Successful"));
}

void LutDownload::otherReply(std::int32_t reply)
{
    switch (reply) {
        case kBusy: {
            const auto now = clock.monotonicTime();
            // The period starts with the first busy reply and is checked only when another one
            // arrives. The limit must be exceeded, not just reached; 1500 ms appears as "1.5 s" in
            // the message.
            if (!busySince) {
                busySince = now;
            }
            if (now - *busySince > busyTimeout) {
                end(QStringLiteral("Error. Device stayed busy for more than %1 s. Please Try again.")
                        .arg(std::chrono::duration<double>(busyTimeout).count()));
                return;
            }
            setInfo(QStringLiteral("Device is Busy. Waiting..."));  // the same request goes out next pass
            break;
        }
        case kQueryFailed:
            end(kCommunicationTimeout);
            break;
        case kRefused:
            // The device said no to this table: the link is fine, so only the download ends.
            end(QStringLiteral("Error. The table was %1. Please Try again.").arg(refusal));
            break;
        default:
            end(QStringLiteral("Error. Unexpected Status. Please Try again."));
            break;
    }
}

bool LutDownload::cancel()
{
    if (!isRunning()) {
        return false;
    }
    // Nothing to tell the device: it keeps the pages it has and never analyses them.
    end(QStringLiteral("Download cancelled."));
    return true;
}

// Does nothing when idle, so the text of the last finished download stays visible.
void LutDownload::linkLost()
{
    if (isRunning()) {
        end(kCommunicationTimeout);
    }
}

// The common exit for success, failure and cancelling. The progress is left as it is, so after a
// failure the bar still shows how far the download came.
void LutDownload::end(const QString& text)
{
    setInfo(text);
    Status = Idle;
    busySince.reset();
    state.setDownloading(false);
}

// A page request is "?LT1", the page offset in hex and the page's bytes as upper-case hex; the
// analyse request is just "?LT2".
std::int32_t LutDownload::LUT_DownloadPage(std::uint32_t PageOffset, std::int32_t cmd)
{
    std::string payload = "?LT";
    if (cmd == kSendPage) {
        payload += '1';
        payload += link::ulHex(PageOffset);
        payload += sending.pageBytes(PageOffset).toHex().toUpper().toStdString();
    } else {
        payload += '2';
    }
    const auto answer = link.Control_Query(payload);
    if (!answer) {
        // The return value has no room for the reason, so it is kept in `refusal` for the message
        // `otherReply` builds.
        if (answer.failure().kind == link::Failure::Refused) {
            refusal = answer.failure().text();
            return kRefused;
        }
        return kQueryFailed;
    }
    // Only the first character counts, and an empty answer must be caught before `front()`. A hex
    // digit is at most 15, so it cannot be mistaken for 254, 255 or -1.
    const auto digit = answer->empty() ? std::nullopt : link::strictHexDigit(answer->front());
    return digit ? static_cast<std::int32_t>(*digit) : kNoDigit;
}

void LutDownload::setInfo(const QString& text) { state.setDownloadInfo(text); }

void LutDownload::setProgress(int value) { state.setDownloadProgress(value); }

}  // namespace soltara::lut
