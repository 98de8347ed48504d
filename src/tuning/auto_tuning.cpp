#include "tuning/auto_tuning.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/notifier.h"
#include "common/number_format.h"
#include "common/pending_actions.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"

namespace soltara::tuning {
namespace {

constexpr std::int32_t kChannel1 = 1;

/// One result: its parameter, its decimals and unit.
struct Result
{
    std::int32_t id;
    int decimals;
    const char* unit;
};

// In the order the device's results are read and reported.
constexpr Result kResultTable[AutoTuning::kResults] = {
    {51010, 3, " \u00B0C"},    // 2a
    {51011, 1, " %"},          // 2d
    {51012, 1, " %/\u00B0C"},  // Ku
    {51013, 1, " s"},          // Tu
    {51014, 3, " %/\u00B0C"},  // Kp
    {51015, 3, " s"},          // Ti
    {51016, 3, " s"},          // Td
    {51022, 3, " %/\u00B0C"},  // slow Kp
    {51023, 1, " s"},          // slow Ti
    {51017, 3, " \u00B0C/s"},  // coarse ramp
    {51018, 1, " \u00B0C"},    // proximity width
    {51024, 3, ""},            // D-part damping
};

// The temperature controller's values the copy writes.
constexpr char kKp[] = "label_PAR_TEMP1_REGUL_KP";
constexpr char kTi[] = "label_PAR_TEMP1_REGUL_TI";
constexpr char kTd[] = "label_PAR_TEMP1_REGUL_TD";
constexpr char kCoarseRamp[] = "label_PAR_TEMP1_NOM_RAMP_S2";
constexpr char kProximityWidth[] = "label_PAR_TEMP1_NOM_RAMP_T";
constexpr char kDPartDamping[] = "label_PAR_TEMP1_REGUL_D_PT1";

// The output settings a run needs, as the window shows them.
constexpr char kOutputEnable[] = "label_PAR_TEC_EN1";
constexpr char kOutputStageInput[] = "label_PAR_TEC1_MODE";

bool running(std::int32_t status) { return status >= 1 && status <= 3; }
bool ended(std::int32_t status) { return status == 0 || status == 4 || status == 10; }

}  // namespace

AutoTuning::AutoTuning(AutoTuningState& featureState, params::ParameterCommands& parameterCommands,
                       presentation::ParameterSet& deviceConfiguration, PendingActions& pendingActions,
                       Notifier& messages, std::function<bool()> resultsShown)
    : state(featureState),
      parameters(parameterCommands),
      configuration(deviceConfiguration),
      actions(pendingActions),
      notifier(messages),
      resultsOnView(std::move(resultsShown))
{
    // The hint's sources and the copy's targets: missing ones fail at start-up.
    for (const char* name :
         {kOutputEnable, kOutputStageInput, kKp, kTi, kTd, kCoarseRamp, kProximityWidth, kDPartDamping}) {
        entry(name);
    }
}

std::size_t AutoTuning::entry(const char* name) const
{
    const auto index = configuration.indexOf(QLatin1String(name));
    if (!index) {
        throw std::logic_error(std::string("no configuration entry ") + name);
    }
    return *index;
}

void AutoTuning::AutoTune_Run()
{
    showHint();
    // An unread progress shows as 1 %, like the unread results' 1.000: the pass goes on and the next
    // one reads it again.
    const auto progress = AutoTune_ReadFloat(vexa_id::kProgress, kChannel1);
    state.setProgress(progressValue(progress ? *progress : 1.0f));

    // The status before the results: it tells whether the results can have changed since last read.
    const auto read = parameters.readVexaInt(vexa_id::kStatus, kChannel1);
    // An unread status counts as 0, idle: its text is shown, and a run seen before counts as ended,
    // so the settings are read again once the link is back.
    const std::int32_t status = read ? *read : 0;
    if (!read || status != TuningStatusOld) {
        resultsComplete = false;
    }
    // The device changes its results only while a run is on and when it ends.
    if (!resultsComplete || running(status) || resultsOnView()) {
        showResults();
    }
    lastStatus = read.value();

    if (const char* text = statusText(status)) {
        state.setStatus(QString::fromUtf8(text));
    }
    // A run that has ended changed the controller's settings: reload them.
    if (running(TuningStatusOld) && ended(status)) {
        actions.gbButton_ReadConfig_Clicked = true;
    }
    TuningStatusOld = status;

    // The copy before a start asked for in the same pass: the start clears the results it copies.
    if (takeRequest(requested.copyValues)) {
        copyResults();
    }
    if (takeRequest(requested.start)) {
        if (AutoTune_WriteInt(vexa_id::kModel, kChannel1, std::max(state.thermalModel(), 0)).ok()) {
            (void)AutoTune_WriteInt(vexa_id::kStart, kChannel1, 1);
        }
        resultsComplete = false;  // a run shorter than a pass would leave the status unchanged
    }
    if (takeRequest(requested.stop)) {
        (void)AutoTune_WriteInt(vexa_id::kCancel, kChannel1, 1);
    }
}

void AutoTuning::forgetDevice()
{
    takeRequest(requested.start);
    takeRequest(requested.stop);
    takeRequest(requested.copyValues);
    TuningStatusOld = -1;
    lastStatus.reset();
    resultsComplete = false;
}

std::optional<AutoTuning::Results> AutoTuning::successResults() const
{
    if (resultsComplete && lastStatus == kStatusSuccess) {
        return lastResults;
    }
    return std::nullopt;
}

void AutoTuning::showHint()
{
    QString hint;
    if (configuration.at(entry(kOutputEnable)).shown == QLatin1String("Static OFF")) {
        hint = QStringLiteral("Please set 'Output Enable' to 'Static ON'");
    }
    if (configuration.at(entry(kOutputStageInput)).shown != QLatin1String("Temperature Controller")) {
        hint =
            QStringLiteral("Please set 'Output Stage Control Input Selection' to 'Temperature Controller'");
    }
    state.setHint(hint);
}

void AutoTuning::showResults()
{
    bool complete = true;
    for (std::size_t i = 0; i < lastResults.size(); ++i) {
        const Result& result = kResultTable[i];
        const auto value = parameters.readVexaFloat(result.id, kChannel1);
        complete = complete && value.ok();
        lastResults[i] = value ? *value : 1.0f;  // the failure value is shown, never used
        state.setResult(static_cast<int>(i), numfmt::formatFixed(lastResults[i], result.decimals) +
                                                 QString::fromUtf8(result.unit));
    }
    resultsComplete = complete;
}

void AutoTuning::copyResults()
{
    const auto refuse = [this](const QString& why) {
        notifier.showMessage(QStringLiteral("Auto Tuning"), why + QStringLiteral("\nNothing was copied."),
                             MessageIcon::Error);
    };
    const QString unread = QStringLiteral("The tuning results could not be read from the device.");
    // Read afresh: only a run that ended in success has results worth writing to the controller.
    const auto status = parameters.readVexaInt(vexa_id::kStatus, kChannel1);
    if (!status) {
        refuse(unread);
        return;
    }
    if (*status != kStatusSuccess) {
        refuse(QStringLiteral("There are no tuning results: the last tuning did not end in success."));
        return;
    }

    const bool slow = state.useSlowPiValues();
    const bool ramp = state.useRecommendedRamp();
    const bool damping = state.useRecommendedDamping();
    const struct
    {
        const char* target;
        std::int32_t id;  ///< 0: the text "0"
        bool wanted;
    } targets[] = {
        {kKp, slow ? 51022 : 51014, true},  // the slow PI's or the fast PID's
        {kTi, slow ? 51023 : 51015, true},  // likewise
        {kTd, slow ? 0 : 51016, true},      // a PI has no D part
        {kCoarseRamp, 51017, ramp},         // the recommended ramp
        {kProximityWidth, 51018, ramp},     // with its proximity width
        {kDPartDamping, 51024, damping},    // the recommended damping
    };
    // All or nothing: a half-copied set would mix this run's values with older ones.
    std::vector<std::pair<std::size_t, QString>> texts;
    for (const auto& target : targets) {
        if (!target.wanted) {
            continue;
        }
        QString text = QStringLiteral("0");
        if (target.id != 0) {
            const auto value = parameters.readVexaFloat(target.id, kChannel1);
            if (!value) {
                refuse(unread);
                return;
            }
            text = numfmt::formatGeneralFloat(*value);
        }
        texts.emplace_back(entry(target.target), text);
    }
    for (const auto& [index, text] : texts) {
        configuration.setPendingText(index, text);
    }
    actions.gbButton_WriteConfig_Clicked = true;
}

const char* AutoTuning::statusText(std::int32_t status)
{
    switch (status) {
        case 0:
            return "Idle. Press Start to Tune!";
        case 1:
            return "Ramping to Target Temperature...";
        case 2:
            return "Preparing for Acquisition...";
        case 3:
            return "Acquiring Data...";
        case 4:
            return "Success. Tuning Complete!";
        case 10:
            return "Error. Check Error Number!";
        default:
            return nullptr;
    }
}

int AutoTuning::progressValue(float progress)
{
    if (!std::isfinite(progress)) {
        return 0;
    }
    return static_cast<int>(std::clamp(std::trunc(progress), 0.0f, 100.0f));
}

link::Result<std::int32_t> AutoTuning::AutoTune_ReadInt(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.readVexaInt(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst));
}

link::Result<float> AutoTuning::AutoTune_ReadFloat(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.readVexaFloat(static_cast<std::uint32_t>(ParamId),
                                    static_cast<std::uint32_t>(ParamInst));
}

link::WriteResult AutoTuning::AutoTune_WriteInt(std::int32_t ParamId, std::int32_t ParamInst,
                                                std::int32_t Value)
{
    return parameters.writeVexa(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst),
                                Value);
}

}  // namespace soltara::tuning
