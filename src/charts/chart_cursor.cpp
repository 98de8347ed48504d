/*
 * Draws a dashed vertical line and a text box in both areas of a chart and moves them together.
 * The constructor creates the items once and hides them; placeAt() snaps a key to a stored point,
 * moves the lines, refills the texts and shows them, and readout() returns those same texts. Keys
 * are the sequence numbers of the chart's stamps, so one key selects the same point in both areas.
 * The texts are not refreshed when the points change, so whoever replaces the points has to hide
 * or place the cursor again.
 */
#include "charts/chart_cursor.h"

#include <cmath>

#include <qcustomplot.h>
#include <QDateTime>

#include "charts/two_area_chart.h"
#include "common/number_format.h"

namespace soltara::charts {

ChartCursor::ChartCursor(TwoAreaChart& chart) : chart_(chart)
{
    QCustomPlot* plot = chart_.plot();
    for (int area = 0; area < 2; ++area) {
        QCPAxisRect* rect = plot->axisRect(area);
        // The plot owns the items created on it, so the pointers kept here are not deleted by this
        // class.
        auto* line = new QCPItemStraightLine(plot);
        line->setClipAxisRect(rect);
        line->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        for (QCPItemPosition* end : {line->point1, line->point2}) {
            end->setAxisRect(rect);
            end->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        }
        auto* text = new QCPItemText(plot);
        text->setClipAxisRect(rect);
        // Ratio coordinates pin the text to the upper left corner of its area, where zooming and
        // panning do not move it.
        text->position->setType(QCPItemPosition::ptAxisRectRatio);
        text->position->setAxisRect(rect);
        text->position->setCoords(0.01, 0.03);
        text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextAlignment(Qt::AlignLeft);
        text->setPadding(QMargins(4, 2, 4, 2));
        text->setPen(QPen(Qt::darkGray));
        text->setBrush(QBrush(QColor(255, 255, 255, 220)));
        lines_[static_cast<std::size_t>(area)] = line;
        texts_[static_cast<std::size_t>(area)] = text;
    }
    hide();
}

void ChartCursor::placeAt(double key)
{
    const KeyStamps& stamps = chart_.stamps();
    // Without stamps newestKey() lies one below firstKey(), and std::clamp must not get bounds in
    // that order.
    if (stamps.isEmpty() || !std::isfinite(key)) {
        hide();
        return;
    }
    // With keys 0 to 99, a key of 41.6 snaps to 42 and one of 130 to 99.
    const double snapped = std::clamp(std::round(key), stamps.firstKey(), stamps.newestKey());
    for (std::size_t area = 0; area < lines_.size(); ++area) {
        // Two points with the same key make the line vertical; the values 0 and 1 only give it a
        // direction.
        lines_[area]->point1->setCoords(snapped, 0);
        lines_[area]->point2->setCoords(snapped, 1);
        texts_[area]->setText(areaReadout(static_cast<int>(area), snapped));
        lines_[area]->setVisible(true);
        texts_[area]->setVisible(true);
    }
    chart_.plot()->replot(QCustomPlot::rpQueuedReplot);
}

// Changes visibility only; the items leave the screen at the plot's next replot.
void ChartCursor::hide()
{
    for (std::size_t area = 0; area < lines_.size(); ++area) {
        lines_[area]->setVisible(false);
        texts_[area]->setVisible(false);
    }
}

bool ChartCursor::isShown() const { return lines_[0]->visible(); }

QString ChartCursor::readout() const
{
    return isShown() ? texts_[0]->text() + QLatin1Char('\n') + texts_[1]->text() : QString();
}

QString ChartCursor::areaReadout(int area, double key) const
{
    // The dereference relies on placeAt() having ruled out empty stamps and a key that is not
    // finite.
    QString text =
        QDateTime::fromMSecsSinceEpoch(*chart_.stamps().stampAt(key)).toString(QStringLiteral("mm:ss.zzz"));
    const Area wanted = area == 0 ? Area::Upper : Area::Lower;
    for (const SeriesSpec& spec : chart_.seriesSpecs()) {
        const QCPGraph* graph = chart_.series(spec.name);
        if (spec.area != wanted || !graph->visible()) {
            continue;
        }
        // findBegin() may return a later point, so the key is compared as well. Keys are whole
        // numbers, which makes the exact comparison sound. A missing point or a NaN reads as a
        // dash.
        const auto at = graph->data()->findBegin(key, false);
        const bool found = at != graph->data()->constEnd() && at->key == key && !std::isnan(at->value);
        text += QStringLiteral("   %1: %2")
                    .arg(spec.caption, found ? numfmt::formatGeneralFloat(static_cast<float>(at->value))
                                             : QStringLiteral("-"));
    }
    return text;
}

}  // namespace soltara::charts
