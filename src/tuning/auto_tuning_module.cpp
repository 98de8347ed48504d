/*
 * Connects the tuning task to the service cycle, the window's buttons and the remote command "Auto
 * Tuning". Button clicks and remote orders do not write to the device themselves: they set flags
 * in the tuning's requests, which the next `AutoTune_Run` pass takes. A remote reply therefore
 * tells that an order was noted, not that the device has carried it out. Status and results are
 * answered from what the passes last stored, without a read of the device.
 */
#include "tuning/auto_tuning_module.h"

#include <QPushButton>

#include "common/controls.h"
#include "common/notifier.h"
#include "common/number_format.h"
#include "feature/command_dispatcher.h"
#include "feature/user_dialogs.h"
#include "link/device_link.h"

namespace soltara::tuning {
namespace {

/// The reply to "Get Results" and "Copy Results" when there is no successful run to take them from.
constexpr char kNoResults[] = "no tuning results";

}  // namespace

// Members are built in the header's order: `state` comes before the tuning and the view, which
// both keep a reference to it. The callback uses `view`, built after `tuning`, so it must not be
// called before this constructor is done; the tuning just stores it.
AutoTuningModule::AutoTuningModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext),
      remote(context.dispatcher, [this] { return context.link.gbServiceComOK(); }),
      tuning(state, context.parameters, context.parameterSet, context.actions, context.dialogs,
             [this] { return view.pageShown(); }),
      view(context.controls, state)
{
    using Needs = feature::SubCommands::Needs;
    // Added without `Needs::Link`, because `remoteStart` checks the link itself, after the model's
    // name.
    remote.add(QStringLiteral("Start"), [this](const QStringList& fields) { remoteStart(fields); });
    // A start still waiting is not withdrawn: the pass writes the start first and the cancel after
    // it.
    remote.add(QStringLiteral("Cancel"), Needs::Link, {}, [this](const QStringList&) {
        tuning.requests().stop = true;
        reply(feature::reply::linkState());
    });
    // With no hint the reply ends in the separator, as in "Acquiring Data...|40|". The three texts
    // are put in by one `arg` call, so a "%1" within a text would not be taken for a place to
    // fill.
    remote.add(QStringLiteral("Get Status"), [this](const QStringList&) {
        reply(
            QStringLiteral("%1|%2|%3").arg(state.status(), QString::number(state.progress()), state.hint()));
    });
    remote.add(QStringLiteral("Get Results"), [this](const QStringList&) { remoteResults(); });
    remote.add(QStringLiteral("Copy Results"), Needs::Link, {},
               [this](const QStringList&) { remoteCopyResults(); });
    context.dispatcher.add(QStringLiteral("Auto Tuning"),
                           [this](const QStringList& fields) { TCPIF_AutoTuning(fields); });
}

void AutoTuningModule::install(feature::Steps& steps)
{
    steps.add("AutoTune_Run", [this] { tuning.AutoTune_Run(); });
    // Drops waiting requests and the old status, so that an order meant for the previous device
    // does not reach the new one.
    steps.add("AutoTune_NewConnection", [this] { tuning.forgetDevice(); });

    const struct
    {
        const char* button;
        bool AutoTuning::Requests::*flag;
        const char* refused;
    } buttons[] = {
        {"button_AutoTune_Tuning_Start", &AutoTuning::Requests::start,
         "No device is connected: the tuning was not started."},
        {"button_AutoTune_Tuning_Stop", &AutoTuning::Requests::stop,
         "No device is connected: there is no tuning to cancel."},
        {"button_AutoTune_Copy", &AutoTuning::Requests::copyValues,
         "No device is connected: the tuning results were not copied."},
    };
    for (const auto& entry : buttons) {
        auto* button = context.controls.get<QPushButton>(entry.button);
        // `flag` and `why` are captured by value because `buttons` is gone when a click arrives.
        // The connection lasts as long as the button, so this module must outlive its clicks.
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, flag = entry.flag, why = entry.refused] {
                             // Kept until a link is up, the request would run on whichever device comes next.
                             if (!context.link.gbServiceComOK()) {
                                 context.dialogs.showMessage(QStringLiteral("Auto Tuning"),
                                                             QString::fromUtf8(why), MessageIcon::Error);
                                 return;
                             }
                             tuning.requests().*flag = true;
                         });
    }
}

void AutoTuningModule::TCPIF_AutoTuning(const QStringList& fields) { remote.run(fields); }

void AutoTuningModule::remoteStart(const QStringList& fields)
{
    // A missing third field and an unknown name both give -1. The comparison is exact, upper and
    // lower case included.
    const int index = fields.size() > 2 ? static_cast<int>(state.thermalModels().indexOf(fields.at(2))) : -1;
    // The model is judged before the link: a station learns of a wrong name also without a device.
    if (index < 0) {
        reply(QStringLiteral("Error value not available"));
        return;
    }
    if (!context.link.gbServiceComOK()) {
        reply(feature::reply::noLink());
        return;
    }
    // Set before the request, as the pass reads the model from the state when it writes the start.
    // The change also moves the page's list box to this model.
    state.setThermalModel(index);
    tuning.requests().start = true;
    reply(feature::reply::linkState());
}

void AutoTuningModule::remoteResults()
{
    const auto results = tuning.successResults();
    if (!results) {
        reply(feature::reply::exception(QLatin1String(kNoResults)));
        return;
    }
    // Twelve numbers in reading order without units, in general float format and not with the
    // decimals the page shows.
    QStringList values;
    for (const float value : *results) {
        values << numfmt::formatGeneralFloat(value);
    }
    reply(values.join(QLatin1Char('|')));
}

void AutoTuningModule::remoteCopyResults()
{
    // Asked for after a start, the copy would take the results of the run before it.
    if (!tuning.successResults() || tuning.requests().start) {
        reply(feature::reply::exception(QLatin1String(kNoResults)));
        return;
    }
    // The pass reads status and values afresh before it copies; if that fails, the notifier tells
    // it, not this reply.
    tuning.requests().copyValues = true;
    reply(feature::reply::linkState());
}

}  // namespace soltara::tuning
