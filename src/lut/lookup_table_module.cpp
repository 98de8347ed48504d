/*
 * Ties the lookup table, its download and the channel control to the buttons, the remote commands
 * and the service cycle. Starting a download and starting or cancelling a table only raise flags
 * in requests; LUT_Run gives the download and the channel their turn in each pass, and
 * LUT_LinkDown drops open requests with a message. Cancelling a download acts at once. The dialog
 * and the remote command both load through loadFile, which also decides whether a download is
 * allowed.
 */
#include "lut/lookup_table_module.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QSettings>

#include "common/controls.h"
#include "common/notifier.h"
#include "common/request_flag.h"
#include "feature/command_dispatcher.h"
#include "feature/file_dialogs.h"
#include "feature/running_operations.h"
#include "feature/user_dialogs.h"
#include "link/device_link.h"

namespace soltara::lut {
namespace {

// A value that is not a number gives the default, and one that is too short is raised: "abc"
// yields 30000 ms, 1000 yields 5000 ms.
std::chrono::milliseconds busyTimeoutSetting(QSettings& settings)
{
    bool ok = false;
    const qlonglong ms = settings
                             .value(QLatin1String(LookupTableModule::kBusyTimeoutKey),
                                    qlonglong{LookupTableModule::kDefaultBusyTimeout.count()})
                             .toLongLong(&ok);
    if (!ok) {
        return LookupTableModule::kDefaultBusyTimeout;
    }
    return std::max(std::chrono::milliseconds(ms), LookupTableModule::kMinBusyTimeout);
}

const QString kDownloadRunning = QStringLiteral(
    "A lookup table download is running: no table is loaded until it has ended or is cancelled.");

}  // namespace

// Members are built in the order of their declaration, so state, lookupTable and requests must
// stay declared before download, channel and view, whose constructors receive them. The handlers
// capture this, so the module must outlive every call to them.
LookupTableModule::LookupTableModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext),
      remote(context.dispatcher, [this] { return context.link.gbServiceComOK(); }),
      download(state, context.link, requests, lookupTable, context.clock,
               busyTimeoutSetting(context.settings)),
      channel(state, context.parameters, context.parameterSet, requests,
              [this](const QString& message) { LUT_ErrorMsg(message); }),
      view(context.controls, state)
{
    using Needs = feature::SubCommands::Needs;
    remote.add(QStringLiteral("Load"), Needs::Nothing, {QStringLiteral("file path")},
               [this](const QStringList& fields) { remoteLoad(fields); });
    remote.add(QStringLiteral("Download"), Needs::Link, {}, [this](const QStringList&) { remoteDownload(); });
    remote.add(QStringLiteral("Cancel Download"), [this](const QStringList&) {
        // cancel() tells whether a download was running, so no separate check is needed.
        reply(download.cancel() ? feature::reply::ok() : QStringLiteral("ERROR no download running"));
    });
    remote.add(QStringLiteral("Start"), Needs::Link, {},
               [this](const QStringList& fields) { remoteStart(fields); });
    remote.add(QStringLiteral("Cancel"), Needs::Link, {}, [this](const QStringList&) {
        requests.cancel = true;
        reply(feature::reply::linkState());
    });
    remote.add(QStringLiteral("Get Status"), [this](const QStringList&) { remoteStatus(); });
    context.dispatcher.add(QStringLiteral("Lookup Table"),
                           [this](const QStringList& fields) { TCPIF_LookupTable(fields); });
    context.operations.add(QStringLiteral("a lookup table download"),
                           [this] { return download.isRunning(); });
}

// Each button is also the context object of its connection, so Qt drops the handler when the
// button is destroyed.
void LookupTableModule::install(feature::Steps& steps)
{
    steps.add("LUT_Run", [this] { LUT_Run(); });
    steps.add("LUT_LinkDown", [this] { LUT_LinkDown(); });
    auto* load = context.controls.get<QPushButton>("button_LUT_LoadCSVFile");
    QObject::connect(load, &QPushButton::clicked, load, [this] { LUT_OpenCSVFile(); });
    auto* send = context.controls.get<QPushButton>("button_LUT_Download");
    QObject::connect(send, &QPushButton::clicked, send, [this] { button_LUT_Download_Click_1(); });
    auto* start = context.controls.get<QPushButton>("button_LUT1_Start");
    QObject::connect(start, &QPushButton::clicked, start, [this] { requests.start = true; });
    auto* cancel = context.controls.get<QPushButton>("button_LUT1_Cancel");
    QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { requests.cancel = true; });
}

void LookupTableModule::button_LUT_Download_Click_1()
{
    // One button serves both purposes: when there was nothing to cancel, the click means a new
    // download.
    if (!download.cancel()) {
        requests.download = true;
    }
}

void LookupTableModule::LUT_Run()
{
    // Taken before the download's turn, which may end it. The status is then still read in the
    // pass in which the download finishes.
    const bool downloading = download.isRunning();
    download.LUT_DownloadManager();
    channel.showHint();
    // Kept in a member because remoteStatus uses it to avoid a second read in the same pass.
    statusReadThisPass = statusWanted(downloading);
    if (statusReadThisPass) {
        channel.readStatus();
    }
    channel.LUT_EventsCH1();
}

bool LookupTableModule::statusWanted(bool downloaded) const
{
    // A download's end is followed by the device's analysis: read on until that has settled.
    return downloaded || download.isRunning() || channel.statusMayChange() || view.pageShown();
}

void LookupTableModule::LUT_LinkDown()
{
    download.linkLost();
    QStringList dropped;
    // Taking a request also clears it, so each is reported once although this step runs in every
    // pass without a link.
    if (takeRequest(requests.download)) {
        dropped << QStringLiteral("The lookup table was not downloaded.");
    }
    if (takeRequest(requests.start)) {
        dropped << QStringLiteral("The lookup table was not started.");
    }
    if (takeRequest(requests.cancel)) {
        dropped << QStringLiteral("The lookup table was not cancelled.");
    }
    if (!dropped.isEmpty()) {
        // Not kept for whichever device answers next.
        LUT_ErrorMsg(QStringLiteral("No device connected. ") + dropped.join(QLatin1Char(' ')));
    }
}

void LookupTableModule::LUT_OpenCSVFile()
{
    // Refused before the dialog opens, so that nobody picks a file in vain; loadFile checks again
    // afterwards.
    if (download.isRunning()) {
        LUT_ErrorMsg(kDownloadRunning);
        return;
    }
    const std::optional<QString> path = context.dialogs.chooseFile(QStringLiteral("openFileDialog_LUT"));
    // Without a chosen path the table, the status text and the download permission stay as they
    // are.
    if (!path) {
        return;
    }
    // The passes go on while the dialog is open: a download may have started meanwhile.
    const auto result = loadFile(*path);
    if (!result.loaded()) {
        LUT_ErrorMsg(result.message);
    }
}

LookupTable::LoadResult LookupTableModule::loadFile(const QString& path)
{
    // Returns before the state is touched, so the running download keeps its status text and
    // permission.
    if (download.isRunning()) {
        return {LookupTable::LoadOutcome::Refused, kDownloadRunning, QString()};
    }
    // QLocale() is the application's default locale. With a German one, "1.000,5" in Field 2 of
    // SET_FLOAT is read as 1000.5.
    auto result = lookupTable.load(path, QLocale());
    if (!result.loaded()) {
        // A download asked for before this load would send the half-overwritten table.
        takeRequest(requests.download);
    }
    state.setDownloadInfo(result.statusText);
    // A wrong title or an unreadable file also withdraws the permission, although the previous
    // table is still intact in those cases.
    state.setDownloadAllowed(result.loaded());
    return result;
}

void LookupTableModule::LUT_ErrorMsg(const QString& msg)
{
    context.dialogs.showMessage(QStringLiteral("Lookup Table Error"), msg, MessageIcon::Error);
}

void LookupTableModule::TCPIF_LookupTable(const QStringList& fields) { remote.run(fields); }

void LookupTableModule::remoteLoad(const QStringList& fields)
{
    // Checked here as well, so that a station gets this answer as an exception and before its path
    // is looked at.
    if (download.isRunning()) {
        reply(feature::reply::exception(kDownloadRunning));
        return;
    }
    // The arguments of a sub-command start at index 2. A relative path is resolved against this
    // program's working directory, not the station's.
    const QString path = QFileInfo(fields.at(2)).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        reply(QStringLiteral("ERROR file does not exist"));
        return;
    }
    // Unlike the dialog path, a failure opens no message box; the station gets the text in the
    // reply.
    const auto result = loadFile(path);
    reply(result.loaded() ? feature::reply::ok()
                          : QStringLiteral("ERROR ") + feature::reply::text(result.message));
}

void LookupTableModule::remoteDownload()
{
    if (download.isRunning()) {
        reply(feature::reply::busy());
        return;
    }
    if (!tableLoaded()) {
        reply(QStringLiteral("ERROR no table loaded"));
        return;
    }
    // Only the request is noted here. The reply gives the link state, not the result, which the
    // station follows with "Get Status".
    requests.download = true;
    reply(feature::reply::linkState());
}

void LookupTableModule::remoteStart(const QStringList& fields)
{
    // The two arguments stand at index 2 and 3, hence at least four fields.
    if (fields.size() < 4) {
        reply(feature::reply::exception(QStringLiteral("table id and number of executions expected")));
        return;
    }
    const auto tableId = wholeNumber(fields.at(2));
    const auto executions = wholeNumber(fields.at(3));
    // Both numbers are checked before anything is stored, so a bad second one leaves the table id
    // unchanged too. If both are bad, the reply names the first.
    if (!tableId || !executions) {
        reply(feature::reply::exception(
            QStringLiteral("not a whole number: %1").arg(!tableId ? fields.at(2) : fields.at(3))));
        return;
    }
    // Both values are in the state before the start flag is raised, so the pass that takes the
    // request finds them there.
    state.setTableToExecute(QString::number(*tableId));
    state.setExecutions(QString::number(*executions));
    requests.start = true;
    reply(feature::reply::linkState());
}

void LookupTableModule::remoteStatus()
{
    // The pass reads the status only while it moves or the page is shown; a station gets it fresh.
    if (!statusReadThisPass && context.link.gbServiceComOK() &&
        !context.link.window().settings().serviceCommunicationDisabled) {
        channel.readStatus();
        // Further queries before the next pass reuse this reading; LUT_Run sets the flag anew.
        statusReadThisPass = true;
    }
    // The four values are filled in by one arg() call, so a "%1" inside a status text is not taken
    // for a placeholder, as it could be with chained calls.
    reply(QStringLiteral("%1|%2|%3|%4")
              .arg(feature::reply::text(state.downloadInfo()), QString::number(state.downloadProgress()),
                   feature::reply::text(state.tableStatus()), feature::reply::text(state.hint())));
}

}  // namespace soltara::lut
