#pragma once

#include <memory>
#include <vector>

#include <QFileDialog>
#include <QString>

namespace soltara {

/// One of the window's file dialogs: its name, whether it opens or saves, the proposed file name,
/// the extension added to a typed name, and its filter as "description|pattern".
struct FileDialogSpec
{
    QString name;
    QFileDialog::AcceptMode mode;
    QString fileName;
    QString defaultSuffix;
    QString filter;
};

/// The dialogs of the configuration files, the firmware, the lookup tables, the CSV exports and the
/// settings dump, as the features that use them expect.
const std::vector<FileDialogSpec>& fileDialogSpecs();

/// "config file (*.ini)|*.ini" -> "config file (*.ini)": Qt takes the patterns from the description.
QStringList qtNameFilters(const QString& filter);

/// A dialog set up from its spec; an unknown name throws ControlError.
std::unique_ptr<QFileDialog> makeFileDialog(const QString& name, QWidget* parent);

}  // namespace soltara
