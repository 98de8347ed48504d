#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QTimer>

#include "common/controls.h"
#include "common/notifier.h"
#include "common/pending_actions.h"
#include "feature/running_operations.h"
#include "feature/steps.h"
#include "link/device_link.h"

class QCheckBox;
class QPushButton;

namespace soltara {

/// The periodic pass that carries all device traffic. Buttons and remote commands only raise flags in
/// PendingActions; a pass consumes them, running the steps of the pass schedule in its order. The timer is
/// off for the whole pass, so passes never overlap; CommunicationManagement() can be called directly (tests
/// do).
class ServiceCycle : public QObject
{
    Q_OBJECT

public:
    ServiceCycle(PendingActions& actions, link::DeviceLink& link,
                 const feature::RunningOperations& operations, const Controls& controls, Notifier& notifier,
                 QObject* parent = nullptr);

    /// Every named step of the program; the pass runs those of the pass schedule.
    feature::Steps steps;

    /// The pace of the passes. The link's managers and the features ask for it; this is the only
    /// place that sets the timer. Off and 100 ms at construction, 500 ms once settings are applied.
    void requestPassInterval(int milliseconds);
    /// Starts or stops the passes; nothing starts them again once the cycle has stopped.
    void setPassesRunning(bool running);
    /// The timer that starts a pass, for a look at its state.
    const QTimer& passTimer() const { return timer_com; }

    QTimer timer_ChartRun;
    QTimer timer_SaveMoniData;

    /// The timer's enabled state after a pass; nothing clears it.
    bool gbAutoRestartTimer = true;
    /// Destination handed to the control-channel operations; the routing replaces 0 by the address.
    std::int32_t ContComDestAddr = 0;

    /// Closing: the timers stop and no pass runs any more, so nothing reopens what the closing
    /// released. A pass under way (a modal loop inside it) finishes its current step first.
    void stop();
    bool isStopped() const { return stopped_; }
    /// Whether a pass is under way.
    bool passRunning() const { return inPass_; }

    void timer_com_Tick() { CommunicationManagement(); }
    void CommunicationManagement();
    void ServiceEvents();
    void ControlEvents();

private:
    /// Adds the cycle's own steps.
    void addOwnSteps();
    void enableServiceButtons(link::LinkState state);
    QTimer timer_com;
    PendingActions& actions_;
    link::DeviceLink& link_;
    const feature::RunningOperations& operations_;
    Notifier& notifier_;
    QPushButton* button_ReadConfig_;
    QPushButton* button_WriteConfig_;
    QPushButton* button_Send_vexapar_String_;
    QCheckBox* checkBox_DisableSericeCom_;
    bool inPass_ = false;
    bool stopped_ = false;
};

/// Connects every button whose handler only raises a flag ("Read Config" and the like) to its flag.
void connectFlagHandlers(const Controls& controls, PendingActions& actions, QObject* context);

}  // namespace soltara
