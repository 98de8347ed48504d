#pragma once

#include <optional>

#include <QString>

#include "config/ini_document.h"

namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::config {

/// Saving the shown configuration to an INI file and loading it back as pending values: one key per
/// entry of the parameter set, named after its value label. The file is read once per import and
/// written once per export.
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

    /// Loads the current file's values as pending values of the set's value and choice entries. With
    /// `guardMeasurementSettings`, the entries bound to the device's own sensor come along only from a
    /// file of the same serial number. A missing file loads nothing; false (and `error`) when the file
    /// exists but cannot be read.
    bool importConfig(presentation::ParameterSet& set, bool guardMeasurementSettings,
                      QString* error = nullptr);
    /// Saves the shown values to the current file, keeping everything else in it.
    bool exportConfig(const presentation::ParameterSet& set, QString* error = nullptr);
    /// The key's value, the default when it is missing, "ERROR" when the result would be empty.
    QString ReadIniFile(const QString& Group, const QString& KeyName, const QString& Default) const;
    /// Whether the file holds the serial number shown in `deviceSerialNumber`.
    bool IsSerialNumberEqual(const QString& deviceSerialNumber) const;

private:
    void loadEntry(presentation::ParameterSet& set, std::size_t index) const;

    QString ini_path;
    std::optional<IniDocument> document;  ///< the file being imported or exported
};

}  // namespace soltara::config
