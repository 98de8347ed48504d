#pragma once

#include <QObject>

#include "monitor/recorder_state.h"

class QLabel;
class QPushButton;

namespace soltara {
class Controls;
}

namespace soltara::monitor {

/// Shows the recorder's state in the window: the measured rate, the points in the cache, the
/// real-time log's row count and buttons, and the debug log's file. Each part is shown when the
/// state announces it; until then the window keeps its own text.
class RecorderView : public QObject
{
public:
    RecorderView(const Controls& controls, const RecorderState& state);

private:
    void show(RecorderState::Part part);

    const RecorderState& state;
    QLabel* label_TimeBase_DSO;
    QLabel* label_FastChart_PointsInCache;
    QPushButton* button_DSO_StartLogging;
    QPushButton* button_DSO_StopLogging;
    QLabel* label_DSO_NrOfLogEntrys;
    QLabel* label_log_file;
};

}  // namespace soltara::monitor
