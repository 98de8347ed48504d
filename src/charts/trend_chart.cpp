/*
 * Records four displayed values over time and shows them in a scrolling window. A pass of
 * GraphFunctions_Run() reads the values from the parameter set, appends them under the next key,
 * trims the history, scrolls and replots. Keys count points, not time, so window widths are
 * numbers of points, and typed minutes are converted by kPointsPerMinute. The stamps and the four
 * series have to gain and lose the same keys together, or the time axis no longer matches the
 * lines.
 */
#include "charts/trend_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <qcustomplot.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/clock.h"
#include "common/controls.h"
#include "common/number_format.h"
#include "link/device_link.h"
#include "presentation/parameter_set.h"

namespace soltara::charts {
namespace {

// Stands for a missing value; QCustomPlot interrupts the line there.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kBlue(Qt::blue);
const QColor kOrange(255, 128, 0);

}  // namespace

// The scale groups ask chart1 for their axes while they are built, so chart1 has to be declared
// before them.
TrendChart::TrendChart(const Controls& controls, UserDialogs& dialogs, Clock& wallClock,
                       const link::DeviceLink& deviceLink, const presentation::ParameterSet& parameterSet)
    : clock(wallClock),
      link(deviceLink),
      set(parameterSet),
      chart1(controls.get<QCustomPlot>("chart1"), dialogs, QStringLiteral("hh:mm"), 2.0, 500.0, kMaxPoints),
      textBox_Chart_Temp_NrOfPoints(controls.get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")),
      checkBox_Chart_Temp_AutoScroll(controls.get<QCheckBox>("checkBox_Chart_Temp_AutoScroll")),
      checkBox_Chart_ObjTemp1(controls.get<QCheckBox>("checkBox_Chart_ObjTemp1")),
      checkBox_Chart_Current1(controls.get<QCheckBox>("checkBox_Chart_Current1")),
      checkBox_Chart_CtrVar1(controls.get<QCheckBox>("checkBox_Chart_CtrVar1")),
      temperatureScale(controls, chart1, Area::Upper, Side::Left, "checkBox_Chart_Temp_Left_AutoScale",
                       "textBox_Chart_Temp_Left_Min", "textBox_Chart_Temp_Left_Max"),
      currentScale(controls, chart1, Area::Lower, Side::Left, "checkBox_Chart_Aux_Left_AutoScale",
                   "textBox_Chart_Aux_Left_Min", "textBox_Chart_Aux_Left_Max"),
      controlVariableScale(controls, chart1, Area::Lower, Side::Right, "checkBox_Chart_Aux_Right_AutoScale",
                           "textBox_Chart_Aux_Right_Min", "textBox_Chart_Aux_Right_Max")
{
    const SeriesSpec specs[] = {
        {QStringLiteral("Series1"), QStringLiteral("Object Temperature [°C]"), Area::Upper, Side::Left, kBlue,
         2},
        {QStringLiteral("Series7"), QStringLiteral("Nominal Temperature [°C]"), Area::Upper, Side::Left,
         kBlue, 1},
        {QStringLiteral("Series3"), QStringLiteral("Current [A]"), Area::Lower, Side::Left, kBlue, 1},
        {QStringLiteral("Series5"), QStringLiteral("Control Variable [%]"), Area::Lower, Side::Right, kOrange,
         1},
    };
    // Same order as the specs, because one loop index picks both a series and its entry. Later
    // code also counts on 0 and 1 being the temperatures and on 3 being the control variable.
    const char* labels[] = {"label_PAR_OBJ1_TEMPERATURE", "label_PAR_TEMP1_NOM_RAMP_NOM",
                            "label_PAR_TEC1_Act_I", "label_PAR_TEMP1_CTRL_VAR"};
    for (std::size_t i = 0; i < series.size(); ++i) {
        series[i] = chart1.addSeries(specs[i]);
        const auto index = set.indexOf(QLatin1String(labels[i]));
        // The positions are looked up once and then reused in each pass, so the entries must keep
        // their places in the set. A name that is not found stops the construction here.
        if (!index) {
            throw std::logic_error(std::string("trend chart: no parameter entry ") + labels[i]);
        }
        drawnEntries[i] = *index;
    }
    chart1.enableDragPan();
    // A reset returns to the width last set by Chart_Temp_Set(), not to the one that zooming left
    // behind.
    chart1.onResetZoom = [this] {
        showWindow(windowWidth_);
        chart1.rescaleAutomaticAxes();
    };

    // The check box is only the context of the connection, which ends when it or the button is
    // destroyed.
    QObject::connect(controls.get<QPushButton>("button_Chart_Temp_Set"), &QPushButton::clicked,
                     checkBox_Chart_ObjTemp1, [this] { Chart_Temp_Set(); });
    const auto onToggle = [](QCheckBox* box, auto handler) {
        QObject::connect(box, &QCheckBox::toggled, box, handler);
    };
    onToggle(checkBox_Chart_ObjTemp1, [this] { checkBox_Chart_ObjTemp1_CheckedChanged(); });
    onToggle(checkBox_Chart_Current1, [this] { checkBox_Chart_Current1_CheckedChanged(); });
    onToggle(checkBox_Chart_CtrVar1, [this] { checkBox_Chart_CtrVar1_CheckedChanged(); });

    // Each scale group's rule runs on its check box and on every keystroke in its Min and Max.
    const auto onGroupChange = [&controls](const char* checkBox, const char* min, const char* max,
                                           auto handler) {
        auto* box = controls.get<QCheckBox>(checkBox);
        QObject::connect(box, &QCheckBox::toggled, box, handler);
        for (const char* text : {min, max}) {
            auto* edit = controls.get<QLineEdit>(text);
            QObject::connect(edit, &QLineEdit::textChanged, edit, handler);
        }
    };
    onGroupChange("checkBox_Chart_Temp_Left_AutoScale", "textBox_Chart_Temp_Left_Min",
                  "textBox_Chart_Temp_Left_Max",
                  [this] { checkBox_Chart_Temp_Left_AutoScale_CheckedChanged(); });
    onGroupChange("checkBox_Chart_Aux_Left_AutoScale", "textBox_Chart_Aux_Left_Min",
                  "textBox_Chart_Aux_Left_Max",
                  [this] { checkBox_Chart_Aux_Left_AutoScale_CheckedChanged(); });
    onGroupChange("checkBox_Chart_Aux_Right_AutoScale", "textBox_Chart_Aux_Right_Min",
                  "textBox_Chart_Aux_Right_Max",
                  [this] { checkBox_Chart_Aux_Right_AutoScale_CheckedChanged(); });
}

void TrendChart::GraphFunctions_Run()
{
    const QDateTime now = clock.wallTime();
    // Without a connection a point of four NaN values is still appended: the lines show a gap,
    // while the keys go on counting passes.
    std::array<double, 4> values = {kNaN, kNaN, kNaN, kNaN};
    if (link.gbServiceComOK()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = entryValue(drawnEntries[i]);
        }
        // The temperatures only: current and control variable are drawn as read.
        values[0] = LimitTempRange(static_cast<float>(values[0]));
        values[1] = LimitTempRange(static_cast<float>(values[1]));
    }
    appendPoints(now, values);

    // Runs once, in the first pass that finds the chart visible. Clearing a checked box emits
    // toggled, which hides the control variable's line; CntStartDisable then keeps later passes
    // from undoing the user's choice.
    if (CntStartDisable == 0 && chart1.plot()->isVisible()) {
        CntStartDisable = 1;
        for (QCheckBox* box : {checkBox_Chart_ObjTemp1, checkBox_Chart_Current1, checkBox_Chart_CtrVar1}) {
            box->setEnabled(true);
        }
        checkBox_Chart_CtrVar1->setChecked(false);
    }

    // Trimming comes before scrolling, so the size test in scrollToNewest() and the rescaling see
    // only the points that remain.
    trim();
    // A moved window rescales the automatic axes on its own; otherwise the new point may need it.
    if (!autoScroll()) {
        chart1.rescaleAutomaticAxes();
    }
    replot();
}

// The stamp goes in first because append() supplies the key. All series get a point under it, even
// a NaN, which lets trim() and scrollToNewest() measure series 0 on behalf of the others.
void TrendChart::appendPoints(const QDateTime& time, const std::array<double, 4>& values)
{
    const double key = chart1.stamps().append(time.toMSecsSinceEpoch());
    for (std::size_t i = 0; i < series.size(); ++i) {
        series[i]->addData(key, values[i]);
    }
}

// Limits a value to -273 to 1000, so 1200 becomes 1000. NaN fails both comparisons and comes back
// unchanged, so a missing temperature remains a gap.
float TrendChart::LimitTempRange(float value)
{
    if (value > 1000.0F) {
        return 1000.0F;
    }
    if (value < -273.0F) {
        return -273.0F;
    }
    return value;
}

void TrendChart::Chart_Temp_Set()
{
    const auto typed = numfmt::parseRegional(textBox_Chart_Temp_NrOfPoints->text());
    // A window must have a width: zero or negative minutes count as not a number. It is never wider
    // than the seven hours the chart keeps.
    const double minutes = std::min(typed && *typed > 0 ? *typed : kDefaultMinutes,
                                    static_cast<double>(kMaxPoints) / kPointsPerMinute);
    // Kept in keys, not minutes, so that a zoom reset can use it again without reading the text
    // field.
    windowWidth_ = minutes * kPointsPerMinute;
    showWindow(windowWidth_);
    replot();
}

double TrendChart::entryValue(std::size_t index) const
{
    const QString& full = set.at(index).fullValue;
    // A null text counts as 0 and is drawn, whereas text that cannot be parsed gives NaN and a
    // gap.
    if (full.isNull()) {
        return 0;  // not read yet
    }
    const auto value = numfmt::parseRegional(full);
    return value ? *value : kNaN;
}

// Nothing is removed until the history exceeds kMaxPoints; then it is cut back to the newest
// kTrimmedPoints in one go, so trimming is not needed again at the very next point.
void TrendChart::trim()
{
    const auto& data = series[0]->data();
    if (data->size() <= kMaxPoints) {
        return;
    }
    // Counting back from the end finds the oldest point to keep: 3 back from keys 0 to 9 is key 7,
    // which leaves 7, 8 and 9. The key is copied out because the removal below invalidates
    // iterators.
    const double oldestKept = (data->constEnd() - kTrimmedPoints)->key;
    for (QCPGraph* graph : series) {
        graph->data()->removeBefore(oldestKept);
    }
    // The remaining points keep their keys, so the visible range needs no shift.
    chart1.stamps().dropBefore(oldestKept);
}

// Uses the width now on screen rather than windowWidth_, so a zoomed window keeps its size while
// it scrolls.
bool TrendChart::autoScroll() { return scrollToNewest(chart1.timeAxis()->range().size()); }

// Returns false and leaves the axis alone when auto scroll is off or there are fewer points than
// the window is wide; the callers then choose what to do.
bool TrendChart::scrollToNewest(double width)
{
    if (!checkBox_Chart_Temp_AutoScroll->isChecked() || series[0]->data()->size() < width) {
        return false;
    }
    // The window ends one key past the newest point: with newest key 999 and a width of 600 it
    // runs from 400 to 1000.
    const double end = chart1.stamps().newestKey() + 1;
    chart1.timeAxis()->setRange(end - width, end);
    return true;
}

// Applies the width in all cases; only the position depends on auto scroll and on the number of
// points.
void TrendChart::showWindow(double width)
{
    if (scrollToNewest(width)) {
        return;
    }
    // Fewer points than the window holds: with auto scroll they fill it from the oldest on.
    const KeyStamps& stamps = chart1.stamps();
    // Without auto scroll or without points the left edge stays: for a width of 600, a range of
    // 100 to 400 becomes 100 to 700.
    const double start = checkBox_Chart_Temp_AutoScroll->isChecked() && !stamps.isEmpty()
                             ? stamps.firstKey()
                             : chart1.timeAxis()->range().lower;
    chart1.timeAxis()->setRange(start, start + width);
}

void TrendChart::replot()
{
    // A hidden chart is drawn when it is shown again.
    if (chart1.plot()->isVisible()) {
        // Queued replots are merged, so several requests before the event loop runs again cost one
        // drawing.
        chart1.plot()->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TrendChart::checkBox_Chart_ObjTemp1_CheckedChanged()
{
    const bool shown = checkBox_Chart_ObjTemp1->isChecked();
    // One box governs two lines, the object temperature and its nominal value.
    series[0]->setVisible(shown);
    series[1]->setVisible(shown);
    chart1.rescaleAutomaticAxes();
    replot();
}

// A hidden series still receives its points, so the line has no hole when it is shown again.
void TrendChart::checkBox_Chart_Current1_CheckedChanged()
{
    series[2]->setVisible(checkBox_Chart_Current1->isChecked());
    chart1.rescaleAutomaticAxes();
    replot();
}

// Also runs through the toggled signal when GraphFunctions_Run() clears this box in the first
// visible pass.
void TrendChart::checkBox_Chart_CtrVar1_CheckedChanged()
{
    series[3]->setVisible(checkBox_Chart_CtrVar1->isChecked());
    chart1.rescaleAutomaticAxes();
    replot();
}

}  // namespace soltara::charts
