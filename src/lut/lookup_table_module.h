#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

#include "feature/feature_module.h"
#include "feature/sub_commands.h"
#include "lut/lookup_table.h"
#include "lut/lookup_table_state.h"
#include "lut/lookup_table_view.h"
#include "lut/lut_channel.h"
#include "lut/lut_download.h"

namespace soltara::lut {

/// Lookup tables: loading and compiling a table file, the download to the device, channel 1's
/// execution control in the service cycle, and the remote command "Lookup Table".
class LookupTableModule : public feature::FeatureModule
{
public:
    /// The settings key of how long the device may answer one download request "busy", in ms.
    static constexpr const char* kBusyTimeoutKey = "lut/busyTimeoutMs";
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{30000};
    /// Erasing the table's flash keeps the device busy for seconds: a shorter setting is raised.
    static constexpr std::chrono::milliseconds kMinBusyTimeout{5000};

    explicit LookupTableModule(const feature::ModuleContext& context);

    void install(feature::Steps& steps) override;

    /// "Load CSV File": a file dialog, then the file.
    void LUT_OpenCSVFile();
    /// Compiles `path` and shows the outcome; a failure disables "Download" until the next
    /// successful load, so that a half-overwritten, unsealed table never goes out. Refused while a
    /// download runs.
    LookupTable::LoadResult loadFile(const QString& path);
    /// One turn per service pass: the download, the status display, start and cancel.
    void LUT_Run();
    /// Each pass without the service link: the table's requests are dropped with a message, a
    /// running download ends.
    void LUT_LinkDown();

    void LUT_ErrorMsg(const QString& msg);
    void TCPIF_LookupTable(const QStringList& fields);

    bool tableLoaded() const { return state.downloadAllowed(); }
    const LookupTable& table() const { return lookupTable; }
    const LutDownload& tableDownload() const { return download; }
    const LookupTableRequests& pendingRequests() const { return requests; }

private:
    /// "Download", or "Cancel" while a download runs.
    void button_LUT_Download_Click_1();
    /// The status is read only when someone looks or it moves.
    bool statusWanted(bool downloaded) const;

    // The remote sub-commands.
    void remoteLoad(const QStringList& fields);
    void remoteDownload();
    void remoteStart(const QStringList& fields);
    void remoteStatus();
    void reply(const QString& part) { context.dispatcher.DuViTCP_AddTxMessage(part); }

    feature::ModuleContext context;
    feature::SubCommands remote;
    LookupTableState state;
    LookupTable lookupTable;
    LookupTableRequests requests;
    LutDownload download;
    LutChannelControl channel;
    LookupTableView view;
    /// Whether this pass has read the table status already (a station's "Get Status" reads it
    /// when the pass did not).
    bool statusReadThisPass = false;
};

}  // namespace soltara::lut
