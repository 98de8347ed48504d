/*
 * Writes the pending values of a parameter set to a dump file and sends single dump lines to the
 * device. Creating a file clears the buffer, lets each entry with a usable pending value append
 * its line, and then writes the buffer in one go. The firmware numbers in each line's CRC come
 * from the texts currently shown in the set, so these have to be filled in beforehand. Sending is
 * independent of the buffer: it takes any text, queries the device and shows the answer as a
 * message.
 */
#include "config/settings_dump.h"

#include <stdexcept>

#include "common/file_writer.h"
#include "common/notifier.h"
#include "config/setting_line.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"

namespace soltara::config {
namespace {

const QString kSendCaption = QStringLiteral("Send vexapar String");

}  // namespace

SettingsDump::SettingsDump(presentation::ParameterSet& parameterSet, link::DeviceLink& deviceLink,
                           Notifier& messages)
    : set(parameterSet), link(deviceLink), notifier(messages)
{}

std::uint32_t SettingsDump::CalcDownloadSettingsCRC(std::uint32_t ParID, std::uint8_t Inst,
                                                    std::uint32_t Value)
{
    // An entry that is not in the set counts as empty text. For the build number that fails the
    // conversion and brings up the message below.
    const auto shown = [this](const char* name) {
        const presentation::ParameterEntry* entry = set.find(QLatin1String(name));
        return entry ? entry->shown : QString();
    };
    const FirmwareBuild firmware =
        readFirmwareBuild(shown("label_uc_Version"), shown("label_uc_BuildNumber"));
    if (!firmware.converted) {
        notifier.showMessage(QStringLiteral("Create vexapar File"),
                             QStringLiteral("Firmware or Build Version conversion error."),
                             MessageIcon::Error);
    }
    // The namespace is needed because the member of the same name hides the free function.
    return config::CalcDownloadSettingsCRC(ParID, Inst, Value, firmware);
}

void SettingsDump::CreateFile_vexapar_AddPar(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value)
{
    // The line has the same layout as the one settingLine builds, so a change of format has to be
    // made in both places.
    const std::uint32_t crc = CalcDownloadSettingsCRC(ParID, Inst, Value);
    vexaparData += QByteArray::fromStdString(link::ulHex(ParID) + link::ucHex(Inst) + link::ulHex(Value) +
                                             link::ulHex(crc) + "\r\n");
}

bool SettingsDump::CreateFile_vexapar(const QString& path, QString* error)
{
    // Without this, a second dump would repeat the lines of the first. The buffer is kept after
    // writing, and data() returns it even when the file could not be written.
    vexaparData.clear();
    for (std::size_t i = 0; i < set.size(); ++i) {
        addPendingValue(i);
    }
    return writeWholeFile(path, vexaparData, error);
}

void SettingsDump::addPendingValue(std::size_t index)
{
    const presentation::ParameterEntry& entry = set.at(index);
    const presentation::BindingEntry& binding = *entry.binding;
    // Monitored entries are left out even if they hold a pending value.
    if (!entry.hasPendingValue() || binding.kind == presentation::EntryKind::Monitored) {
        return;
    }
    if (binding.kind == presentation::EntryKind::Choice) {
        // Pending choices count one higher than the values in the dump: choice 1 is stored as 0
        // and choice 3 as 2.
        CreateFile_vexapar_AddPar(binding.ParID, binding.Inst,
                                  static_cast<std::uint32_t>(entry.pendingChoice - 1));
        return;
    }
    const auto limits = set.limits(index);
    // An entry whose limits name neither number type gets the error text in place of its pending
    // text and adds no line; the remaining entries are still dumped.
    if (!limits.isInteger() && !limits.isFloat()) {
        set.setPendingText(index, QStringLiteral("Typ Err"));
        return;
    }
    // A dump cuts toward zero; a write rounds half to even.
    if (const auto raw = set.valueToSend(index, presentation::Rounding::TowardZero)) {
        // If the pending text gives no raw value, the entry is left out and the dump goes on.
        CreateFile_vexapar_AddPar(binding.ParID, binding.Inst, *raw);
    }
}

void SettingsDump::Send_vexapar_FileString(const QString& text)
{
    // A complete dump line has 26 digits and CR LF, 28 characters, so it stays well below the
    // limit of 80. Longer text is turned down before anything is sent.
    if (text.size() > kMaxLineLength) {
        notifier.showMessage(kSendCaption, QStringLiteral("String is too long!"), MessageIcon::Information);
        return;
    }
    // Latin-1 gives one byte per character, so the check above also bounds the query: at most 80
    // bytes after the 3 of the command.
    const auto reply = link.Control_Query("?SD" + text.toLatin1().toStdString());
    if (!reply) {
        // A lost link is on the status line already; a refusal is this string's answer.
        if (!reply.failure().endsLink()) {
            notifier.showMessage(kSendCaption,
                                 QStringLiteral("String not sent: %1").arg(reply.failure().text()),
                                 MessageIcon::Error);
        }
        return;
    }
    // An answer that does not start with a hex digit is no verdict, never "accepted".
    const auto verdict = link::strictHexField(*reply, 0, 1);
    // One hex digit reaches at most 0xF, so 0xFF cannot be mistaken for a real verdict and leads
    // to the default case, as do the digits 2 to F.
    switch (verdict.value_or(0xFF)) {
        case 0:
            notifier.showMessage(kSendCaption, QStringLiteral("String accepted"), MessageIcon::Information);
            break;
        case 1:
            notifier.showMessage(
                kSendCaption,
                QStringLiteral(
                    "CRC wrong: Possible causes:\n- The *.vexapar File has been modified\n- The firmware "
                    "version is not exactly the same as it was while the *.vexapar file has been "
                    "created\n- The *.vexapar File was created for an other device."),
                MessageIcon::Error);
            break;
        default:
            notifier.showMessage(kSendCaption, QStringLiteral("Unknown feedback from microcontroller"),
                                 MessageIcon::Error);
            break;
    }
}

}  // namespace soltara::config
