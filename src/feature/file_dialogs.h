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

/// A dialog set up from its spec, opening in `startFolder` (where Qt opens it when empty). With
/// several filters, the suffix added to a typed name follows the filter chosen. An unknown name
/// throws ControlError.
std::unique_ptr<QFileDialog> makeFileDialog(const QString& name, QWidget* parent, const QString& startFolder);

/// How the features ask the user for a file, through one of the named dialogs. The folder rules are
/// the same whoever answers: the dialog opens where the last file of its kind was chosen, else in
/// `fallbackFolder`, and a choice is remembered for the next dialog of its kind. The window answers
/// with real dialogs; tests answer with a scripted chooser and never look for modal widgets.
class FileChooser
{
public:
    explicit FileChooser(QSettings& userSettings) : folderMemory(userSettings) {}
    virtual ~FileChooser() = default;
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    /// The chosen file, or nothing when the user cancelled. An unknown name throws ControlError.
    /// `proposedName` replaces the dialog's own proposed file name when not empty.
    std::optional<QString> chooseFile(const QString& dialogName, const QString& fallbackFolder = {},
                                      const QString& proposedName = {});

protected:
    /// Asks the user; the chosen file or nothing.
    virtual std::optional<QString> ask(const QString& dialogName, const QString& startFolder,
                                       const QString& proposedName) = 0;

private:
    QSettings& folderMemory;  ///< the user's settings, which keep the folder last used per kind of file
};

/// The window's file dialogs, modal to `parent`. Asked from a button, before an operation starts.
class WidgetFileChooser : public FileChooser
{
public:
    WidgetFileChooser(QSettings& settings, QWidget* dialogParent)
        : FileChooser(settings), parent(dialogParent)
    {}

protected:
    std::optional<QString> ask(const QString& dialogName, const QString& startFolder,
                               const QString& proposedName) override;

private:
    QWidget* parent;
};

}  // namespace soltara
