#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QString>

namespace soltara {
class Notifier;
}
namespace soltara::link {
class DeviceLink;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::config {

/// Settings dump files: the pending values as self-checking lines bound to the connected
/// firmware, and the single-setting download of one such line.
class SettingsDump
{
public:
    static constexpr int kMaxLineLength = 80;

    SettingsDump(presentation::ParameterSet& set, link::DeviceLink& link, Notifier& notifier);

    /// Builds the dump from the set's pending values and writes it to `path`, replacing an existing
    /// file. False (and `error`) when the file cannot be written.
    bool CreateFile_vexapar(const QString& path, QString* error = nullptr);

    /// Appends one line for a pending value.
    void CreateFile_vexapar_AddPar(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value);

    /// CRC of one line for the connected firmware.
    std::uint32_t CalcDownloadSettingsCRC(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value);

    /// Sends one line of a dump to the device ("?SD") and shows its verdict.
    void Send_vexapar_FileString(const QString& text);

    const QByteArray& data() const { return vexaparData; }

private:
    /// Appends the line of one entry's pending value, if it has one.
    void addPendingValue(std::size_t index);

    presentation::ParameterSet& set;
    link::DeviceLink& link;
    Notifier& notifier;
    QByteArray vexaparData;
};

}  // namespace soltara::config
