/*
 * Owns the two chart pages and connects them to the program: the load button to the fast chart's
 * request, and the charts' work to named steps. The click draws nothing itself; the FastGraph_Run
 * step takes the request up.
 */
#include "charts/chart_module.h"

#include <QPushButton>

#include "common/controls.h"
#include "feature/user_dialogs.h"

namespace soltara::charts {

ChartModule::ChartModule(const feature::ModuleContext& context, const monitor::RecorderCache& cache)
    : trendChart(context.controls, context.dialogs, context.clock, context.link, context.parameterSet),
      fastChart(context.controls, context.dialogs, cache)
{
    auto* load = context.controls.get<QPushButton>("button_FastChartLoadData");
    QObject::connect(load, &QPushButton::clicked, load, [this] { fastChart.requestData(); });
}

void ChartModule::install(feature::Steps& steps)
{
    steps.add("GraphFunctions_Run", [this] { trendChart.GraphFunctions_Run(); });
    steps.add("FastGraph_Run", [this] { fastChart.FastGraph_Run(); });
    // As a step, this applies the typed window width without a click on the button.
    steps.add("ChartInit", [this] { trendChart.Chart_Temp_Set(); });
}

}  // namespace soltara::charts
