#include "config/settings_dump.h"

#include <stdexcept>

#include <QLabel>
#include <QLineEdit>

#include "common/controls.h"
#include "common/file_writer.h"
#include "common/notifier.h"
#include "config/setting_line.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "params/parameter_commands.h"
#include "presentation/binding_walk.h"

namespace soltara::config {
namespace {

const QString kSendCaption = QStringLiteral("Send vexapar String");

}  // namespace

SettingsDump::SettingsDump(const Controls& controls, link::DeviceLink& deviceLink, Notifier& messages)
    : link(deviceLink),
      notifier(messages),
      versionLabel(controls.get<QLabel>("label_uc_Version")),
      buildLabel(controls.get<QLabel>("label_uc_BuildNumber")),
      lineBox(controls.get<QLineEdit>("textBox_Send_vexapar_FileString"))
{}

std::uint32_t SettingsDump::CalcDownloadSettingsCRC(std::uint32_t ParID, std::uint8_t Inst,
                                                    std::uint32_t Value)
{
    const FirmwareBuild firmware = readFirmwareBuild(versionLabel->text(), buildLabel->text());
    if (!firmware.converted) {
        notifier.showMessage(QStringLiteral("Create vexapar File"),
                             QStringLiteral("Firmware or Build Version conversion error."),
                             MessageIcon::Error);
    }
    return config::CalcDownloadSettingsCRC(ParID, Inst, Value, firmware);
}

void SettingsDump::CreateFile_vexapar_AddPar(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value)
{
    const std::uint32_t crc = CalcDownloadSettingsCRC(ParID, Inst, Value);
    vexaparData += QByteArray::fromStdString(link::ulHex(ParID) + link::ucHex(Inst) + link::ulHex(Value) +
                                             link::ulHex(crc) + "\r\n");
}

bool SettingsDump::CreateFile_vexapar(presentation::BindingWalk& walk, const QString& path, QString* error)
{
    vexaparData.clear();
    walk.PAR_Config(presentation::BindingWalk::Nothing);
    walk.PAR_Config(presentation::BindingWalk::Dump);
    return writeWholeFile(path, vexaparData, error);
}

void SettingsDump::Send_vexapar_FileString()
{
    const QString text = lineBox->text();
    if (text.size() > kMaxLineLength) {
        notifier.showMessage(kSendCaption, QStringLiteral("String is too long!"), MessageIcon::Information);
        return;
    }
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
