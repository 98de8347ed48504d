/*
 * Decides whether one value axis scales itself or shows a typed range. The check box and both text
 * fields lead to the same rule, which reads all three afresh, so nothing has to be kept in step
 * between calls. The chart is told which mode holds, and a typed range is then set on the axis
 * itself.
 */
#include "charts/axis_scale_group.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QLineEdit>

#include "charts/two_area_chart.h"
#include "common/controls.h"
#include "common/number_format.h"

namespace soltara::charts {

AxisScaleGroup::AxisScaleGroup(TwoAreaChart& chart, QCPAxis* axis, QCheckBox* autoScale, QLineEdit* min,
                               QLineEdit* max)
    : chart_(chart), axis_(axis), autoScale_(autoScale), min_(min), max_(max)
{}

AxisScaleGroup::AxisScaleGroup(const Controls& controls, TwoAreaChart& chart, Area area, Side side,
                               const char* autoScale, const char* min, const char* max)
    : AxisScaleGroup(chart, chart.valueAxis(area, side), controls.get<QCheckBox>(autoScale),
                     controls.get<QLineEdit>(min), controls.get<QLineEdit>(max))
{}

void AxisScaleGroup::apply()
{
    if (!autoScale_->isChecked()) {
        const auto max = numfmt::parseRegional(max_->text());
        const auto min = numfmt::parseRegional(min_->text());
        // Both texts must parse and Min must lie strictly below Max: 10 and 20 set the range, 20
        // and 20 do not.
        if (max && min && *min < *max) {
            chart_.setAutomatic(axis_, false);
            axis_->setRange(*min, *max);
            chart_.plot()->replot(QCustomPlot::rpQueuedReplot);
            return;
        }
        // Refused: checking the box runs the rule again, which finds it automatic.
        autoScale_->setChecked(true);
    }
    // Reached with the box checked, either by the user or by the refusal above.
    chart_.setAutomatic(axis_, true);
    chart_.plot()->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace soltara::charts
