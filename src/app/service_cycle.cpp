#include "app/service_cycle.h"

#include <optional>

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>

#include "app/shutdown_signals.h"
#include "app/step_tables.h"

namespace soltara {
namespace {

/// The link conditions of one pass, each decided when the first step that needs it comes up; the
/// service conditions are decided within the one for any link, as the pass nests them.
class PassConditions
{
public:
    PassConditions(const link::DeviceLink& deviceLink, const QCheckBox& serviceSwitchedOff)
        : link(deviceLink), serviceOff(serviceSwitchedOff)
    {}

    bool hold(NeedsLink needs)
    {
        switch (needs) {
            case NeedsLink::Any:
                return true;
            case NeedsLink::ServiceOrBootloader:
                return anyLink();
            case NeedsLink::Service:
                return service();
            case NeedsLink::ServicePolling:
                return polling();
            case NeedsLink::NoService:
                return !link.gbServiceComOK();
        }
        return false;
    }

private:
    bool anyLink()
    {
        if (!anyLink_) {
            anyLink_ = link.gbServiceComOK() || link.gbBootloaderComOK();
        }
        return *anyLink_;
    }
    bool service()
    {
        if (!service_) {
            service_ = anyLink() && link.gbServiceComOK();
        }
        return *service_;
    }
    bool polling()
    {
        if (!polling_) {
            polling_ = service() && !serviceOff.isChecked();
        }
        return *polling_;
    }

    const link::DeviceLink& link;
    const QCheckBox& serviceOff;
    std::optional<bool> anyLink_;
    std::optional<bool> service_;
    std::optional<bool> polling_;
};

bool allows(feature::PassPolls polls, NeedsPolls needs)
{
    switch (needs) {
        case NeedsPolls::Any:
            return true;
        case NeedsPolls::Monitoring:
            return polls != feature::PassPolls::Nothing;
        case NeedsPolls::Everything:
            return polls == feature::PassPolls::Everything;
    }
    return false;
}

/// Runs a step; tests that drive the cycle by hand may leave one empty. Once a signal has
/// asked the program to close, the rest of the pass is skipped: the close waits only for the task
/// under way, whose request has then had its answer or its time-out.
void run(const std::function<void()>& task)
{
    if (task && !ShutdownSignals::pending()) {
        task();
    }
}

}  // namespace

ServiceCycle::ServiceCycle(PendingActions& actions, link::DeviceLink& link,
                           const feature::RunningOperations& operations, const Controls& controls,
                           Notifier& notifier, QObject* parent)
    : QObject(parent),
      actions_(actions),
      link_(link),
      operations_(operations),
      notifier_(notifier),
      button_ReadConfig_(controls.get<QPushButton>("button_ReadConfig")),
      button_WriteConfig_(controls.get<QPushButton>("button_WriteConfig")),
      button_Send_vexapar_String_(controls.get<QPushButton>("button_Send_vexapar_String")),
      checkBox_DisableSericeCom_(controls.get<QCheckBox>("checkBox_DisableSericeCom"))
{
    timer_com.setObjectName(QStringLiteral("timer_com"));
    timer_com.setInterval(100);
    connect(&timer_com, &QTimer::timeout, this, &ServiceCycle::timer_com_Tick);

    timer_ChartRun.setObjectName(QStringLiteral("timer_ChartRun"));
    timer_ChartRun.setInterval(500);
    connect(&timer_ChartRun, &QTimer::timeout, this, [this] { run(steps.find("GraphFunctions_Run")); });
    timer_ChartRun.start();

    timer_SaveMoniData.setObjectName(QStringLiteral("timer_SaveMoniData"));
    timer_SaveMoniData.setInterval(500);
    connect(&timer_SaveMoniData, &QTimer::timeout, this,
            [this] { run(steps.find("CSV_SaveMonitorData_Run")); });
    timer_SaveMoniData.start();

    addOwnSteps();

    // The configuration buttons follow the link as it changes, also in the middle of a pass.
    enableServiceButtons(link_.state());
    connect(&link_, &link::DeviceLink::stateChanged, this, &ServiceCycle::enableServiceButtons);
}

void ServiceCycle::enableServiceButtons(link::LinkState state)
{
    const bool service = state == link::LinkState::Service;
    button_ReadConfig_->setEnabled(service);
    button_WriteConfig_->setEnabled(service);
    button_Send_vexapar_String_->setEnabled(service);
}

void ServiceCycle::CommunicationManagement()
{
    // A modal box inside a pass keeps the event loop running; the timer is off, but a direct caller
    // must not start a second pass either.
    if (inPass_ || stopped_) {
        return;
    }
    inPass_ = true;
    const auto endOfPass = qScopeGuard([this] { inPass_ = false; });
    timer_com.stop();

    PassConditions conditions(link_, *checkBox_DisableSericeCom_);
    auto polls = feature::PassPolls::Everything;
    for (const PassStep& step : passSchedule()) {
        if (!conditions.hold(step.link) || !allows(polls, step.polls)) {
            continue;
        }
        run(steps.find(step.name));
        if (step.name == kFirmwareTransferStep) {
            // While a firmware update runs the pass serves its transfer; the other polls wait.
            polls = steps.passPolls();
        }
    }

    setPassesRunning(gbAutoRestartTimer);
}

void ServiceCycle::addOwnSteps()
{
    steps.add("LinkManagement",
              [this] { run(steps.find(link_.ConETH() ? "ETH_ComManagement" : "FTDI_ComManagement")); });
    steps.add("DropResetWithoutDevice", [this] {
        if (!link_.gbServiceComOK() && !link_.gbBootloaderComOK()) {
            takeRequest(actions_.gbButton_Reset);
        }
    });
    steps.add("ResetRequest", [this] {
        if (!takeRequest(actions_.gbButton_Reset)) {
            return;
        }
        if (const auto running = operations_.running()) {
            // A reset in the middle would leave the device half-updated.
            notifier_.showMessage(QStringLiteral("Reset"),
                                  QStringLiteral("The device is not reset while %1 runs.").arg(*running),
                                  MessageIcon::Error);
            return;
        }
        link_.markResetPending();
        run(steps.find("CommSetTimeoutShort"));
        run(steps.find("ResetTheDevice"));
    });
    steps.add("ServiceEvents", [this] { ServiceEvents(); });
    steps.add("ControlEvents", [this] { ControlEvents(); });
}

void ServiceCycle::requestPassInterval(int milliseconds) { timer_com.setInterval(milliseconds); }

void ServiceCycle::setPassesRunning(bool running)
{
    if (running && !stopped_) {
        timer_com.start();
    } else {
        timer_com.stop();
    }
}

void ServiceCycle::stop()
{
    stopped_ = true;
    timer_com.stop();
    timer_ChartRun.stop();
    timer_SaveMoniData.stop();
}

void ServiceCycle::ServiceEvents()
{
    if (takeRequest(actions_.gbButton_ReadConfig_Clicked)) {
        steps.run("ReadConfiguration");
        if (!link_.gbServiceComOK()) {
            notifier_.showMessage(QStringLiteral("Error"), QStringLiteral("Read Configuration Error"),
                                  MessageIcon::Error);
        }
    }
    if (actions_.gbButton_WriteConfig_Clicked) {
        // A link lost earlier in this pass (by the poll) leaves the write pending for the next
        // connection instead of dropping the typed values.
        if (link_.gbServiceComOK()) {
            takeRequest(actions_.gbButton_WriteConfig_Clicked);
            steps.run("WritePending");
        }
        if (!link_.gbServiceComOK()) {
            notifier_.showMessage(QStringLiteral("Error"), QStringLiteral("Write Configuration Error"),
                                  MessageIcon::Error);
        }
    }
}

void ServiceCycle::ControlEvents()
{
    ContComDestAddr = 0;
    const struct
    {
        bool PendingActions::*flag;
        const char* step;
    } order[] = {
        {&PendingActions::gbButton_ReadParameter, "Control_ReadParameter"},
        {&PendingActions::gbButton_SetAsFloatParameter, "Control_SetAsFloatParameter"},
        {&PendingActions::gbButton_SetAsintParameter, "Control_SetAsintParameter"},
        {&PendingActions::gbButton_SendReset, "Control_SendReset"},
        {&PendingActions::gbButton_ReadLimit, "Control_ReadLimit"},
        {&PendingActions::bgButton_vexapar_File_String, "Send_vexapar_FileString"},
    };
    for (const auto& step : order) {
        if (!takeRequest(actions_.*step.flag)) {
            continue;
        }
        steps.run(step.step);
        if (!link_.gbServiceComOK()) {
            // The link went down with this action: the ones still pending wait for the next connection.
            return;
        }
    }
}

void connectFlagHandlers(const Controls& controls, PendingActions& actions, QObject* context)
{
    const struct
    {
        const char* button;
        bool PendingActions::*flag;
    } handlers[] = {
        {"button_ReadConfig", &PendingActions::gbButton_ReadConfig_Clicked},
        {"button_WriteConfig", &PendingActions::gbButton_WriteConfig_Clicked},
        {"button_Reset", &PendingActions::gbButton_Reset},
        {"button_ParRead", &PendingActions::gbButton_ReadParameter},
        {"button_SetAsFloat32Param", &PendingActions::gbButton_SetAsFloatParameter},
        {"button_SetAsint32Param", &PendingActions::gbButton_SetAsintParameter},
        {"button_ResetDevice", &PendingActions::gbButton_SendReset},
        {"button_VexaParCom_ReadLimit", &PendingActions::gbButton_ReadLimit},
        {"button_Send_vexapar_String", &PendingActions::bgButton_vexapar_File_String},
        {"button_PAR_ADS_SELFT_TRIGGER1", &PendingActions::gbButton_AdsSelfTest1_Start},
    };
    for (const auto& handler : handlers) {
        bool* flag = &(actions.*handler.flag);
        QObject::connect(controls.get<QPushButton>(QLatin1String(handler.button)), &QPushButton::clicked,
                         context, [flag] { *flag = true; });
    }
}

}  // namespace soltara
