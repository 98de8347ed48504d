#pragma once

#include <array>
#include <cstdint>

#include <QDateTime>

#include "charts/axis_scale_group.h"
#include "charts/two_area_chart.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace soltara {
class UserDialogs;
class Clock;
class Controls;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::charts {

/// The "Chart" page's trend `chart1`: twice a second the temperature channel's displayed values,
/// up to seven hours of them, trimmed to six hours at once.
class TrendChart
{
public:
    static constexpr int kMaxPoints = 50400;      ///< seven hours at two points a second
    static constexpr int kTrimmedPoints = 43200;  ///< six hours
    static constexpr int kPointsPerMinute = 120;
    static constexpr double kDefaultMinutes = 10;
    /// The series in the order of a tick's values and of the CSV columns.
    static constexpr std::array<const char*, 4> kSeriesNames = {"Series1", "Series7", "Series3", "Series5"};

    TrendChart(const Controls& controls, UserDialogs& dialogs, Clock& clock, const link::DeviceLink& link,
               const presentation::ParameterSet& set);

    /// One tick of `timer_ChartRun`: a point per series, then trimming and auto scroll.
    void GraphFunctions_Run();
    /// Applies the time window typed in minutes (10 when it is not a number).
    void Chart_Temp_Set();
    /// The temperature as the trend draws it: within -273 to 1000 °C; NaN stays NaN.
    static float LimitTempRange(float value);

    /// Appends one point to each series, values in the order of `kSeriesNames` (NaN draws nothing).
    void appendPoints(const QDateTime& time, const std::array<double, 4>& values);

    void checkBox_Chart_ObjTemp1_CheckedChanged();
    void checkBox_Chart_Current1_CheckedChanged();
    void checkBox_Chart_CtrVar1_CheckedChanged();
    void checkBox_Chart_Temp_Left_AutoScale_CheckedChanged() { temperatureScale.apply(); }
    void checkBox_Chart_Aux_Left_AutoScale_CheckedChanged() { currentScale.apply(); }
    void checkBox_Chart_Aux_Right_AutoScale_CheckedChanged() { controlVariableScale.apply(); }

    TwoAreaChart& chart() { return chart1; }

    /// Set once the "Value" check boxes have been released, after the chart was first on screen.
    std::int32_t CntStartDisable = 0;

private:
    /// The value of one of the drawn entries (by its index in the set).
    double entryValue(std::size_t index) const;
    /// Drops the oldest points of every series once there are too many; the tick rescales after.
    void trim();
    /// Whether it moved the window.
    bool autoScroll();
    /// Moves a window of `width` points to end at the newest point, if auto scroll is on and there
    /// are that many points.
    bool scrollToNewest(double width);
    void showWindow(double width);
    void replot();

    Clock& clock;
    const link::DeviceLink& link;
    const presentation::ParameterSet& set;
    TwoAreaChart chart1;
    std::array<QCPGraph*, 4> series{};
    std::array<std::size_t, 4> drawnEntries{};
    QLineEdit* textBox_Chart_Temp_NrOfPoints;
    QCheckBox* checkBox_Chart_Temp_AutoScroll;
    QCheckBox* checkBox_Chart_ObjTemp1;
    QCheckBox* checkBox_Chart_Current1;
    QCheckBox* checkBox_Chart_CtrVar1;
    AxisScaleGroup temperatureScale;
    AxisScaleGroup currentScale;
    AxisScaleGroup controlVariableScale;
    double windowWidth_ = kDefaultMinutes * kPointsPerMinute;
};

}  // namespace soltara::charts
