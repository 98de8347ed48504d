#include "lut/lut_download.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>

#include "common/controls.h"
#include "common/pending_actions.h"
#include "link/answer_reader.h"
#include "link/frame_codec.h"
#include "link/routing.h"
#include "lut/lookup_table.h"

namespace soltara::lut {
namespace {

constexpr std::int32_t kSendPage = 1;
constexpr std::int32_t kAnalyse = 2;

// Status digits of the device's answers.
constexpr std::int32_t kTableAccepted = 0;
constexpr std::int32_t kBusy = 1;
constexpr std::int32_t kPageAccepted = 2;

// 32 records × 99: the bar reaches 99 % when the last page is out, 100 % once the device took it.
constexpr std::uint32_t kProgressScale = LookupTable::kRecordsPerPage * 99;

}  // namespace

LutDownload::LutDownload(const Controls& controls, link::DeviceLink& deviceLink,
                         PendingActions& pendingActions, const LookupTable& lookupTable)
    : link(deviceLink),
      actions(pendingActions),
      table(lookupTable),
      label_LUT_Download_Info(controls.get<QLabel>("label_LUT_Download_Info")),
      progressBar_LUT_Download(controls.get<QProgressBar>("progressBar_LUT_Download"))
{}

void LutDownload::LUT_DownloadManager()
{
    switch (Status) {
        case Idle:
            if (!PendingActions::take(actions.gbButton_LUT_Download)) {
                return;
            }
            // The progress formula divides by the number of records: nothing to send, nothing to start.
            if (table.LUT_NrOfRecords() == 0) {
                setInfo("No lookup table loaded. Load a CSV file first.");
                return;
            }
            setProgress(1);
            setInfo("Start Erasing...");
            PageOffsetCtr = 0;
            Status = SendingPages;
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

void LutDownload::sendPage()
{
    const std::int32_t reply = LUT_DownloadPage(PageOffsetCtr, kSendPage);
    setInfo("Downloading...");
    if (reply != kPageAccepted) {
        otherReply(reply);
        return;
    }
    ++PageOffsetCtr;
    setProgress(static_cast<int>(
        std::min<std::uint32_t>(PageOffsetCtr * kProgressScale / table.LUT_NrOfRecords(), 100)));
    if (PageOffsetCtr * LookupTable::kRecordsPerPage >= table.LUT_NrOfRecords()) {
        setProgress(99);
        setInfo("Analyzing Data...");
        Status = Analysing;
    }
}

void LutDownload::analyse()
{
    const std::int32_t reply = LUT_DownloadPage(0, kAnalyse);
    if (reply != kTableAccepted) {
        otherReply(reply);
        return;
    }
    setProgress(100);
    setInfo("Download Successful");
    Status = Idle;
}

void LutDownload::otherReply(std::int32_t reply)
{
    switch (reply) {
        case kBusy:
            setInfo("Device is Busy. Waiting...");  // the same request goes out again next pass
            break;
        case kQueryFailed:
            setInfo("Communication Timeout. Please Try again.");
            Status = Idle;
            break;
        default:
            setInfo("Error. Unexpected Status. Please Try again.");
            Status = Idle;
            break;
    }
}

std::int32_t LutDownload::LUT_DownloadPage(std::uint32_t PageOffset, std::int32_t cmd)
{
    std::string payload = "?LT";
    if (cmd == kSendPage) {
        payload += '1';
        payload += link::ulHex(PageOffset);
        payload += table.pageBytes(PageOffset).toHex().toUpper().toStdString();
    } else {
        payload += '2';
    }
    if (link.query(link::Route::Control, payload) != link::Outcome::Ok) {
        link.CommError();
        return kQueryFailed;
    }
    const auto answer = link.answerPayload();
    const auto digit = answer.empty() ? std::nullopt : link::strictHexDigit(answer.front());
    return digit ? static_cast<std::int32_t>(*digit) : kNoDigit;
}

int LutDownload::progress() const { return progressBar_LUT_Download->value(); }

void LutDownload::setInfo(const char* text) { label_LUT_Download_Info->setText(QLatin1String(text)); }

void LutDownload::setProgress(int value) { progressBar_LUT_Download->setValue(value); }

}  // namespace soltara::lut
