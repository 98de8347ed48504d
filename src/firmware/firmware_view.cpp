/*
 * Mirrors the update state in the window and feeds the path box back into it. Edits of the box go
 * straight into `state.path`; in the other direction nothing moves until the state emits
 * `changed`, upon which `show` rewrites the widgets from the state. The state is held by reference
 * and must outlive the view.
 */
#include "firmware/firmware_view.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "common/controls.h"
#include "firmware/firmware_update_state.h"

namespace soltara::firmware {

FirmwareView::FirmwareView(const Controls& controls, FirmwareUpdateState& updateState)
    : state(updateState),
      textBox_BootloaderPath(controls.get<QLineEdit>("textBox_BootloaderPath")),
      label_BootloaderStatus(controls.get<QLabel>("label_BootloaderStatus")),
      progressBar_Bootloader(controls.get<QProgressBar>("progressBar_Bootloader")),
      button_UpdateDevice(controls.get<QPushButton>("button_UpdateDevice")),
      button_LoadHex(controls.get<QPushButton>("button_LoadHex"))
{
    // Takes over the text the box already holds, because `textChanged` reports later edits only.
    state.path = textBox_BootloaderPath->text();
    // Every edit, typed or set, is the file the next run opens.
    connect(textBox_BootloaderPath, &QLineEdit::textChanged, this,
            [this](const QString& text) { state.path = text; });
    connect(&state, &FirmwareUpdateState::changed, this, [this] { show(); });
}

void FirmwareView::showChosenFile(const QString& path)
{
    textBox_BootloaderPath->setText(path);
    // The length is read back from the box, since a line edit can cut the text to its maximum
    // length.
    textBox_BootloaderPath->setCursorPosition(static_cast<int>(textBox_BootloaderPath->text().size()));
}

void FirmwareView::show()
{
    // Setting the same text would move the cursor of a box the user is in.
    if (textBox_BootloaderPath->text() != state.path) {
        // This fires `textChanged`, which writes the same text back to `state.path`; `changed` is
        // not emitted there, so no loop arises.
        textBox_BootloaderPath->setText(state.path);
    }
    label_BootloaderStatus->setText(state.statusText);
    showProgress();
    button_UpdateDevice->setText(state.running ? QStringLiteral("Cancel") : QStringLiteral("Update"));
    button_UpdateDevice->setEnabled(state.updateEnabled);
    textBox_BootloaderPath->setReadOnly(state.running);
    button_LoadHex->setEnabled(!state.running);
}

void FirmwareView::showProgress()
{
    const FirmwareProgress& progress = state.progress;
    if (progress.moving) {
        progressBar_Bootloader->setRange(0, 0);  // Qt's moving bar
    } else if (progress.maximum <= 0) {
        // A range of 0..0 would start the moving bar, so a run with nothing to count gets 0..1 and
        // shows either empty or full.
        progressBar_Bootloader->setRange(0, 1);
        progressBar_Bootloader->setValue(progress.completed ? 1 : 0);
    } else {
        progressBar_Bootloader->setRange(0, progress.maximum);
        // QProgressBar ignores a value above its maximum and would stay where it was; capped, 105
        // of 100 shows a full bar.
        progressBar_Bootloader->setValue(std::min(progress.value, progress.maximum));
    }
}

}  // namespace soltara::firmware
