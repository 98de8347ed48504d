/*
 * Turns each change the recorder state announces into an update of one label or of the pair of
 * logging buttons. The constructor looks the widgets up by name and subscribes to the state. A
 * setter in the state then emits the part it set, and show() reads that part's current value back
 * from the state. Because the signal carries the part and not the value, the view keeps no copy
 * that could go stale.
 */
#include "monitor/recorder_view.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "common/controls.h"
#include "common/number_format.h"

namespace soltara::monitor {

RecorderView::RecorderView(const Controls& controls, const RecorderState& recorderState)
    : state(recorderState),
      label_TimeBase_DSO(controls.get<QLabel>("label_TimeBase_DSO")),
      label_FastChart_PointsInCache(controls.get<QLabel>("label_FastChart_PointsInCache")),
      button_DSO_StartLogging(controls.get<QPushButton>("button_DSO_StartLogging")),
      button_DSO_StopLogging(controls.get<QPushButton>("button_DSO_StopLogging")),
      label_DSO_NrOfLogEntrys(controls.get<QLabel>("label_DSO_NrOfLogEntrys")),
      label_log_file(controls.get<QLabel>("label_log_file"))
{
    // The member-pointer form of connect lets a private method be the slot although the view
    // declares no Q_OBJECT.
    connect(&state, &RecorderState::changed, this, &RecorderView::show);
}

void RecorderView::show(RecorderState::Part part)
{
    switch (part) {
        case RecorderState::Part::MeasuredRate:
            // Before the first measurement there is no number to format, so the label keeps its
            // text.
            if (const auto rate = state.measuredRate()) {
                label_TimeBase_DSO->setText(numfmt::formatFixed(*rate, 3));
            }
            break;
        case RecorderState::Part::PointsInCache:
            label_FastChart_PointsInCache->setText(
                QStringLiteral("Points in cache: %1").arg(state.pointsInCache()));
            break;
        case RecorderState::Part::RealtimeLogging:
            // Both buttons follow the same flag, so exactly one of them is enabled after this
            // step.
            button_DSO_StartLogging->setEnabled(!state.realtimeLogging());
            button_DSO_StopLogging->setEnabled(state.realtimeLogging());
            break;
        case RecorderState::Part::RealtimeLogRows:
            label_DSO_NrOfLogEntrys->setText(QString::number(state.realtimeLogRows()));
            break;
        case RecorderState::Part::DebugLogPath:
            label_log_file->setText(QDir::toNativeSeparators(state.debugLogPath()));
            break;
    }
}

}  // namespace soltara::monitor
