/*
 * Describes the file dialogs in one table and builds each real dialog from its entry, looked up by
 * name. Choosing a file runs from the remembered folder, or the caller's fallback, through the
 * virtual ask to the answer, whose folder is then stored in the user settings. Dialogs of the same
 * kind share one setting, so a choice in one moves the start of the others.
 */
#include "feature/file_dialogs.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>

#include "common/controls.h"

namespace soltara {
namespace {

Q_LOGGING_CATEGORY(lcDialogs, "svc.feature.dialogs")

}  // namespace

// Built on the first call and kept until the program ends, so the references that fileDialogSpec
// hands out stay valid.
const std::vector<FileDialogSpec>& fileDialogSpecs()
{
    // Values follow the field order of FileDialogSpec. Empty braces mean no added suffix in the
    // open dialogs and no proposed file name in the CSV one. Both Ini dialogs have the kind "ini",
    // so saving starts in the folder last opened from.
    static const std::vector<FileDialogSpec> specs = {
        {QStringLiteral("openFileDialog_Ini"),
         QFileDialog::AcceptOpen,
         QStringLiteral("Configuration file"),
         {},
         QStringLiteral("config file (*.ini)|*.ini"),
         QStringLiteral("ini")},
        {QStringLiteral("saveFileDialog_Ini"), QFileDialog::AcceptSave, QStringLiteral("Configuration file"),
         QStringLiteral("ini"), QStringLiteral("config file (*.ini)|*.ini"), QStringLiteral("ini")},
        {QStringLiteral("openFileDialog_hex"),
         QFileDialog::AcceptOpen,
         QStringLiteral("Firmware"),
         {},
         QStringLiteral("hex file (*.hex)|*.hex"),
         QStringLiteral("firmware")},
        {QStringLiteral("openFileDialog_LUT"),
         QFileDialog::AcceptOpen,
         QStringLiteral("Lookup Table"),
         {},
         QStringLiteral("*.csv"),
         QStringLiteral("lookupTable")},
        // The real-time log, the monitor history export and the charts' data: the logs.
        {QStringLiteral("saveFileDialog_CSV"),
         QFileDialog::AcceptSave,
         {},
         QStringLiteral("csv"),
         QStringLiteral("config file (*.csv)|*.csv"),
         QStringLiteral("logs")},
        {QStringLiteral("saveFileDialog_vexapar"), QFileDialog::AcceptSave,
         QStringLiteral("Settings Dump File"), QStringLiteral("vexapar"),
         QStringLiteral("config file (*.vexapar)|*.vexapar"), QStringLiteral("settingsDump")},
        {QStringLiteral("saveFileDialog_ChartImage"), QFileDialog::AcceptSave, QStringLiteral("Chart"),
         QStringLiteral("png"), QStringLiteral("PNG image (*.png)|*.png|PDF document (*.pdf)|*.pdf"),
         QStringLiteral("chartImages")},
    };
    return specs;
}

QStringList qtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // A filter without a description, such as "*.csv", is already in a form Qt accepts.
    if (parts.size() == 1) {
        return {parts[0]};
    }
    // Pairs of description and pattern; Qt reads the patterns from the description's brackets.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The chart filter splits into four parts and gives two filters, from i = 0 and i = 2. A
        // description that lacks its pattern gets it added: "Table|*.csv" becomes "Table (*.csv)".
        // An unpaired last part is left out by the loop condition.
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        filters << (description.contains(pattern)
                        ? description
                        : description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters;
}

const FileDialogSpec& fileDialogSpec(const QString& name)
{
    // Names are compared exactly, including case.
    for (const FileDialogSpec& spec : fileDialogSpecs()) {
        if (spec.name == name) {
            return spec;
        }
    }
    throw ControlError("file dialog missing: " + name.toStdString());
}

QString lastFolderKey(const QString& dialogName)
{
    // The lookup throws for an unknown name before any key exists, so no setting is stored under a
    // misspelt dialog.
    return QStringLiteral("dialogs/lastFolder/") + fileDialogSpec(dialogName).kind;
}

std::optional<QString> lastFolder(const QString& dialogName, const QSettings& settings)
{
    const QString folder = settings.value(lastFolderKey(dialogName)).toString();
    // A folder that has been deleted or is not mounted counts as none, but its setting stays and
    // works again once the folder is back.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    return folder;
}

std::unique_ptr<QFileDialog> makeFileDialog(const QString& name, QWidget* parent, const QString& startFolder)
{
    const FileDialogSpec& spec = fileDialogSpec(name);
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setObjectName(spec.name);
    dialog->setAcceptMode(spec.mode);
    // Opening accepts only a file that exists; saving must also accept a new name.
    dialog->setFileMode(spec.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    dialog->setNameFilters(qtNameFilters(spec.filter));
    dialog->setDefaultSuffix(spec.defaultSuffix);
    if (!startFolder.isEmpty()) {
        dialog->setDirectory(startFolder);
    }
    // Follows the choice of folder, so the proposed name applies to that folder.
    if (!spec.fileName.isEmpty()) {
        dialog->selectFile(spec.fileName);
    }
    // In the table only the chart image dialog has more than one filter; the others keep the
    // suffix from their spec. The dialog is also the connection's context, so the captured pointer
    // is not used after its destruction.
    if (dialog->nameFilters().size() > 1) {
        // "chart" typed with the PDF filter chosen becomes chart.pdf, not chart.png.
        QObject::connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(),
                         [dialog = dialog.get()](const QString& filter) {
                             static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
                             const auto match = pattern.match(filter);
                             // "PDF document (*.pdf)" yields "pdf". A filter with no such pattern
                             // leaves the suffix as it was.
                             if (match.hasMatch()) {
                                 dialog->setDefaultSuffix(match.captured(1));
                             }
                         });
    }
    return dialog;
}

std::optional<QString> FileChooser::chooseFile(const QString& dialogName, const QString& fallbackFolder,
                                               const QString& proposedName)
{
    // Worked out first, so an unknown name throws before the user is asked anything.
    const QString key = lastFolderKey(dialogName);
    const QString startFolder = lastFolder(dialogName, folderMemory).value_or(fallbackFolder);
    const std::optional<QString> path = ask(dialogName, startFolder, proposedName);
    // Cancelling leaves the remembered folder untouched.
    if (!path) {
        return std::nullopt;
    }
    // Only the folder is kept: choosing /data/a.ini stores /data.
    folderMemory.setValue(key, QFileInfo(*path).absolutePath());
    // setValue alone may just cache the value; sync writes it now, so the status below can show a
    // failed write.
    folderMemory.sync();
    if (folderMemory.status() != QSettings::NoError) {
        // The choice itself stands; only the next dialog will not open there.
        qCWarning(lcDialogs) << "could not store" << key << "in" << folderMemory.fileName();
    }
    return path;
}

std::optional<QString> WidgetFileChooser::ask(const QString& dialogName, const QString& startFolder,
                                              const QString& proposedName)
{
    auto dialog = makeFileDialog(dialogName, parent, startFolder);
    // Comes after makeFileDialog has selected the spec's own name, and so replaces it.
    if (!proposedName.isEmpty()) {
        dialog->selectFile(proposedName);
    }
    // exec blocks until the user answers; an accepted dialog without a file is treated like a
    // cancelled one.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog->selectedFiles().constFirst();
}

}  // namespace soltara
