/*
 * Mirrors the lookup table state in the page's widgets and carries edits of the two start fields
 * back into it. The constructor first takes the window's texts into the state, then shows the
 * state once and connects both directions. From then on each `changed` signal refreshes the whole
 * page through `showState`. An edit comes round to its own box this way; the loop ends because the
 * state and `showText` act only on a difference.
 */
#include "lut/lookup_table_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "lut/lookup_table_state.h"

namespace soltara::lut {
namespace {

void showText(QLabel* label, const QString& text)
{
    if (label->text() != text) {
        label->setText(text);
    }
}

// `setText` moves the cursor to the end, so a refresh caused by the user's own typing must not
// write the same text again.
void showText(QLineEdit* box, const QString& text)
{
    if (box->text() != text) {
        box->setText(text);
    }
}

}  // namespace

LookupTableView::LookupTableView(const Controls& controls, LookupTableState& featureState)
    : state(featureState),
      label_LUT_Download_Info(controls.get<QLabel>("label_LUT_Download_Info")),
      progressBar_LUT_Download(controls.get<QProgressBar>("progressBar_LUT_Download")),
      button_LUT_Download(controls.get<QPushButton>("button_LUT_Download")),
      label_LUT1_Status(controls.get<QLabel>("label_LUT1_Status")),
      label_LUT_Hint1(controls.get<QLabel>("label_LUT_Hint1")),
      textBox_LUT1_TableToExe(controls.get<QLineEdit>("textBox_LUT1_TableToExe")),
      textBox_LUT1_NrOfRep(controls.get<QLineEdit>("textBox_LUT1_NrOfRep")),
      tabPage_LUT(controls.get<QWidget>("tabPage_LUT"))
{
    // Filled before `changed` is connected: each setter may emit it, and a refresh at that point
    // would overwrite window texts that have not been taken yet.
    state.setDownloadInfo(label_LUT_Download_Info->text());
    state.setDownloadProgress(progressBar_LUT_Download->value());
    state.setTableStatus(label_LUT1_Status->text());
    state.setHint(label_LUT_Hint1->text());
    state.setTableToExecute(textBox_LUT1_TableToExe->text());
    state.setExecutions(textBox_LUT1_NrOfRep->text());
    showState();
    connect(&state, &LookupTableState::changed, this, &LookupTableView::showState);
    // Taken on every edit: a start uses the fields as they are when the pass carries it out.
    connect(textBox_LUT1_TableToExe, &QLineEdit::textChanged, this,
            [this](const QString& text) { state.setTableToExecute(text); });
    connect(textBox_LUT1_NrOfRep, &QLineEdit::textChanged, this,
            [this](const QString& text) { state.setExecutions(text); });
}

// False also when a parent of the page is hidden.
bool LookupTableView::pageShown() const { return tabPage_LUT->isVisible(); }

void LookupTableView::showState()
{
    showText(label_LUT_Download_Info, state.downloadInfo());
    if (progressBar_LUT_Download->value() != state.downloadProgress()) {
        progressBar_LUT_Download->setValue(state.downloadProgress());
    }
    const QString caption = state.downloading() ? QStringLiteral("Cancel") : QStringLiteral("Download");
    if (button_LUT_Download->text() != caption) {
        button_LUT_Download->setText(caption);
    }
    // The caption plays no part here: "Cancel" too can be clicked only while `downloadAllowed` is
    // true.
    button_LUT_Download->setEnabled(state.downloadAllowed());
    showText(label_LUT1_Status, state.tableStatus());
    showText(label_LUT_Hint1, state.hint());
    showText(textBox_LUT1_TableToExe, state.tableToExecute());
    showText(textBox_LUT1_NrOfRep, state.executions());
}

}  // namespace soltara::lut
