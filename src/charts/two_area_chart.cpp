/*
 * Draws two plot areas over one time axis and keeps them in step. A change of either bottom axis
 * goes through the upper one's handler, which limits the width, copies the range to the lower axis
 * and refits the automatic value axes to the data then in view. Keys are sequence numbers, and the
 * stamps turn them into times for the tick labels and the CSV export. Setting a range or a scale
 * does not redraw by itself, so a replot has to follow.
 */
#include "charts/two_area_chart.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <qcustomplot.h>
#include <QDateTime>
#include <QMenu>

#include "charts/key_stamp_ticker.h"
#include "common/file_writer.h"
#include "common/number_format.h"
#include "feature/file_dialogs.h"
#include "feature/user_dialogs.h"

namespace soltara::charts {
namespace {

/// A press and release closer than this (in pixels, Manhattan) is a click, not a drag.
constexpr int kClickDistance = 3;
/// Above this many points in view the lines are drawn without antialiasing: several points share
/// a pixel column then, smoothing shows nothing and costs about a third of the drawing time.
constexpr double kAntialiasedPoints = 5000;
/// How much wider than its data a time axis may be zoomed out, as a fraction of the data.
constexpr double kTimeMargin = 0.05;

// Area 0 is the upper plot and 1 the lower. Both must exist already, because axisRect gives null
// for an index the plot does not have.
QCPAxis* bottomAxis(QCustomPlot* plot, int area) { return plot->axisRect(area)->axis(QCPAxis::atBottom); }

/// Hidden charts skip their redraws; this one brings the picture up to date when it is shown.
class ReplotWhenShown : public QObject
{
public:
    using QObject::QObject;

    // Returns false so that the plot still handles the show event itself. The cast holds because
    // the filter is installed on a QCustomPlot and on nothing else.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            static_cast<QCustomPlot*>(watched)->replot();
        }
        return false;
    }
};

}  // namespace

// The handlers connected here capture `this` and last as long as the plot, so the chart must stay
// at its address and must not be gone while the plot can still send signals.
TwoAreaChart::TwoAreaChart(QCustomPlot* plot, UserDialogs& dialogs, const QString& stampFormat,
                           double keysPerSecond, double nominalMsPerKey, double widestKeys)
    : plot_(plot), dialogs_(dialogs), stamps_(nominalMsPerKey)
{
    // Long lines of many points: the fast polyline path keeps the drawing time down.
    plot_->setPlottingHint(QCP::phFastPolylines, true);

    ticker_ = QSharedPointer<KeyStampTicker>::create(stamps_, stampFormat, keysPerSecond);
    QCPAxis* upperTime = bottomAxis(plot_, 0);
    QCPAxis* lowerTime = bottomAxis(plot_, 1);
    for (QCPAxis* time : {upperTime, lowerTime}) {
        time->setTicker(ticker_);
        // Set before the handlers below are connected, so this starting range triggers no
        // rescaling.
        time->setRange(0, 100);
    }
    // Zoomed out beyond all the chart can hold, every replot would label millions of ticks.
    const double widest = widestKeys * (1.0 + kTimeMargin);
    // Setting the narrowed range enters this handler again, and that second pass does the rest,
    // hence the return. With `widestKeys` 1000 the limit is 1050, so a range 2000 wide is cut to
    // 1050.
    QObject::connect(upperTime, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_,
                     [this, upperTime, lowerTime, widest](const QCPRange& range) {
                         if (range.size() > widest) {
                             upperTime->setRange(narrowed(range, widest));
                             return;
                         }
                         // The lower axis answers by setting the same range on the upper one.
                         // QCPAxis ignores a range equal to its current one, which ends the
                         // exchange.
                         lowerTime->setRange(range);
                         plot_->setNotAntialiasedElements(
                             range.size() > kAntialiasedPoints ? QCP::aePlottables : QCP::aeNone);
                         rescaleAutomaticAxes();
                     });
    // Zooming or dragging over the lower area arrives here. Going through the upper axis applies
    // the same width limit and rescaling to it.
    QObject::connect(lowerTime, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_,
                     [upperTime](const QCPRange& range) { upperTime->setRange(range); });

    // The mouse wheel zooms the time axis only; the value axes follow their scale groups.
    plot_->setInteraction(QCP::iRangeZoom, true);
    for (int area = 0; area < 2; ++area) {
        QCPAxisRect* rect = plot_->axisRect(area);
        rect->setRangeZoom(Qt::Horizontal);
        rect->setRangeZoomAxes(bottomAxis(plot_, area), nullptr);
    }

    // The plot is the filter's parent and deletes it.
    plot_->installEventFilter(new ReplotWhenShown(plot_));
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(plot_, &QWidget::customContextMenuRequested, plot_,
                     [this](const QPoint& position) { showContextMenu(position); });
}

// Specs and graphs are appended together, so one index means the same series in both lists; csv()
// relies on this to put values under the right caption. The plot owns the returned graph.
QCPGraph* TwoAreaChart::addSeries(const SeriesSpec& spec)
{
    QCPAxisRect* rect = plot_->axisRect(spec.area == Area::Upper ? 0 : 1);
    auto* graph = plot_->addGraph(rect->axis(QCPAxis::atBottom), valueAxis(spec.area, spec.side));
    graph->setName(spec.name);
    graph->setPen(QPen(spec.colour, spec.width));
    graph->setAdaptiveSampling(true);
    specs_.push_back(spec);
    graphs_.push_back(graph);
    return graph;
}

// Compares names exactly and gives the first match, or null when no series has that name.
QCPGraph* TwoAreaChart::series(const QString& name) const
{
    for (QCPGraph* graph : graphs_) {
        if (graph->name() == name) {
            return graph;
        }
    }
    return nullptr;
}

// Both time axes share the ticker, so one call changes both. The new ticks appear at the next
// replot.
void TwoAreaChart::setKeysPerSecond(double keysPerSecond) { ticker_->setKeysPerSecond(keysPerSecond); }

QCPAxis* TwoAreaChart::timeAxis() const { return bottomAxis(plot_, 0); }

QCPAxis* TwoAreaChart::valueAxis(Area area, Side side) const
{
    return plot_->axisRect(area == Area::Upper ? 0 : 1)
        ->axis(side == Side::Left ? QCPAxis::atLeft : QCPAxis::atRight);
}

// Switching to automatic fits the axis at once; switching it off leaves the range as it stands.
void TwoAreaChart::setAutomatic(QCPAxis* axis, bool automatic)
{
    automatic_[axis] = automatic;
    if (automatic) {
        rescale(axis);
    }
}

// With `widest` 1050 and points from 0 to 1000, a range of 5000 to 9000 has its centre 7000
// clamped to 1000 and becomes 475 to 1525. Without points the centre is held between 0 and
// `widest`.
QCPRange TwoAreaChart::narrowed(const QCPRange& range, double widest) const
{
    // Far from the points a double cannot even hold the width; stay where the points are.
    QCPRange keys(0, widest);
    bool found = false;
    for (int i = 0; i < plot_->graphCount(); ++i) {
        bool inGraph = false;
        const QCPRange graphKeys = plot_->graph(i)->getKeyRange(inGraph);
        if (inGraph) {
            keys =
                found ? QCPRange(std::min(keys.lower, graphKeys.lower), std::max(keys.upper, graphKeys.upper))
                      : graphKeys;
            found = true;
        }
    }
    const double centre = std::clamp(range.center(), keys.lower, keys.upper);
    return {centre - widest / 2, centre + widest / 2};
}

void TwoAreaChart::rescaleAutomaticAxes()
{
    for (const Area area : {Area::Upper, Area::Lower}) {
        for (const Side side : {Side::Left, Side::Right}) {
            QCPAxis* axis = valueAxis(area, side);
            if (isAutomatic(axis)) {
                rescale(axis);
            }
        }
    }
}

// Fits one value axis to the series drawn on it, looking just at points within the current time
// range. Hidden series and those without points there have no say.
void TwoAreaChart::rescale(QCPAxis* axis)
{
    const QCPRange keys = timeAxis()->range();
    bool found = false;
    QCPRange total;
    for (QCPGraph* graph : graphs_) {
        if (graph->valueAxis() != axis || !graph->visible()) {
            continue;
        }
        bool inGraph = false;
        const QCPRange range = graph->getValueRange(inGraph, QCP::sdBoth, keys);
        if (!inGraph) {
            continue;
        }
        // The first range is taken as it is: merging it with the default of 0 to 0 would pull zero
        // into the axis.
        total =
            found ? QCPRange(std::min(total.lower, range.lower), std::max(total.upper, range.upper)) : range;
        found = true;
    }
    // With nothing in view the axis keeps its last range.
    if (!found) {
        return;
    }
    // A little room above and below, so that a line is not drawn on the frame.
    const double span = total.size();
    // Data from 20 to 30 gets a margin of 0.5 and is shown from 19.5 to 30.5. A flat line has no
    // span, so its level decides: at 100 the margin is 5, at 0 it is the minimum of 1, which keeps
    // the range from having no height.
    const double margin = span > 0 ? span * 0.05 : std::max(1.0, std::abs(total.center()) * 0.05);
    axis->setRange(total.lower - margin, total.upper + margin);
}

// The null value axis keeps the vertical direction fixed. Dragging in either area moves both,
// since their time axes are coupled.
void TwoAreaChart::enableDragPan()
{
    plot_->setInteraction(QCP::iRangeDrag, true);
    for (int area = 0; area < 2; ++area) {
        QCPAxisRect* rect = plot_->axisRect(area);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeDragAxes(bottomAxis(plot_, area), nullptr);
    }
}

// With srmCustom the plot merely reports the finished rectangle, and the handler here does the
// zooming. `onClick` must hold a callable function, because it is called without a test for an
// empty one.
void TwoAreaChart::enableSelectionZoom(std::function<void(double key)> onClick)
{
    plot_->setSelectionRectMode(QCP::srmCustom);
    QObject::connect(plot_->selectionRect(), &QCPSelectionRect::accepted, plot_,
                     [this](const QRect& rect, QMouseEvent* event) {
                         if (event->button() != Qt::LeftButton) {
                             return;
                         }
                         // A drag from right to left gives a rectangle of negative width.
                         // Normalizing swaps its edges, so the left one is the lower key.
                         const QRect zoom = rect.normalized();
                         if (zoom.width() <= kClickDistance) {
                             return;
                         }
                         timeAxis()->setRange(timeAxis()->pixelToCoord(zoom.left()),
                                              timeAxis()->pixelToCoord(zoom.right()));
                         plot_->replot();
                     });
    // Shared by the press and release handlers, which keep it alive after this method has
    // returned.
    auto pressedAt = std::make_shared<QPoint>();
    QObject::connect(plot_, &QCustomPlot::mousePress, plot_,
                     [pressedAt](QMouseEvent* event) { *pressedAt = event->pos(); });
    // The Manhattan distance adds both directions: 2 pixels across and 1 down make 3 and still
    // count as a click, 2 and 2 make 4 and do not. The key handed on is not rounded and can lie
    // between two points.
    QObject::connect(plot_, &QCustomPlot::mouseRelease, plot_,
                     [this, pressedAt, onClick = std::move(onClick)](QMouseEvent* event) {
                         if (event->button() != Qt::LeftButton ||
                             (event->pos() - *pressedAt).manhattanLength() > kClickDistance ||
                             plot_->axisRectAt(event->pos()) == nullptr) {
                             return;
                         }
                         onClick(timeAxis()->pixelToCoord(event->pos().x()));
                     });
}

// Writes one row per stamp, even where no series has a value. The iterators just move forward, so
// the export passes over each series once instead of searching it for every row.
QByteArray TwoAreaChart::csv() const
{
    QString text = QStringLiteral("Time");
    for (const SeriesSpec& spec : specs_) {
        text += QLatin1Char(';') + spec.caption;
    }
    text += QStringLiteral("\r\n");

    // Every series holds the same keys; walk them side by side from the oldest stamp on.
    std::vector<QCPGraphDataContainer::const_iterator> at;
    for (QCPGraph* graph : graphs_) {
        at.push_back(graph->data()->constBegin());
    }
    for (std::int64_t i = 0; i < stamps_.size(); ++i) {
        const double key = stamps_.firstKey() + static_cast<double>(i);
        // The result is unwrapped directly, so the stamps must cover each key from firstKey() on
        // without a hole. The time is written in local time.
        text += QDateTime::fromMSecsSinceEpoch(*stamps_.stampAt(key))
                    .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        for (std::size_t s = 0; s < graphs_.size(); ++s) {
            const auto end = graphs_[s]->data()->constEnd();
            while (at[s] != end && at[s]->key < key) {
                ++at[s];
            }
            text += QLatin1Char(';');
            // The keys must be exactly equal. The separator is already written, so a missing point
            // or a NaN leaves an empty field and later columns stay in place: with the second of
            // four values missing, the row reads stamp;a;;c;d.
            if (at[s] != end && at[s]->key == key && !std::isnan(at[s]->value)) {
                text += numfmt::formatGeneralFloat(static_cast<float>(at[s]->value));
            }
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

bool TwoAreaChart::saveCsv(const QString& path, QString* error) const
{
    return writeWholeFile(path, csv(), error);
}

bool TwoAreaChart::saveImage(const QString& path, QString* error) const
{
    // The ending alone decides the format, in upper or lower case: "chart.PDF" is written as PDF
    // too.
    const bool pdf = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    const bool saved = pdf ? plot_->savePdf(path) : plot_->savePng(path);
    if (!saved && error != nullptr) {
        *error = QStringLiteral("The chart could not be saved to %1.").arg(path);
    }
    return saved;
}

void TwoAreaChart::showContextMenu(const QPoint& position)
{
    // The right button may have started a selection; the menu takes its release.
    if (plot_->selectionRect() != nullptr && plot_->selectionRect()->isActive()) {
        plot_->selectionRect()->cancel();
    }
    QMenu menu(plot_);
    menu.addAction(QStringLiteral("Save Image..."), plot_, [this] { saveImageAs(); });
    menu.addAction(QStringLiteral("Save Data as CSV..."), plot_, [this] { saveCsvAs(); });
    menu.addSeparator();
    // The replot follows the callback, so `onResetZoom` needs to set ranges only; without a
    // callback the chart is just redrawn.
    menu.addAction(QStringLiteral("Reset Zoom"), plot_, [this] {
        if (onResetZoom) {
            onResetZoom();
        }
        plot_->replot();
    });
    // exec returns after the menu has closed, so the menu can live on the stack.
    menu.exec(plot_->mapToGlobal(position));
}

// Without a chosen path nothing happens and no message appears; a failed save shows the text that
// saveImage() put into `error`.
void TwoAreaChart::saveImageAs()
{
    const std::optional<QString> path = dialogs_.chooseFile(QStringLiteral("saveFileDialog_ChartImage"));
    if (!path) {
        return;
    }
    QString error;
    if (!saveImage(*path, &error)) {
        dialogs_.showMessage(QStringLiteral("Error"), error, MessageIcon::Error);
    }
}

// Follows the same course as saveImageAs(), but also hands the plot's object name to the dialog.
void TwoAreaChart::saveCsvAs()
{
    const std::optional<QString> path =
        dialogs_.chooseFile(QStringLiteral("saveFileDialog_CSV"), {}, plot_->objectName());
    if (!path) {
        return;
    }
    QString error;
    if (!saveCsv(*path, &error)) {
        dialogs_.showMessage(QStringLiteral("Error"), error, MessageIcon::Error);
    }
}

}  // namespace soltara::charts
