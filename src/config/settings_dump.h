#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QString>

#include "common/controls.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace soltara {
class Notifier;
}
namespace soltara::link {
class DeviceLink;
}
namespace soltara::presentation {
class BindingWalk;
}

namespace soltara::config {

/// Settings dump files: the pending values as self-checking lines bound to the connected
/// firmware, and the single-setting download of one such line.
class SettingsDump
{
public:
    static constexpr int kMaxLineLength = 80;

    SettingsDump(const Controls& controls, link::DeviceLink& link, Notifier& notifier);

    /// Builds the dump from the pending values (`PAR_Config(2)`, `PAR_Config(10)`) and writes it to
    /// `path`, replacing an existing file. False (and `error`) when the file cannot be written.
    bool CreateFile_vexapar(presentation::BindingWalk& walk, const QString& path, QString* error = nullptr);

    /// Appends one line for a pending value; called by the walk in mode 10.
    void CreateFile_vexapar_AddPar(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value);

    /// CRC of one line for the firmware shown in the window.
    std::uint32_t CalcDownloadSettingsCRC(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value);

    /// Sends the typed line to the device ("?SD") and shows its verdict; true when the request failed.
    void Send_vexapar_FileString();

    const QByteArray& data() const { return vexaparData; }

private:
    link::DeviceLink& link;
    Notifier& notifier;
    QLabel* versionLabel;
    QLabel* buildLabel;
    QLineEdit* lineBox;
    QByteArray vexaparData;
};

}  // namespace soltara::config
