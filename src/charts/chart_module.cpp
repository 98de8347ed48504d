#include "charts/chart_module.h"

namespace soltara::charts {

ChartModule::ChartModule(const feature::ModuleContext& context, const monitor::RecorderCache& cache)
    : trendChart(context.controls, context.notifier, context.files, context.clock, context.link,
                 context.parameterSet),
      fastChart(context.controls, context.notifier, context.files, context.actions, cache)
{}

void ChartModule::install(feature::ServiceTasks& tasks, feature::StartupHooks& hooks)
{
    tasks.GraphFunctions_Run = [this] { trendChart.GraphFunctions_Run(); };
    tasks.FastGraph_Run = [this] { fastChart.FastGraph_Run(); };
    hooks.ChartInit = [this] { trendChart.Chart_Temp_Set(); };
}

}  // namespace soltara::charts
