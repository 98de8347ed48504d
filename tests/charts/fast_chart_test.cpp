// The fast chart: a snapshot of the recorder cache on "Load Data", its zoom and cursor, and the
// whole path from the virtual device's 90 Hz recorder through the service cycle.
#include <gtest/gtest.h>

#include <cmath>

#include <qcustomplot.h>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/device_services.h"
#include "app/service_cycle.h"
#include "charts/chart_module.h"
#include "monitor/recorder_module.h"
#include "sim/device_parameters.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

// Fills the recorder cache, by hand or from a virtual device, presses "Load Data" and compares the
// drawn series with the cached samples. A click only leaves a request; FastGraph_Run takes it and
// copies the newest points into Series1, Series3 and Series5, which show channels 1, 2 and 3.
// Points are keyed by their number from 0, while their times are kept apart as stamps. A cache
// filled by hand needs its points first, then the date and then the search for the newest complete
// position, before anything is loaded.
constexpr std::int64_t kStart = 1'800'000'000'000;  // ms since the epoch
constexpr int kDeviceType90Hz = 3857;

class FastChartTest : public test::ProgramFixture
{
protected:
    charts::FastChart& fast() { return f.form->deviceServices().module<charts::ChartModule>().fast(); }
    // A reference to the module's own cache, the one the chart loads from, so whatever a test
    // writes here is what the next load sees.
    monitor::RecorderCache& cache()
    {
        return f.form->deviceServices().module<monitor::RecorderModule>().cache();
    }
    QCPGraph* series(const char* name) { return fast().chart().series(QLatin1String(name)); }
    QCustomPlot* plot() { return fast().chart().plot(); }

    /// `count` stamped points at 90 Hz: channel c of sample i holds i * 10 + c.
    void fillCache(int count)
    {
        for (int i = 0; i < count; ++i) {
            for (int channel = 1; channel <= 6; ++channel) {
                // The value tells where it came from: sample 7 on channel 3 holds 73, so a
                // mixed-up channel or a shifted index shows in the number itself.
                cache().DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(i),
                                                static_cast<float>(i * 10 + channel));
            }
        }
        // Dating comes after all points are in, because the given time belongs to the newest of
        // them.
        cache().DSO_FillFirstDateTime({kStart, 0}, 1.0 / 90);
        cache().DSO_FindNewestFullySetPos();
        // A failed ASSERT leaves only this helper, not the test that called it; the test would go
        // on with a wrongly filled cache.
        ASSERT_EQ(cache().pointsInCache, count);
    }

    // Calls FastGraph_Run directly after the click, so these tests need no link and no service
    // pass for the request to be taken.
    void loadData(const char* points)
    {
        f.get<QComboBox>("comboBox_FastChartNrOfPoints")->setCurrentText(QLatin1String(points));
        f.get<QPushButton>("button_FastChartLoadData")->click();
        fast().FastGraph_Run();
    }
};

TEST_F(FastChartTest, AValueTheDeviceNeverSentIsAGapNotTheSlotsOldValue)
{
    // A second lap of the ring, where sample 11004 never got its instance 2 value.
    constexpr int kCount = monitor::RecorderCache::kSlots + 10;
    // The ring has 11000 slots, so this is sample 11004. Five complete samples follow it, which
    // puts the gap inside the loaded range and not at its newest end.
    constexpr int kMissing = monitor::RecorderCache::kSlots + 4;
    for (int i = 0; i < kCount; ++i) {
        for (int channel = 1; channel <= 6; ++channel) {
            if (i != kMissing || channel != 2) {
                cache().DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(i),
                                                static_cast<float>(i * 10 + channel));
            }
        }
    }
    cache().DSO_FillFirstDateTime({kStart, 0}, 1.0 / 90);
    cache().DSO_FindNewestFullySetPos();
    loadData("100");
    const auto& current = series("Series3")->data();
    ASSERT_EQ(current->size(), 100);
    // The newest hundred are samples 10910 to 11009, so sample 11004 sits at index 94. Without the
    // gap handling, the value left from the first lap would be drawn there as if it were new.
    EXPECT_TRUE(std::isnan(current->at(100 - 6)->value)) << current->at(100 - 6)->value;
    // The next sample is drawn normally, with 11005 * 10 + 2 = 110052.
    EXPECT_EQ(current->at(100 - 5)->value, (kMissing + 1) * 10 + 2);
    // Only the missing channel has a gap; channel 1 of the same sample keeps its value.
    EXPECT_EQ(series("Series1")->data()->at(100 - 6)->value, kMissing * 10 + 1);
}

TEST_F(FastChartTest, LoadDataDrawsTheNewestPointsAndAnEmptyCacheChangesNothing)
{
    loadData("100");
    EXPECT_EQ(series("Series1")->dataCount(), 0) << "nothing in the cache";
    // Taken even though there was nothing to draw; a request left open would fire by itself once
    // data arrived.
    EXPECT_FALSE(fast().dataRequested()) << "the request is taken";

    fillCache(300);
    plot()->xAxis->setRange(5, 6);  // a zoom that the load resets
    // More points are asked for than exist, so all 300 are drawn, keyed 0 to 299.
    loadData("500");
    for (const auto& [name, channel] : {std::pair{"Series1", 1}, {"Series3", 2}, {"Series5", 3}}) {
        SCOPED_TRACE(name);
        const auto& data = series(name)->data();
        ASSERT_EQ(data->size(), 300);
        EXPECT_EQ(data->at(0)->key, 0);
        EXPECT_EQ(data->at(0)->value, channel);
        EXPECT_EQ(data->at(299)->key, 299);
        EXPECT_EQ(data->at(299)->value, 2990 + channel);
    }
    const QCPRange time = fast().chart().timeAxis()->range();
    // The load leaves a margin on both sides of the first and last key, and nothing remains of the
    // 5..6 zoom.
    EXPECT_LT(time.lower, 0);
    EXPECT_GT(time.upper, 299);
    // Points are placed by number and labelled with their stamp: the newest carries the fill time.
    EXPECT_EQ(*fast().chart().stamps().stampAt(299), kStart);
    EXPECT_EQ(*fast().chart().stamps().stampAt(0), cache().point(0).dateTime);

    loadData("100");
    EXPECT_EQ(series("Series1")->dataCount(), 100);
    // Samples 200 to 299 remain, and the first holds 200 * 10 + 1. Its index starts at 0 again.
    EXPECT_EQ(series("Series1")->data()->at(0)->value, 2001) << "the newest hundred";

    cache().DSO_ClearCache();
    loadData("1000");
    EXPECT_EQ(series("Series1")->dataCount(), 100) << "the chart keeps its old contents";
}

TEST_F(FastChartTest, TheMouseZoomsIntoASelectionAndTheCursorReadsTheValues)
{
    fillCache(300);
    auto* tabs = f.get<QTabWidget>("tabControl1");
    // The plot needs its page in front and the window shown to get a real size; the pixel
    // positions below depend on it. The replot after the load brings the layout and axes up to
    // date.
    tabs->setCurrentWidget(f.get<QWidget>("tabPage_FastChart"));
    f.form->show();
    loadData("500");
    plot()->replot();

    QCPAxis* time = fast().chart().timeAxis();
    const QRect area = plot()->axisRect(0)->rect();
    const QPoint from(area.left() + area.width() / 4, area.center().y());
    const QPoint to(area.left() + area.width() / 2, area.center().y());
    // Converted before the drag, because the zoom changes the range and the same pixels would then
    // give other keys.
    const double fromKey = time->pixelToCoord(from.x());
    const double toKey = time->pixelToCoord(to.x());
    QTest::mousePress(plot(), Qt::LeftButton, {}, from);
    QTest::mouseMove(plot(), to);
    QTest::mouseRelease(plot(), Qt::LeftButton, {}, to);
    // One key of tolerance allows for the pixel grid.
    EXPECT_NEAR(time->range().lower, fromKey, 1);
    EXPECT_NEAR(time->range().upper, toKey, 1);
    EXPECT_EQ(plot()->axisRect(1)->axis(QCPAxis::atBottom)->range(), time->range()) << "both areas";
    // Releasing the button after a drag must not count as a click.
    EXPECT_FALSE(fast().cursor().isShown());

    // A click in the lower area puts the cursor through both.
    plot()->replot();
    const QRect lower = plot()->axisRect(1)->rect();
    const QPoint click(lower.center());
    // The cursor snaps to a whole point. At key 112, for example, the two lines must end in 1121
    // and 1122.
    const double key = std::round(time->pixelToCoord(click.x()));
    QTest::mouseClick(plot(), Qt::LeftButton, {}, click);
    ASSERT_TRUE(fast().cursor().isShown());
    const QStringList lines = fast().cursor().readout().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Object Temperature [°C]: %1").arg(key * 10 + 1)))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Current [A]: %1").arg(key * 10 + 2)))
        << "the hidden control variable is not read out: " << lines[1].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QDateTime::fromMSecsSinceEpoch(*fast().chart().stamps().stampAt(key))
                                        .toString(QStringLiteral("mm:ss.zzz"))));

    // The wheel zooms the time axis.
    const QCPRange before = time->range();
    // An angle delta of 120 is one wheel notch forward, which zooms in. sendEvent delivers it
    // before returning, so the range can be read at once.
    QWheelEvent wheel(QPointF(area.center()), plot()->mapToGlobal(QPointF(area.center())), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot(), &wheel);
    EXPECT_LT(time->range().size(), before.size());

    fast().chart().onResetZoom();
    EXPECT_LT(time->range().lower, 0);
    EXPECT_GT(time->range().upper, 299);
}

TEST_F(FastChartTest, LoadDataWaitsForTheLinkAndDrawsTheDevicesNinetyHertzData)
{
    sim::DeviceOptions options;
    options.deviceType = kDeviceType90Hz;
    // Port 0 lets the system pick a free port, so runs side by side do not collide; hostOf passes
    // the address on.
    options.tcpPort = 0;
    options.timeScale = 0.1;
    auto device = startDevice(options);
    ASSERT_TRUE(device->setParameterValue(sim::pid::kControlSpeed, 1, 1));

    // Pressed before there is a link: the request waits for the first pass with one.
    f.get<QPushButton>("button_FastChartLoadData")->click();
    load({QStringLiteral("/IP"), test::hostOf(*device)});
    // Loading alone must not use up the request; it is taken in a later pass.
    EXPECT_TRUE(fast().dataRequested());
    ASSERT_TRUE(f.passUntil([this] { return !fast().dataRequested(); }));
    EXPECT_TRUE(f.serviceRuns());

    // The request above may have been taken with few samples cached, so the real comparison waits
    // until at least 300 are there.
    ASSERT_TRUE(f.passUntil([this] { return cache().pointsInCache >= 300; }));
    loadData("1000");
    f.pass();
    const int drawn = series("Series1")->dataCount();
    EXPECT_GE(drawn, 300);
    // Every drawn value is the device's own sample of that channel.
    std::vector<const monitor::sDSO_CachePoint*> points(static_cast<std::size_t>(drawn));
    // Asks for as many points as were drawn, since the loop pairs index i here with index i of the
    // series.
    ASSERT_EQ(cache().DSO_GetNewestData(points, drawn), drawn);
    // A step of 37 spreads the comparisons over the whole range: 300 points give nine, from 0 to
    // 296.
    for (int i = 0; i < drawn; i += 37) {
        const auto id = static_cast<std::uint16_t>(points[static_cast<std::size_t>(i)]->id);
        const auto sample = device->recorderSample(2, id);
        // The sample may be absent, so it is checked before it is dereferenced.
        ASSERT_TRUE(sample);
        EXPECT_EQ(series("Series3")->data()->at(i)->value, *sample) << i;
    }
}

}  // namespace
}  // namespace soltara
