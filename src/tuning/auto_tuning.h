#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/result.h"
#include "tuning/auto_tuning_state.h"

namespace soltara {
class Notifier;
struct PendingActions;
}  // namespace soltara
namespace soltara::params {
class ParameterCommands;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::tuning {

/// VexaCom parameters of channel 1's auto tuning.
namespace vexa_id {
inline constexpr std::int32_t kStart = 51000;
inline constexpr std::int32_t kCancel = 51001;
inline constexpr std::int32_t kModel = 51002;
inline constexpr std::int32_t kStatus = 51020;
inline constexpr std::int32_t kProgress = 51021;
}  // namespace vexa_id

/// Tuning status 4: the run ended and its results are valid.
inline constexpr std::int32_t kStatusSuccess = 4;

/// The program's side of the device's auto tuning: every pass it mirrors the tuning's progress and
/// status into the feature's state, reads the results while they can change or are on view, raises
/// "Read Config" when a run has ended, and carries out start, cancel and the copy of the recommended
/// values into the temperature controller's pending values.
class AutoTuning
{
public:
    /// The results in the order they are read and reported.
    static constexpr int kResults = AutoTuningState::kResults;
    using Results = std::array<float, kResults>;

    /// `resultsOnView`: whether the user looks at the results, which are then read every pass.
    /// Throws when `configuration` lacks a value the copy writes.
    AutoTuning(AutoTuningState& state, params::ParameterCommands& parameters,
               presentation::ParameterSet& configuration, PendingActions& actions, Notifier& notifier,
               std::function<bool()> resultsOnView);

    void AutoTune_Run();

    /// A new connection: what was asked of, or read from, the previous device does not carry over.
    void forgetDevice();

    link::Result<std::int32_t> AutoTune_ReadInt(std::int32_t ParamId, std::int32_t ParamInst);
    link::Result<float> AutoTune_ReadFloat(std::int32_t ParamId, std::int32_t ParamInst);
    link::WriteResult AutoTune_WriteInt(std::int32_t ParamId, std::int32_t ParamInst, std::int32_t Value);

    /// The status text of `status`, or nothing for a status that leaves the text as it was.
    static const char* statusText(std::int32_t status);
    /// The progress bar's value for a device progress: truncated, limited to 0..100.
    static int progressValue(float progress);

    /// The results of a run that ended in success (51010 ... 51024 in reading order), when all twelve
    /// were read while the device reported that success; nothing otherwise.
    std::optional<Results> successResults() const;

    /// What the user or a station asked for; the next pass takes each.
    struct Requests
    {
        bool start = false;
        bool stop = false;
        bool copyValues = false;
    };
    Requests& requests() { return requested; }

private:
    void showHint();
    void showResults();
    void copyResults();
    std::size_t entry(const char* name) const;

    AutoTuningState& state;
    params::ParameterCommands& parameters;
    presentation::ParameterSet& configuration;
    PendingActions& actions;
    Requests requested;
    Notifier& notifier;
    std::function<bool()> resultsOnView;

    std::int32_t TuningStatusOld = -1;
    /// The status as last read; nothing when that read failed or no pass has run on this device.
    std::optional<std::int32_t> lastStatus;
    /// Whether `lastResults` hold all twelve results as the device reported them since the status
    /// last changed.
    bool resultsComplete = false;
    Results lastResults{};
};

}  // namespace soltara::tuning
