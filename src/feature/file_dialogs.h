#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QFileDialog>
#include <QString>

class QSettings;

namespace soltara {

/// One of the window's file dialogs: its name, whether it opens or saves, the proposed file name,
/// the extension added to a typed name, its filter as "description|pattern", and the kind of file
/// it handles: dialogs of one kind share the folder last used.
struct FileDialogSpec
{
    QString name;
    QFileDialog::AcceptMode mode;
    QString fileName;
    QString defaultSuffix;
    QString filter;
    QString kind;
};

/// The dialogs of the configuration files, the firmware, the lookup tables, the CSV exports and the
/// settings dump, as the features that use them expect.
const std::vector<FileDialogSpec>& fileDialogSpecs();
/// The spec of the dialog with this name; an unknown name throws ControlError.
const FileDialogSpec& fileDialogSpec(const QString& name);

/// "config file (*.ini)|*.ini" -> "config file (*.ini)": Qt takes the patterns from the description.
QStringList qtNameFilters(const QString& filter);

/// The user setting that keeps the folder last used for the dialog's kind of file:
/// "dialogs/lastFolder/<kind>". An unknown name throws ControlError.
QString lastFolderKey(const QString& dialogName);

/// The folder last used for the dialog's kind of file, when one is stored and still exists.
std::optional<QString> lastFolder(const QString& dialogName, const QSettings& settings);

/// A dialog set up from its spec, opening in the folder last used for its kind of file; without
/// one, in `fallbackFolder`, or where Qt opens it when that is empty too. An unknown name throws
/// ControlError.
std::unique_ptr<QFileDialog> makeFileDialog(const QString& name, QWidget* parent, const QSettings& settings,
                                            const QString& fallbackFolder = {});

/// Runs the dialog. The chosen file, whose folder the next dialog of its kind opens in; nothing
/// when the user cancelled.
std::optional<QString> runFileDialog(QFileDialog& dialog, QSettings& settings);

}  // namespace soltara
