#pragma once

#include <QString>
#include <QStringList>

#include "feature/feature_module.h"
#include "lut/lookup_table.h"
#include "lut/lut_channel.h"
#include "lut/lut_download.h"

class QWidget;

namespace soltara::lut {

/// Lookup tables: loading and compiling a table file, the download to the device, channel 1's
/// execution control in the service cycle, and the remote command "Lookup Table".
class LookupTableModule : public feature::FeatureModule
{
public:
    explicit LookupTableModule(const feature::ModuleContext& context);

    void install(feature::ServiceTasks& tasks, feature::StartupHooks& hooks) override;

    /// "Load CSV File": a file dialog, then the file.
    void LUT_OpenCSVFile(QWidget* dialogParent);
    /// Compiles `path` and shows the outcome; a failure disables "Download" until the next
    /// successful load, so that a half-overwritten, unsealed table never goes out.
    LookupTable::LoadResult loadFile(const QString& path);
    /// One turn per service pass: the download, the status display, start and cancel.
    void LUT_Run();

    void LUT_ErrorMsg(const QString& msg);
    void TCPIF_LookupTable(const QStringList& fields);

    bool tableLoaded() const { return loaded; }
    const LookupTable& table() const { return lookupTable; }

private:
    feature::ModuleContext context;
    LookupTable lookupTable;
    LutDownload download;
    LutChannelControl channel;
    bool loaded = false;
};

}  // namespace soltara::lut
