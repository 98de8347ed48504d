#pragma once

#include "charts/fast_chart.h"
#include "charts/trend_chart.h"
#include "feature/feature_module.h"

namespace soltara::monitor {
class RecorderCache;
}

namespace soltara::charts {

/// The two chart pages: the trend of the displayed values on its own timer and the recorder's
/// snapshot on request through the service cycle.
class ChartModule : public feature::FeatureModule
{
public:
    ChartModule(const feature::ModuleContext& context, const monitor::RecorderCache& cache);

    void install(feature::Steps& steps) override;

    TrendChart& trend() { return trendChart; }
    FastChart& fast() { return fastChart; }

private:
    TrendChart trendChart;
    FastChart fastChart;
};

}  // namespace soltara::charts
