#include "feature/file_dialogs.h"

#include "common/controls.h"

namespace soltara {

const std::vector<FileDialogSpec>& fileDialogSpecs()
{
    static const std::vector<FileDialogSpec> specs = {
        {QStringLiteral("openFileDialog_Ini"),
         QFileDialog::AcceptOpen,
         QStringLiteral("Configuration file"),
         {},
         QStringLiteral("config file (*.ini)|*.ini")},
        {QStringLiteral("saveFileDialog_Ini"), QFileDialog::AcceptSave, QStringLiteral("Configuration file"),
         QStringLiteral("ini"), QStringLiteral("config file (*.ini)|*.ini")},
        {QStringLiteral("openFileDialog_hex"),
         QFileDialog::AcceptOpen,
         QStringLiteral("Firmware"),
         {},
         QStringLiteral("hex file (*.hex)|*.hex")},
        {QStringLiteral("openFileDialog_LUT"),
         QFileDialog::AcceptOpen,
         QStringLiteral("Lookup Table"),
         {},
         QStringLiteral("*.csv")},
        {QStringLiteral("saveFileDialog_CSV"),
         QFileDialog::AcceptSave,
         {},
         QStringLiteral("csv"),
         QStringLiteral("config file (*.csv)|*.csv")},
        {QStringLiteral("saveFileDialog_vexapar"), QFileDialog::AcceptSave,
         QStringLiteral("Settings Dump File"), QStringLiteral("vexapar"),
         QStringLiteral("config file (*.vexapar)|*.vexapar")},
        {QStringLiteral("saveFileDialog_ChartImage"), QFileDialog::AcceptSave, QStringLiteral("Chart"),
         QStringLiteral("png"), QStringLiteral("PNG image (*.png)|*.png|PDF document (*.pdf)|*.pdf")},
    };
    return specs;
}

QStringList qtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    if (parts.size() == 1) {
        return {parts[0]};
    }
    // Pairs of description and pattern; Qt reads the patterns from the description's brackets.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        filters << (description.contains(pattern)
                        ? description
                        : description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters;
}

std::unique_ptr<QFileDialog> makeFileDialog(const QString& name, QWidget* parent)
{
    for (const FileDialogSpec& spec : fileDialogSpecs()) {
        if (spec.name != name) {
            continue;
        }
        auto dialog = std::make_unique<QFileDialog>(parent);
        dialog->setObjectName(spec.name);
        dialog->setAcceptMode(spec.mode);
        dialog->setFileMode(spec.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
        dialog->setNameFilters(qtNameFilters(spec.filter));
        dialog->setDefaultSuffix(spec.defaultSuffix);
        if (!spec.fileName.isEmpty()) {
            dialog->selectFile(spec.fileName);
        }
        return dialog;
    }
    throw ControlError("file dialog missing: " + name.toStdString());
}

}  // namespace soltara
