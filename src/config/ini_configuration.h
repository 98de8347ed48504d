#pragma once

#include <optional>

#include <QString>

#include "config/ini_document.h"

class QLabel;
class QWidget;

namespace soltara {
class Notifier;
}
namespace soltara::presentation {
class BindingWalk;
}

namespace soltara::config {

/// Saving the shown configuration to an INI file and loading it back as pending values. The file
/// is read once per import and written once per export; each entry of the walk goes through
/// `IniFile`.
class IniConfiguration
{
public:
    static constexpr int kMaxPathLength = 1023;
    static constexpr char kSection[] = "SRV_PAR";
    static constexpr char kSerialNumberKey[] = "labelM_PAR_VER_HW_SERNR";

    /// Makes `path` the file of the next import or export; false (and `error`) for a path that is
    /// too long.
    bool setIniPath(const QString& path, QString* error = nullptr);
    const QString& iniPath() const { return ini_path; }

    /// Loads the entry controls from the current file (`PAR_Config(5)`). A missing file loads
    /// nothing; false (and `error`) when the file exists but cannot be read.
    bool importConfig(presentation::BindingWalk& walk, QString* error = nullptr);
    /// Saves the shown values to the current file (`PAR_Config(6)`), keeping everything else in it.
    bool exportConfig(presentation::BindingWalk& walk, QString* error = nullptr);

    /// One binding entry: mode 5 loads `ValSave` from the key, mode 6 saves `ValRead` under it.
    void IniFile(int Mode, const QString& Group, const QString& KeyName, const QString& Default,
                 QLabel* ValRead, QWidget* ValSave);
    /// The key's value, the default when it is missing, "ERROR" when the result would be empty.
    QString ReadIniFile(const QString& Group, const QString& KeyName, const QString& Default) const;
    /// Whether the file holds the serial number shown in `deviceSerialNumber`.
    bool IsSerialNumberEqual(const QString& deviceSerialNumber) const;

private:
    QString ini_path;
    std::optional<IniDocument> document;  ///< the file being imported or exported
};

}  // namespace soltara::config
