#pragma once

#include <array>
#include <vector>

#include "charts/axis_scale_group.h"
#include "charts/chart_cursor.h"
#include "charts/two_area_chart.h"

class QCheckBox;
class QComboBox;

namespace soltara {
class UserDialogs;
class Controls;
}  // namespace soltara
namespace soltara::monitor {
class RecorderCache;
struct sDSO_CachePoint;
}  // namespace soltara::monitor

namespace soltara::charts {

/// The "Fast Chart" page's `chart2`: on "Load Data" a snapshot of the newest recorder points at the
/// device's own sample rate, with zoom by selection and a cursor that reads the values out.
class FastChart
{
public:
    static constexpr int kDefaultPoints = 100;

    FastChart(const Controls& controls, UserDialogs& dialogs, const monitor::RecorderCache& cache);

    /// "Load Data": the next pass draws the newest points.
    void requestData() { dataRequested_ = true; }
    bool dataRequested() const { return dataRequested_; }
    /// A step of the service cycle: draws the chart when "Load Data" asked for it.
    void FastGraph_Run();
    void FastChart_TemperatureScale() { temperatureScale.apply(); }
    void FastChart_CurrentScale() { currentScale.apply(); }
    void FastChart_CtrlVScale() { controlVariableScale.apply(); }

    void checkBox_FastChart_ObjTemp1_CheckedChanged();
    void checkBox_FastChart_Current1_CheckedChanged();
    void checkBox_FastChart_CtrlV1_CheckedChanged();
    void checkBox_FastChart_ObjT_AutoScale_CheckedChanged() { FastChart_TemperatureScale(); }
    void textBox_FastChart_ObjT_Max_TextChanged() { FastChart_TemperatureScale(); }
    void textBox_FastChart_ObjT_Min_TextChanged() { FastChart_TemperatureScale(); }
    void checkBox_FastChart_Current_AutoScale_CheckedChanged() { FastChart_CurrentScale(); }
    void textBox_FastChart_Current_Max_TextChanged() { FastChart_CurrentScale(); }
    void textBox_FastChart_Current_Min_TextChanged() { FastChart_CurrentScale(); }
    void checkBox_FastChart_CtrlV_AutoScale_CheckedChanged() { FastChart_CtrlVScale(); }
    void textBox_FastChart_CtrlV_Max_TextChanged() { FastChart_CtrlVScale(); }
    void textBox_FastChart_CtrlV_Min_TextChanged() { FastChart_CtrlVScale(); }

    TwoAreaChart& chart() { return chart2; }
    ChartCursor& cursor() { return cursor_; }

private:
    void draw(int count);
    void showAll();
    void showSeries(std::size_t index, const QCheckBox* box);

    UserDialogs& dialogs;
    const monitor::RecorderCache& cache;
    bool dataRequested_ = false;
    TwoAreaChart chart2;
    ChartCursor cursor_;
    std::array<QCPGraph*, 3> series{};
    QComboBox* comboBox_FastChartNrOfPoints;
    QCheckBox* checkBox_FastChart_ObjTemp1;
    QCheckBox* checkBox_FastChart_Current1;
    QCheckBox* checkBox_FastChart_CtrlV1;
    AxisScaleGroup temperatureScale;
    AxisScaleGroup currentScale;
    AxisScaleGroup controlVariableScale;
    std::vector<const monitor::sDSO_CachePoint*> points;
};

}  // namespace soltara::charts
