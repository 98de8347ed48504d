// The trend chart: what a tick appends, the trimming, the time window, the scale groups and the
// release of the "Value" boxes, on the real window (offscreen).
#include <cmath>

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "app/device_services.h"
#include "app/service_cycle.h"
#include "charts/chart_module.h"
#include "charts/key_stamp_ticker.h"
#include "support/link_test_access.h"
#include "support/program_fixture.h"

using soltara::link::testing::LinkTestAccess;

namespace soltara {
namespace {

using charts::TrendChart;

// Calls GraphFunctions_Run by hand as one tick and reads the series, stamps and time axis back.
// With a link, a tick turns the full values of four labels into one point per series; without one
// it still advances the keys but leaves gaps. Series1 and Series7 take the object and nominal
// temperature, Series3 the current and Series5 the control variable. Points count two to the
// second, so a minute is 120 keys, and with auto scroll the time window ends one key past the
// newest point.
class TrendChartTest : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        test::ProgramFixture::SetUp();
        // The ticks of these tests are the test's own.
        f.form->serviceCycle().timer_ChartRun.stop();
    }

    TrendChart& trend() { return f.form->deviceServices().module<charts::ChartModule>().trend(); }
    QCPGraph* series(const char* name) { return trend().chart().series(QLatin1String(name)); }
    // Needs at least one point in the series: stepping back from the end of an empty container is
    // undefined.
    double last(const char* name) { return (series(name)->data()->constEnd() - 1)->value; }
    /// The entry's full value; an invalid one for a value not read yet.
    void setTag(const char* label, const QVariant& tag)
    {
        // An invalid QVariant becomes a null QString, which a tick plots as 0, whereas unreadable
        // text gives a gap.
        f.setFullValue(label, tag.isValid() ? tag.toString() : QString());
    }
    QCPRange timeRange() { return trend().chart().timeAxis()->range(); }
};

TEST_F(TrendChartTest, ATickAppendsTheDisplayedValuesWithTheTemperaturesClamped)
{
    struct Case
    {
        const char* tag;
        double temperature;  // Series1 and Series7
        double asRead;       // Series3 and Series5
    };
    const double nan = std::nan("");
    // Only the temperatures are held within -273 to 1000, and 1000 itself passes unchanged.
    // Current and control variable keep 1500 and -300 as they were read.
    const Case cases[] = {
        {"1500", 1000, 1500}, {"-300", -273, -300}, {"25.5", 25.5, 25.5},
        {"1000", 1000, 1000}, {"abc", nan, nan},    {"", nan, nan},
    };
    // Without this the ticks would append gaps whatever the labels say.
    LinkTestAccess::enterFlags(f.form->deviceLink(), true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // All four labels get the same text, so a single case shows both the clamped and the
        // unclamped pair.
        for (const char* label : {"label_PAR_OBJ1_TEMPERATURE", "label_PAR_TEMP1_NOM_RAMP_NOM",
                                  "label_PAR_TEC1_Act_I", "label_PAR_TEMP1_CTRL_VAR"}) {
            setTag(label, QString::fromLatin1(c.tag));
        }
        trend().GraphFunctions_Run();
        for (const char* name : {"Series1", "Series7"}) {
            // NaN is not equal to itself, so an expected gap has to be tested with isnan.
            EXPECT_TRUE(std::isnan(c.temperature) ? std::isnan(last(name)) : last(name) == c.temperature)
                << name;
        }
        for (const char* name : {"Series3", "Series5"}) {
            EXPECT_TRUE(std::isnan(c.asRead) ? std::isnan(last(name)) : last(name) == c.asRead) << name;
        }
    }

    // A label never read counts as 0; one that cannot be read leaves only its own point empty.
    setTag("label_PAR_OBJ1_TEMPERATURE", QVariant());
    setTag("label_PAR_TEMP1_NOM_RAMP_NOM", QStringLiteral("x"));
    setTag("label_PAR_TEC1_Act_I", QStringLiteral("1.25"));
    trend().GraphFunctions_Run();
    EXPECT_EQ(last("Series1"), 0);
    EXPECT_TRUE(std::isnan(last("Series7")));
    EXPECT_EQ(last("Series3"), 1.25);
    // Clamping must pass NaN through; turned into a limit, a missing value would be drawn as a
    // temperature of 1000 or -273.
    EXPECT_TRUE(std::isnan(TrendChart::LimitTempRange(std::nanf(""))));
}

TEST_F(TrendChartTest, WithoutALinkTheChartAdvancesWithGapsAndScrolls)
{
    f.get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")->setText(QStringLiteral("1"));
    trend().Chart_Temp_Set();
    // A readable value on the label, so that the gaps below can only come from the missing link.
    setTag("label_PAR_OBJ1_TEMPERATURE", QStringLiteral("25"));
    ASSERT_FALSE(f.serviceRuns());
    for (int i = 0; i < 130; ++i) {
        trend().GraphFunctions_Run();
    }
    EXPECT_EQ(series("Series1")->dataCount(), 130);
    EXPECT_TRUE(std::isnan(last("Series1")));
    // 130 ticks use keys 0 to 129. The window ends at 129 + 1 = 130 and starts 120 keys earlier,
    // at 10.
    EXPECT_EQ(timeRange().lower, 10);
    EXPECT_EQ(timeRange().upper, 130);

    // A window wider than the points shows them from the oldest on.
    f.get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")->setText(QStringLiteral("2"));
    trend().Chart_Temp_Set();
    // Two minutes are 240 keys, more than the 130 present; scrolling back from the newest would
    // start at -110, before the first point.
    EXPECT_EQ(timeRange().lower, 0);
    EXPECT_EQ(timeRange().upper, 240);
    f.get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")->setText(QStringLiteral("1"));
    trend().Chart_Temp_Set();

    f.get<QCheckBox>("checkBox_Chart_Temp_AutoScroll")->setChecked(false);
    trend().GraphFunctions_Run();
    // The extra tick adds key 130, which would have moved the end to 131.
    EXPECT_EQ(timeRange().upper, 130) << "the window stays where it is without auto scroll";
}

TEST_F(TrendChartTest, PassingSevenHoursTrimsEverySeriesToSixHoursInOneTick)
{
    const QDateTime start = QDateTime::currentDateTime();
    // Leaves the chart one short of its limit of 50400 points, so the first tick fills it and the
    // second goes over it. Appending directly avoids setting labels for each point.
    for (int i = 0; i < TrendChart::kMaxPoints - 1; ++i) {
        // Series1 holds its own key as value, which later shows whether points were renumbered.
        // Multiplying by 1.0 avoids a narrowing conversion from int inside the braces.
        trend().appendPoints(start.addMSecs(500LL * i), {1.0 * i, 2.0, 3.0, 4.0});
    }
    trend().GraphFunctions_Run();
    EXPECT_EQ(series("Series1")->dataCount(), TrendChart::kMaxPoints) << "7 hours are kept";

    trend().GraphFunctions_Run();
    // The series and the stamps must be cut by the same amount, or points would lose their times.
    for (const char* name : TrendChart::kSeriesNames) {
        EXPECT_EQ(series(name)->dataCount(), TrendChart::kTrimmedPoints) << name;
    }
    const auto& stamps = trend().chart().stamps();
    EXPECT_EQ(stamps.size(), TrendChart::kTrimmedPoints);
    // The keys keep counting: the oldest kept point is the one 43200 before the newest.
    EXPECT_EQ(stamps.firstKey(), TrendChart::kMaxPoints + 1 - TrendChart::kTrimmedPoints);
    EXPECT_EQ(series("Series1")->data()->constBegin()->key, stamps.firstKey());
    EXPECT_EQ(series("Series1")->data()->constBegin()->value, stamps.firstKey());
    // The stamp of key 7201 is still its original time, 3600.5 s after the start.
    EXPECT_EQ(*stamps.stampAt(stamps.firstKey()), start.addMSecs(500LL * 7201).toMSecsSinceEpoch());
    EXPECT_EQ(timeRange().upper, stamps.newestKey() + 1) << "auto scroll follows the newest point";
}

TEST_F(TrendChartTest, TheTimeWindowComesFromTheMinutesOnSetOnly)
{
    struct Case
    {
        const char* minutes;
        double points;
    };
    // Beyond the seven hours the chart keeps, the window is clamped to them.
    const Case cases[] = {{"420", 50400}, {"1e9", 50400}, {"1e12", 50400}, {"1e19", 50400}, {"10", 1200},
                          {"1", 120},     {"2.5", 300},   {"abc", 1200},   {"", 1200},      {"0", 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        f.get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")->setText(QLatin1String(c.minutes));
        f.get<QPushButton>("button_Chart_Temp_Set")->click();
        EXPECT_EQ(timeRange().size(), c.points);
    }
    f.get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")->setText(QStringLiteral("3"));
    trend().GraphFunctions_Run();
    EXPECT_EQ(timeRange().size(), 1200) << "typing alone applies nothing";
    // A zoom of 50 keys, while the box still says 3. The reset must give the applied 1200 and not
    // the 360 the text would mean.
    trend().chart().timeAxis()->setRange(0, 50);
    trend().chart().onResetZoom();
    EXPECT_EQ(timeRange().size(), 1200) << "a reset zoom goes back to the window last set";

    f.startUnattended({});
    // The 3 typed earlier is still in the box, and 3 * 120 = 360.
    EXPECT_EQ(timeRange().size(), 360) << "the window load applies it";
}

TEST_F(TrendChartTest, ZoomingOutStopsAtTheChartsSpanAndTheTicksStayFew)
{
    for (int i = 0; i < 100; ++i) {
        trend().GraphFunctions_Run();
    }
    QCustomPlot* plot = trend().chart().plot();
    QCPAxis* time = trend().chart().timeAxis();
    // The kept span plus five percent: 50400 * 1.05 = 52920 keys.
    const double widest = TrendChart::kMaxPoints * 1.05;
    // What a wheel notch out does: the time axis scaled by the inverse of the rect's zoom factor.
    const double notchOut = 1.0 / plot->axisRect(0)->rangeZoomFactor(Qt::Horizontal);
    for (int notch = 0; notch < 200; ++notch) {
        time->scaleRange(notchOut, time->range().center());
    }
    // The small allowance covers rounding from the repeated scaling.
    EXPECT_LE(time->range().size(), widest + 1e-6) << "200 notches out";
    // Guards against passing simply because the range never grew.
    EXPECT_GT(time->range().size(), TrendChart::kMaxPoints) << "the wheel did zoom out";
    // Set directly on the axis, past any wheel handling; the limit must hold for this change too.
    time->setRange(0, 1e19);
    EXPECT_LE(time->range().size(), widest + 1e-6);
    EXPECT_EQ(trend().chart().plot()->axisRect(1)->axis(QCPAxis::atBottom)->range(), time->range());

    // A span the ticker is asked for directly still gets a bounded number of ticks.
    charts::KeyStampTicker& ticker = static_cast<charts::KeyStampTicker&>(*time->ticker());
    // The axis limit is bypassed here: at 500 ms per key, even 1e6 keys are almost six days, far
    // beyond what the chart keeps.
    for (const double keys : {1e6, 1e9, 1e12, 1e19}) {
        QVector<double> ticks;
        QVector<QString> labels;
        ticker.generate(QCPRange(0, keys), QLocale(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
        EXPECT_LE(ticks.size(), 201) << keys;
    }
}

TEST_F(TrendChartTest, TheValueBoxesAreReleasedOnceTheChartWasFirstOnScreen)
{
    auto* tabs = f.get<QTabWidget>("tabControl1");
    auto* controlVariable = f.get<QCheckBox>("checkBox_Chart_CtrVar1");
    f.form->show();
    // The window is shown but another tab is in front, so this tick must not release the boxes.
    trend().GraphFunctions_Run();
    EXPECT_FALSE(controlVariable->isEnabled()) << "the chart was not on screen yet";
    EXPECT_EQ(trend().CntStartDisable, 0);

    tabs->setCurrentWidget(f.get<QWidget>("tabPage_Chart"));
    trend().GraphFunctions_Run();
    EXPECT_EQ(trend().CntStartDisable, 1);
    for (const char* name :
         {"checkBox_Chart_ObjTemp1", "checkBox_Chart_Current1", "checkBox_Chart_CtrVar1"}) {
        EXPECT_TRUE(f.get<QCheckBox>(name)->isEnabled()) << name;
    }
    // Releasing a box makes it usable without checking it, so the control variable stays hidden
    // until the user asks for it.
    EXPECT_FALSE(controlVariable->isChecked());
    EXPECT_FALSE(series("Series5")->visible());

    controlVariable->setChecked(true);
    EXPECT_TRUE(series("Series5")->visible());
    // Another tick with the chart on screen; repeating the release would undo the user's choice.
    trend().GraphFunctions_Run();
    EXPECT_TRUE(controlVariable->isChecked()) << "once per run";

    // One box switches both temperature curves, the object and the nominal one.
    f.get<QCheckBox>("checkBox_Chart_ObjTemp1")->setChecked(false);
    EXPECT_FALSE(series("Series1")->visible());
    EXPECT_FALSE(series("Series7")->visible());
}

}  // namespace
}  // namespace soltara
