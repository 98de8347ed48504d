#pragma once

#include <QObject>
#include <QString>

namespace soltara::firmware {

/// The progress of a run as the bar shows it. Qt shows a moving bar for a range of 0..0, so the
/// maximum is kept apart from the moving state.
struct FirmwareProgress
{
    int maximum = 100;
    int value = 0;
    bool moving = false;     ///< the run waits for the device: nothing to count
    bool completed = false;  ///< the last run succeeded

    /// A whole percentage of the maximum; a file without line feeds reads 0 while it runs and 100
    /// once it succeeded.
    int percent() const;
};

/// What the firmware update shows and what it takes from the user. The update writes it and
/// announces each change with `changed`; the view mirrors it in the window and fills in the path
/// the user types.
class FirmwareUpdateState : public QObject
{
    Q_OBJECT

public:
    QString path;        ///< the firmware file a run sends
    QString statusText;  ///< the step a run is in; "Idle" between runs
    FirmwareProgress progress;
    bool running = false;        ///< "Update" cancels, the path is fixed and "Browse" waits
    bool updateEnabled = false;  ///< a file was proposed or chosen, or a run started

    void publish() { emit changed(); }

signals:
    void changed();
};

}  // namespace soltara::firmware
