/*
 * Stores the tuning's shared values through `assign`, which emits `changed` only when a value
 * differs from the old one, so writing back a value just shown ends there instead of going round
 * between state and view.
 */
#include "tuning/auto_tuning_state.h"

namespace soltara::tuning {

void AutoTuningState::setProgress(int percent) { assign(progress_, percent); }

void AutoTuningState::setStatus(const QString& text) { assign(status_, text); }

void AutoTuningState::setHint(const QString& text) { assign(hint_, text); }

void AutoTuningState::setResult(int index, const QString& text)
{
    // `at` throws for an index outside 0 to 11; a negative one becomes a huge `std::size_t` and
    // throws as well.
    assign(results_.at(static_cast<std::size_t>(index)), text);
}

void AutoTuningState::setThermalModels(const QStringList& names) { assign(thermalModels_, names); }

void AutoTuningState::setThermalModel(int index) { assign(thermalModel_, index); }

void AutoTuningState::setUseSlowPiValues(bool use) { assign(useSlowPiValues_, use); }

void AutoTuningState::setUseRecommendedRamp(bool use) { assign(useRecommendedRamp_, use); }

void AutoTuningState::setUseRecommendedDamping(bool use) { assign(useRecommendedDamping_, use); }

}  // namespace soltara::tuning
