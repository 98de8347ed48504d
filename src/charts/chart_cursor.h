#pragma once

#include <array>

#include <QString>

class QCPItemStraightLine;
class QCPItemText;

namespace soltara::charts {

class TwoAreaChart;

/// A cursor through both areas of a chart at one point, with a read-out of that point's time stamp
/// and the values of the shown series in each area.
class ChartCursor
{
public:
    explicit ChartCursor(TwoAreaChart& chart);

    /// Puts the cursor on the stored point nearest to `key`; hides it when there is none.
    void placeAt(double key);
    void hide();
    bool isShown() const;
    /// The read-out of the upper area, then that of the lower one, one line each.
    QString readout() const;

private:
    QString areaReadout(int area, double key) const;

    TwoAreaChart& chart_;
    std::array<QCPItemStraightLine*, 2> lines_{};
    std::array<QCPItemText*, 2> texts_{};
};

}  // namespace soltara::charts
