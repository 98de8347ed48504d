#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSharedPointer>
#include <QString>

#include "charts/key_stamps.h"

class QCPAxis;
class QCPGraph;
class QCPRange;
class QCustomPlot;
class QPoint;

namespace soltara {
class UserDialogs;
}  // namespace soltara

namespace soltara::charts {

class KeyStampTicker;

/// Where a series is drawn: the upper area (temperatures) or the lower one (current on the left axis,
/// control variable in percent on the right one).
enum class Area { Upper, Lower };
enum class Side { Left, Right };

struct SeriesSpec
{
    QString name;     ///< the series' own name, such as "Series1"
    QString caption;  ///< its column title in the CSV export
    Area area;
    Side side;
    QColor colour;
    double width;
};

/// A chart of two stacked plot areas that share one time axis, with points placed by sequence
/// number and labelled with their time stamps. It owns what both charts of the window have in
/// common: the series, automatic value axes, the zoom of the time axis by mouse wheel, and the
/// context menu that saves the picture or the data and resets the zoom.
class TwoAreaChart
{
public:
    /// `plot` already has its two areas (the window's pages build them). `stampFormat` labels the
    /// time axes (a QDateTime format), `keysPerSecond` (0: any) spaces their ticks. `widestKeys` is
    /// the most points the chart ever holds: the time axis never shows much more than that.
    /// `settings` keeps the folders the save dialogs last used.
    TwoAreaChart(QCustomPlot* plot, UserDialogs& dialogs, const QString& stampFormat, double keysPerSecond,
                 double nominalMsPerKey, double widestKeys);
    TwoAreaChart(const TwoAreaChart&) = delete;
    TwoAreaChart& operator=(const TwoAreaChart&) = delete;

    QCustomPlot* plot() const { return plot_; }
    KeyStamps& stamps() { return stamps_; }
    const KeyStamps& stamps() const { return stamps_; }

    QCPGraph* addSeries(const SeriesSpec& spec);
    QCPGraph* series(const QString& name) const;
    const std::vector<SeriesSpec>& seriesSpecs() const { return specs_; }

    /// Puts the time axes' ticks on whole steps of the clock at this rate of points (0: anywhere).
    void setKeysPerSecond(double keysPerSecond);

    /// The upper area's time axis; the lower one follows every change of it.
    QCPAxis* timeAxis() const;
    QCPAxis* valueAxis(Area area, Side side) const;

    /// An automatic axis follows the visible series' data in the visible time range.
    void setAutomatic(QCPAxis* axis, bool automatic);
    bool isAutomatic(QCPAxis* axis) const { return automatic_.value(axis, true); }
    void rescaleAutomaticAxes();

    /// Dragging with the mouse moves the time axis.
    void enableDragPan();
    /// Dragging with the mouse over a time range zooms into it; a click calls `onClick` with the key
    /// under the mouse.
    void enableSelectionZoom(std::function<void(double key)> onClick);
    /// What "Reset Zoom" in the context menu does.
    std::function<void()> onResetZoom;

    /// The data of every series as CSV: the time stamp first, then one column per series, ";"
    /// between fields and the user's regional number format; a gap is an empty field.
    QByteArray csv() const;
    /// Writes csv() to `path`; false (and `error`, naming the file) when it could not be written.
    bool saveCsv(const QString& path, QString* error) const;
    /// Saves the chart as it is shown, as PDF when `path` ends in ".pdf", else as PNG.
    bool saveImage(const QString& path, QString* error) const;

private:
    void rescale(QCPAxis* axis);
    /// `range` narrowed to `widest`, centred as near its centre as the points allow.
    QCPRange narrowed(const QCPRange& range, double widest) const;
    void showContextMenu(const QPoint& position);
    void saveImageAs();
    void saveCsvAs();

    QCustomPlot* plot_;
    UserDialogs& dialogs_;
    KeyStamps stamps_;
    QSharedPointer<KeyStampTicker> ticker_;
    std::vector<SeriesSpec> specs_;
    std::vector<QCPGraph*> graphs_;
    QHash<QCPAxis*, bool> automatic_;
};

}  // namespace soltara::charts
