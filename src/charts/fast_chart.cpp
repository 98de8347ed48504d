/*
 * Draws a snapshot of recorder points on request. requestData() sets a flag; FastGraph_Run() takes
 * it, has the cache fill `points` with pointers and passes the count to draw(), which rebuilds the
 * stamps and all three series from scratch. A point's key is its position in the snapshot, and the
 * stamps turn keys back into times. The check boxes and scale fields act on the drawn snapshot and
 * load no new data.
 */
#include "charts/fast_chart.h"

#include <algorithm>
#include <limits>

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "common/controls.h"
#include "common/number_format.h"
#include "common/request_flag.h"
#include "feature/user_dialogs.h"
#include "monitor/recorder_cache.h"

namespace soltara::charts {
namespace {

/// The recorder channel (cache instance 1 to 3) behind each series.
constexpr std::array<int, 3> kInstances = {1, 2, 3};

}  // namespace

// Members are built in the order of their declaration: chart2 comes before the cursor and the
// scale groups, which use its plot and axes while they are constructed. `points` gets the size of
// the largest request, so a request within that limit needs no more room.
FastChart::FastChart(const Controls& controls, UserDialogs& userDialogs,
                     const monitor::RecorderCache& recorderCache)
    : dialogs(userDialogs),
      cache(recorderCache),
      chart2(controls.get<QCustomPlot>("chart2"), userDialogs, QStringLiteral("mm:ss.zzz"), 0, 11.0,
             monitor::RecorderCache::kMaxRequest),
      cursor_(chart2),
      comboBox_FastChartNrOfPoints(controls.get<QComboBox>("comboBox_FastChartNrOfPoints")),
      checkBox_FastChart_ObjTemp1(controls.get<QCheckBox>("checkBox_FastChart_ObjTemp1")),
      checkBox_FastChart_Current1(controls.get<QCheckBox>("checkBox_FastChart_Current1")),
      checkBox_FastChart_CtrlV1(controls.get<QCheckBox>("checkBox_FastChart_CtrlV1")),
      temperatureScale(controls, chart2, Area::Upper, Side::Left, "checkBox_FastChart_ObjT_AutoScale",
                       "textBox_FastChart_ObjT_Min", "textBox_FastChart_ObjT_Max"),
      currentScale(controls, chart2, Area::Lower, Side::Left, "checkBox_FastChart_Current_AutoScale",
                   "textBox_FastChart_Current_Min", "textBox_FastChart_Current_Max"),
      controlVariableScale(controls, chart2, Area::Lower, Side::Right, "checkBox_FastChart_CtrlV_AutoScale",
                           "textBox_FastChart_CtrlV_Min", "textBox_FastChart_CtrlV_Max"),
      points(monitor::RecorderCache::kMaxRequest)
{
    const QColor blue(Qt::blue);
    const QColor orange(255, 128, 0);
    const SeriesSpec specs[] = {
        {QStringLiteral("Series1"), QStringLiteral("Object Temperature [°C]"), Area::Upper, Side::Left, blue,
         2},
        {QStringLiteral("Series3"), QStringLiteral("Current [A]"), Area::Lower, Side::Left, blue, 1},
        {QStringLiteral("Series5"), QStringLiteral("Control Variable [%]"), Area::Lower, Side::Right, orange,
         1},
    };
    // The order of the specs fixes what an index into `series` means: 0 is the temperature, 1 the
    // current, 2 the control variable. showSeries() and kInstances depend on it.
    for (std::size_t i = 0; i < series.size(); ++i) {
        series[i] = chart2.addSeries(specs[i]);
    }
    // These callbacks and the handlers below capture `this`, so the object has to stay at its
    // address for as long as the chart and the controls can call it.
    chart2.enableSelectionZoom([this](double key) { cursor_.placeAt(key); });
    chart2.onResetZoom = [this] { showAll(); };

    // A check box is connected by its toggled signal; a name that is not a check box is taken as a
    // line edit and connected by its text changes. The handlers take no arguments, and Qt drops
    // those of the signals.
    const auto on = [&controls](const char* name, auto handler) {
        if (auto* box = qobject_cast<QCheckBox*>(controls.find(QLatin1String(name)))) {
            QObject::connect(box, &QCheckBox::toggled, box, handler);
        } else {
            auto* edit = controls.get<QLineEdit>(name);
            QObject::connect(edit, &QLineEdit::textChanged, edit, handler);
        }
    };
    on("checkBox_FastChart_ObjTemp1", [this] { checkBox_FastChart_ObjTemp1_CheckedChanged(); });
    on("checkBox_FastChart_Current1", [this] { checkBox_FastChart_Current1_CheckedChanged(); });
    on("checkBox_FastChart_CtrlV1", [this] { checkBox_FastChart_CtrlV1_CheckedChanged(); });
    on("checkBox_FastChart_ObjT_AutoScale", [this] { checkBox_FastChart_ObjT_AutoScale_CheckedChanged(); });
    on("textBox_FastChart_ObjT_Max", [this] { textBox_FastChart_ObjT_Max_TextChanged(); });
    on("textBox_FastChart_ObjT_Min", [this] { textBox_FastChart_ObjT_Min_TextChanged(); });
    on("checkBox_FastChart_Current_AutoScale",
       [this] { checkBox_FastChart_Current_AutoScale_CheckedChanged(); });
    on("textBox_FastChart_Current_Max", [this] { textBox_FastChart_Current_Max_TextChanged(); });
    on("textBox_FastChart_Current_Min", [this] { textBox_FastChart_Current_Min_TextChanged(); });
    on("checkBox_FastChart_CtrlV_AutoScale", [this] { checkBox_FastChart_CtrlV_AutoScale_CheckedChanged(); });
    on("textBox_FastChart_CtrlV_Max", [this] { textBox_FastChart_CtrlV_Max_TextChanged(); });
    on("textBox_FastChart_CtrlV_Min", [this] { textBox_FastChart_CtrlV_Min_TextChanged(); });

    // The series of the unchecked boxes start hidden.
    checkBox_FastChart_ObjTemp1_CheckedChanged();
    checkBox_FastChart_Current1_CheckedChanged();
    checkBox_FastChart_CtrlV1_CheckedChanged();
}

void FastChart::FastGraph_Run()
{
    // An exception ends here with a debug message instead of passing into the service cycle.
    try {
        if (!takeRequest(dataRequested_)) {
            return;
        }
        const auto selected = numfmt::parseRegionalInt32(comboBox_FastChartNrOfPoints->currentText());
        // Text that is no number, zero and negative numbers all give 100 points; a number above
        // the cache's limit is cut to that limit.
        const int wanted = std::clamp(selected && *selected > 0 ? *selected : kDefaultPoints, 1,
                                      monitor::RecorderCache::kMaxRequest);
        const int count = cache.DSO_GetNewestData(points, wanted);
        // With no points to show, the previous snapshot stays on screen.
        if (count == 0) {
            return;
        }
        draw(count);
    } catch (...) {
        dialogs.DebugMsg(QStringLiteral("Exception in Fast Chart"));
    }
}

// Needs a count of at least 1 and that many valid pointers at the front of `points`, oldest first:
// keys are handed out in this order, and the search in KeyStamps::keyAt() needs stamps that do not
// decrease.
void FastChart::draw(int count)
{
    KeyStamps& stamps = chart2.stamps();
    // Clearing restarts the keys at 0, so the stamps and all series must be replaced together; old
    // graph data would otherwise share keys with the new points.
    stamps.clear();
    std::array<QVector<QCPGraphData>, 3> data;
    for (auto& one : data) {
        one.reserve(count);
    }
    for (int i = 0; i < count; ++i) {
        const monitor::sDSO_CachePoint& point = *points[static_cast<std::size_t>(i)];
        // One key serves all three series, which lets the cursor read their values at the same
        // point.
        const double key = stamps.append(point.dateTime);
        for (std::size_t s = 0; s < data.size(); ++s) {
            // A value the device could not deliver is a gap in the line.
            const auto channel = static_cast<std::size_t>(kInstances[s] - 1);
            // QCustomPlot breaks a line at NaN, whereas leaving the point out would join its
            // neighbours.
            data[s].append(QCPGraphData(key, point.dataIsSet[channel]
                                                 ? static_cast<double>(point.data[channel])
                                                 : std::numeric_limits<double>::quiet_NaN()));
        }
    }
    for (std::size_t s = 0; s < data.size(); ++s) {
        // The flag says that the data is already sorted by key, which holds because append()
        // counts upwards.
        series[s]->data()->set(data[s], true);
    }
    // The ticks fall on whole steps of the clock at the points' own rate.
    const double spanMs = static_cast<double>(*stamps.stampAt(stamps.newestKey()) - *stamps.stampAt(0));
    // The points enclose one interval fewer than their count: 101 points over 1000 ms give 100
    // keys per second. A single point or equal stamps span 0 ms; the rate is then 0 rather than a
    // division by zero, and KeyStampTicker falls back to ordinary ticks at that rate.
    chart2.setKeysPerSecond(spanMs > 0 ? static_cast<double>(count - 1) * 1000.0 / spanMs : 0);
    // The cursor's texts still describe the points just replaced.
    cursor_.hide();
    showAll();
    chart2.plot()->replot(QCustomPlot::rpQueuedReplot);
}

// Serves both a new snapshot and the chart's zoom reset. Half a key of margin keeps the outer
// points off the frame: keys 0 to 99 give the range -0.5 to 99.5.
void FastChart::showAll()
{
    const KeyStamps& stamps = chart2.stamps();
    if (stamps.isEmpty()) {
        return;
    }
    // A single point still gets a time axis of some width.
    chart2.timeAxis()->setRange(stamps.firstKey() - 0.5,
                                std::max(stamps.newestKey(), stamps.firstKey() + 1) + 0.5);
    chart2.rescaleAutomaticAxes();
}

// Hiding keeps the series' data, so checking the box again brings the same snapshot back without
// loading. The automatic axes are rescaled because the set of visible lines has changed.
void FastChart::showSeries(std::size_t index, const QCheckBox* box)
{
    series[index]->setVisible(box->isChecked());
    chart2.rescaleAutomaticAxes();
    chart2.plot()->replot(QCustomPlot::rpQueuedReplot);
}

void FastChart::checkBox_FastChart_ObjTemp1_CheckedChanged() { showSeries(0, checkBox_FastChart_ObjTemp1); }

void FastChart::checkBox_FastChart_Current1_CheckedChanged() { showSeries(1, checkBox_FastChart_Current1); }

void FastChart::checkBox_FastChart_CtrlV1_CheckedChanged() { showSeries(2, checkBox_FastChart_CtrlV1); }

}  // namespace soltara::charts
