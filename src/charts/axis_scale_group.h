#pragma once

#include "charts/two_area_chart.h"

class QCheckBox;
class QCPAxis;
class QLineEdit;

namespace soltara {
class Controls;
}

namespace soltara::charts {

/// One "Auto Scale" group of a value axis: automatic, or the typed "Min" and "Max". A range that
/// cannot be read, or whose Min is not below its Max, is refused without a message: the axis goes
/// back to automatic and "Auto Scale" is checked again.
class AxisScaleGroup
{
public:
    AxisScaleGroup(TwoAreaChart& chart, QCPAxis* axis, QCheckBox* autoScale, QLineEdit* min, QLineEdit* max);
    /// The group of the chart's value axis `area`/`side`, on the window's controls of these names.
    AxisScaleGroup(const Controls& controls, TwoAreaChart& chart, Area area, Side side, const char* autoScale,
                   const char* min, const char* max);

    /// Applies the group as it stands: on every change of the check box and every keystroke.
    void apply();

private:
    TwoAreaChart& chart_;
    QCPAxis* axis_;
    QCheckBox* autoScale_;
    QLineEdit* min_;
    QLineEdit* max_;
};

}  // namespace soltara::charts
