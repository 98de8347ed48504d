#pragma once

#include <array>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace soltara {
class Controls;
struct PendingActions;
}  // namespace soltara
namespace soltara::params {
class ParameterCommands;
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

/// The window side of the device's auto tuning: every pass it mirrors the tuning's progress, results
/// and status, raises "Read Config" when a run has ended, and carries out start, cancel and the copy
/// of the recommended values into the temperature controller's "New" fields.
class AutoTuning
{
public:
    /// The results in the order they are read and reported.
    static constexpr int kResults = 12;

    AutoTuning(const Controls& controls, params::ParameterCommands& parameters, PendingActions& actions);

    void AutoTune_Run();

    std::int32_t AutoTune_ReadInt(std::int32_t ParamId, std::int32_t ParamInst);
    float AutoTune_ReadFloat(std::int32_t ParamId, std::int32_t ParamInst);
    /// True on failure.
    bool AutoTune_WriteInt(std::int32_t ParamId, std::int32_t ParamInst, std::int32_t Value);

    /// The status text of `status`, or nothing for a status that leaves the text as it was.
    static const char* statusText(std::int32_t status);
    /// The progress bar's value for a device progress: truncated, limited to 0..100.
    static int progressValue(float progress);

    /// The results as last read (51010 ... 51024 in reading order).
    const std::array<float, kResults>& results() const { return lastResults; }

private:
    void showHint();
    void showResults();
    void copyResults();

    const Controls& controls;
    params::ParameterCommands& parameters;
    PendingActions& actions;
    QProgressBar* progressBar_AutoTune;
    QLabel* label_AutoTune_Status;
    QLabel* label_ATune_Hint;

    std::int32_t TuningStatusOld = -1;
    std::array<float, kResults> lastResults{};
};

}  // namespace soltara::tuning
