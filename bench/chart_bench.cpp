// The charts with full data: one trend tick (four points appended and the chart redrawn) with
// 4 x 50,400 points, drawing 10,000 points per series on the fast chart, and the memory of a full
// trend history. Each figure is printed beside its target:
//   trend tick <= 5 ms, fast chart drawing <= 30 ms, full trend history <= 60 MB above the window.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <qcustomplot.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/access_levels.h"
#include "app/device_services.h"
#include "app/form1.h"
#include "app/service_cycle.h"
#include "link/usb_link.h"

#include "charts/chart_module.h"
#include "monitor/recorder_module.h"
#include "resident_memory.h"
#include "support/link_test_access.h"

using soltara::link::testing::LinkTestAccess;

using namespace soltara;
using Steady = std::chrono::steady_clock;

namespace {

double ms(Steady::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Takes its list by value, so sorting leaves the caller's samples in the order they were taken.
// The list must not be empty. For an even count the result is the upper of the two middle values:
// 100 ticks give index 50, the 51st smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// A slowly drifting, noisy signal, so that the drawing has real lines to draw.
double signal(int i, double offset) { return offset + 5 * std::sin(i / 300.0) + 0.2 * std::sin(i * 1.7); }

// Changing the page only makes it current; the event pass afterwards lets the pending layout and
// paint work run here, so that it does not fall into the first timed figure.
void showPage(Form1& form, const char* page)
{
    form.controls().get<QTabWidget>("tabControl1")->setCurrentWidget(form.controls().get<QWidget>(page));
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Declared before the form and so destroyed after it: the folder with the settings file
    // outlives the window that uses it.
    QTemporaryDir dir;
    Form1Settings settings;
    settings.settingsFile = dir.filePath(QStringLiteral("soltara-service.conf"));
    settings.serialPorts = std::make_unique<link::FixedPortList>(QStringList{});
    Form1 form(std::move(settings));
    form.Form1_Load(
        {QStringLiteral("soltara-service"), QStringLiteral("/Unattended"), QStringLiteral("/NoUSBDelay")});
    // The service passes and the chart's own timer are stopped, so a tick runs only when the code
    // below calls it. A timer firing inside processEvents would otherwise add work to a timed
    // tick.
    form.serviceCycle().setPassesRunning(false);
    form.serviceCycle().timer_ChartRun.stop();
    form.accessLevels().applyLevel(AccessLevel::Full);
    form.show();
    showPage(form, "tabPage_Chart");
    auto& trend = form.deviceServices().module<charts::ChartModule>().trend();
    // One run on the empty chart before the memory is read, so whatever the first run sets up
    // counts towards the empty window and not towards the growth.
    trend.GraphFunctions_Run();
    QCoreApplication::processEvents();
    const double emptyWindow = bench::residentMb();

    // The trend up to 200 points short of its bound, then 200 timed ticks with the link up.
    const QDateTime start = QDateTime::currentDateTime();
    // Each timed tick adds one point per series. Stopping 201 short of the bound leaves room for
    // all 200 of them, which keeps trimming out of both medians.
    const int filled = charts::TrendChart::kMaxPoints - 201;
    for (int i = 0; i < filled; ++i) {
        // Points lie 500 ms apart, so 50,400 of them cover 25,200 s, the seven hours shown in the
        // second measurement.
        trend.appendPoints(start.addMSecs(500LL * i), {signal(i, 25), 25, signal(i, 1) / 5, signal(i, 10)});
    }
    // No device is attached here, so the link's state is set directly through the test access.
    LinkTestAccess::enterFlags(form.deviceLink(), true, false);
    QLabel* temperature = form.controls().get<QLabel>("label_PAR_OBJ1_TEMPERATURE");
    // The label gets its new value before the clock starts. The timed part is the chart run plus
    // the event pass, because a repaint that is only queued by the run would otherwise go
    // unmeasured.
    const auto tick = [&](int i) {
        temperature->setProperty("tag", QString::number(signal(i, 25)));
        const auto begin = Steady::now();
        trend.GraphFunctions_Run();
        QCoreApplication::processEvents();
        return ms(Steady::now() - begin);
    };
    // `from` continues the signal where the points before it ended: the first set starts at
    // `filled`, the second at `filled` + 100, so the curve has no jump.
    const auto measureTicks = [&](int count, int from) {
        std::vector<double> times;
        for (int i = 0; i < count; ++i) {
            times.push_back(tick(from + i));
        }
        return times;
    };
    const std::vector<double> tenMinutes = measureTicks(100, filled);
    // The whole seven hours on screen: the adaptive sampling has to thin 50,400 points per series.
    form.controls().get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")->setText(QStringLiteral("420"));
    // The text alone changes nothing in the measurement until this call applies it: 420 minutes x
    // 60 s x 2 points per second = 50,400 points.
    trend.Chart_Temp_Set();
    const std::vector<double> sevenHours = measureTicks(100, filled + 100);
    const int points = trend.chart().series(QStringLiteral("Series1"))->dataCount();
    // Timed on its own and only printed, so its cost enters neither median nor the exit code.
    const double trimming = tick(filled + 200);
    const double fullHistory = bench::residentMb();

    std::printf(
        "trend tick with 4 x %d points, 10 min shown: median %6.2f ms  worst %6.2f ms   (target: <= 5 ms)\n",
        points, median(tenMinutes), *std::max_element(tenMinutes.begin(), tenMinutes.end()));
    std::printf(
        "trend tick with 4 x %d points, 7 h shown:    median %6.2f ms  worst %6.2f ms   (target: <= 5 ms)\n",
        points, median(sevenHours), *std::max_element(sevenHours.begin(), sevenHours.end()));
    std::printf("trend tick that trims to 4 x %d points:      %6.2f ms\n",
                trend.chart().series(QStringLiteral("Series1"))->dataCount(), trimming);
    std::printf(
        "memory: empty window %6.1f MB, full trend history %6.1f MB, growth %6.1f MB   (target: <= 60 MB)\n",
        emptyWindow, fullHistory, fullHistory - emptyWindow);

    // The fast chart: 10,000 points per series from the recorder cache, all three series shown.
    auto& cache = form.deviceServices().module<monitor::RecorderModule>().cache();
    // Sample i is written to all six channels before i + 1. The index fits the 16-bit parameter,
    // as 10,000 is below 65,536, and the offsets of 10 to 60 keep the channels' curves apart.
    for (int i = 0; i < monitor::RecorderCache::kMaxRequest; ++i) {
        for (int channel = 1; channel <= 6; ++channel) {
            cache.DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(i),
                                          static_cast<float>(signal(i, 10.0 * channel)));
        }
    }
    cache.DSO_FillFirstDateTime({start.toMSecsSinceEpoch(), 0}, 1.0 / 90);
    cache.DSO_FindNewestFullySetPos();
    showPage(form, "tabPage_FastChart");
    form.controls().get<QCheckBox>("checkBox_FastChart_CtrlV1")->setChecked(true);
    // On a combo box that is not editable, setCurrentText has no effect unless an entry matches.
    // The comparison of `drawn` in the result below would reveal a count that was not taken over.
    form.controls().get<QComboBox>("comboBox_FastChartNrOfPoints")->setCurrentText(QStringLiteral("10000"));
    auto& fast = form.deviceServices().module<charts::ChartModule>().fast();
    auto* load = form.controls().get<QPushButton>("button_FastChartLoadData");
    std::vector<double> draws;
    for (int i = 0; i < 20; ++i) {
        // The click stays outside the timed part, so the figure covers the chart run and its
        // painting, not the button's handler.
        load->click();
        const auto begin = Steady::now();
        fast.FastGraph_Run();
        QCoreApplication::processEvents();
        draws.push_back(ms(Steady::now() - begin));
    }
    const int drawn = fast.chart().series(QStringLiteral("Series1"))->dataCount();
    std::printf(
        "fast chart drawing 3 x %d points:                median %6.2f ms  worst %6.2f ms   (target: <= 30 "
        "ms)\n",
        drawn, median(draws), *std::max_element(draws.begin(), draws.end()));

    // Medians decide the exit code; the worst times are only printed. The test of `drawn` keeps a
    // chart with too few points from passing merely because it draws quickly.
    const bool met = median(tenMinutes) <= 5 && median(sevenHours) <= 5 && fullHistory - emptyWindow <= 60 &&
                     median(draws) <= 30 && drawn == monitor::RecorderCache::kMaxRequest;
    return met ? 0 : 1;
}
