// What both charts share: the scale groups' rule, and saving the data and the picture.
#include <cmath>

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

#include "app/device_services.h"
#include "app/service_cycle.h"
#include "charts/chart_module.h"
#include "charts/key_stamp_ticker.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

using charts::Area;
using charts::Side;
using charts::TwoAreaChart;

// Drives both charts through the real window's check boxes and text boxes, then reads the result
// back from the chart objects or from the saved file. The set-up stops the chart timer, so no tick
// adds points between those a test appends. The scale and CSV tests set the process-wide default
// locale first, because numbers are read and written by it. The ticker test needs no window: it
// builds the stamps and the ticker directly and compares ticks with clock times.
class ChartCommonTest : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        test::ProgramFixture::SetUp();
        // The CSV test compares the whole file, so a single tick in between would add a row and
        // fail it.
        f.form->serviceCycle().timer_ChartRun.stop();
    }

    charts::ChartModule& charts() { return f.form->deviceServices().module<charts::ChartModule>(); }
};

TEST_F(ChartCommonTest, EveryScaleGroupFollowsTheSameRule)
{
    // One value axis and the three widgets that steer it. Both charts have three such groups: left
    // in the upper area, left and right in the lower one.
    struct Group
    {
        TwoAreaChart* chart;
        Area area;
        Side side;
        const char* autoScale;
        const char* min;
        const char* max;
    };
    const Group groups[] = {
        {&charts().trend().chart(), Area::Upper, Side::Left, "checkBox_Chart_Temp_Left_AutoScale",
         "textBox_Chart_Temp_Left_Min", "textBox_Chart_Temp_Left_Max"},
        {&charts().trend().chart(), Area::Lower, Side::Left, "checkBox_Chart_Aux_Left_AutoScale",
         "textBox_Chart_Aux_Left_Min", "textBox_Chart_Aux_Left_Max"},
        {&charts().trend().chart(), Area::Lower, Side::Right, "checkBox_Chart_Aux_Right_AutoScale",
         "textBox_Chart_Aux_Right_Min", "textBox_Chart_Aux_Right_Max"},
        {&charts().fast().chart(), Area::Upper, Side::Left, "checkBox_FastChart_ObjT_AutoScale",
         "textBox_FastChart_ObjT_Min", "textBox_FastChart_ObjT_Max"},
        {&charts().fast().chart(), Area::Lower, Side::Left, "checkBox_FastChart_Current_AutoScale",
         "textBox_FastChart_Current_Min", "textBox_FastChart_Current_Max"},
        {&charts().fast().chart(), Area::Lower, Side::Right, "checkBox_FastChart_CtrlV_AutoScale",
         "textBox_FastChart_CtrlV_Min", "textBox_FastChart_CtrlV_Max"},
    };
    struct Case
    {
        const char* locale;
        const char* min;
        const char* max;
        bool refused;  // back to "Auto Scale"
        // The limits are compared only when the case is not refused, so the zeros of the refused
        // cases carry no meaning.
        double lower;
        double upper;
    };
    // Min must be strictly less than Max, so 5..5 is refused like 6..5. In the last German case
    // the order would be fine whether "1.500" meant 1.5 or 1500, as both are below 2000; the
    // refusal therefore comes from the text, which is not accepted with a point in it.
    const Case cases[] = {
        {"en_US", "0", "5", false, 0, 5},         {"en_US", "-2.5", "1e3", false, -2.5, 1000},
        {"en_US", "5", "5", true, 0, 0},          {"en_US", "6", "5", true, 0, 0},
        {"en_US", "", "5", true, 0, 0},           {"en_US", "0", "abc", true, 0, 0},
        {"de_DE", "1,5", "2,5", false, 1.5, 2.5}, {"de_DE", "1.500", "2000", true, 0, 0},
    };
    for (const Group& g : groups) {
        auto* autoScale = f.get<QCheckBox>(g.autoScale);
        auto* min = f.get<QLineEdit>(g.min);
        auto* max = f.get<QLineEdit>(g.max);
        QCPAxis* axis = g.chart->valueAxis(g.area, g.side);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(g.autoScale) + " " + c.locale + " " + c.min + ".." + c.max);
            QLocale::setDefault(QLocale(QLatin1String(c.locale)));
            // The previous case may have left the box unchecked. Checking it first makes the later
            // setChecked(false) a real change, and Qt emits toggled only on a change. While the
            // scale is automatic, the two texts can also be replaced one after the other without a
            // passing mismatch counting.
            autoScale->setChecked(true);
            max->setText(QLatin1String(c.max));
            min->setText(QLatin1String(c.min));
            autoScale->setChecked(false);
            // The check box and the chart's own state are compared separately, since a refusal has
            // to reach both.
            EXPECT_EQ(autoScale->isChecked(), c.refused);
            EXPECT_EQ(g.chart->isAutomatic(axis), c.refused);
            if (!c.refused) {
                EXPECT_EQ(axis->range().lower, c.lower);
                EXPECT_EQ(axis->range().upper, c.upper);
            }
        }
        // A half-typed value that makes Min not less than Max switches back at that keystroke.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        autoScale->setChecked(true);
        max->setText(QStringLiteral("5"));
        min->setText(QStringLiteral("0"));
        autoScale->setChecked(false);
        // Manual scaling must be in force here; otherwise the box would be checked below without
        // the keystroke having done anything.
        ASSERT_FALSE(autoScale->isChecked());
        min->setText(QStringLiteral("5"));
        EXPECT_TRUE(autoScale->isChecked()) << g.autoScale;
        EXPECT_TRUE(g.chart->isAutomatic(axis));
    }
}

TEST_F(ChartCommonTest, TheDataOfAChartIsSavedAsCsvInTheRegionalFormat)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto& trend = charts().trend();
    const QDateTime start(QDate(2026, 12, 14), QTime(10, 0, 0));
    const double nan = std::nan("");
    // The values come in the order of the CSV columns: object temperature, nominal temperature,
    // current, control variable.
    trend.appendPoints(start, {25.5, 25, 1.25, -3});
    trend.appendPoints(start.addMSecs(500), {nan, 25, 0.5, 12.75});
    // A NaN becomes an empty field, not a dropped one: at the end of a row it leaves the closing
    // semicolon, so the columns stay aligned.
    trend.appendPoints(start.addMSecs(1000), {1000, -273, 1500, nan});

    const QString path = f.dir.filePath(QStringLiteral("trend.csv"));
    QString error;
    ASSERT_TRUE(trend.chart().saveCsv(path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the numbers follow the region, with a decimal comma and no group separator (1500, not
    // 1.500); the time stamps keep one fixed form. The empty last string shows that the final row
    // also ends with a line break.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")),
              (QStringList{
                  QStringLiteral("Time;Object Temperature [°C];Nominal Temperature [°C];Current [A];"
                                 "Control Variable [%]"),
                  QStringLiteral("2026-12-14 10:00:00.000;25,5;25;1,25;-3"),
                  QStringLiteral("2026-12-14 10:00:00.500;;25;0,5;12,75"),
                  QStringLiteral("2026-12-14 10:00:01.000;1000;-273;1500;"),
                  QString(),
              }));

    // Folders cannot be created under /proc, even by root, so this path fails whatever rights the
    // test runs with.
    const QString unwritable = QStringLiteral("/proc/no-such-folder/trend.csv");
    EXPECT_FALSE(trend.chart().saveCsv(unwritable, &error));
    EXPECT_TRUE(error.contains(unwritable)) << error.toStdString();
}

TEST_F(ChartCommonTest, TheChartIsSavedAsPngOrPdf)
{
    auto& chart = charts().trend().chart();
    charts().trend().appendPoints(QDateTime::currentDateTime(), {20, 21, 1, 5});
    struct Case
    {
        const char* name;
        QByteArray magic;
    };
    // The extension picks the format regardless of case, hence "PDF" in capitals. The file's first
    // bytes are compared, as a PNG written under a .pdf name would otherwise pass.
    for (const Case& c : {Case{"chart.png", QByteArray("\x89PNG")}, Case{"chart.PDF", QByteArray("%PDF")}}) {
        const QString path = f.dir.filePath(QLatin1String(c.name));
        QString error;
        ASSERT_TRUE(chart.saveImage(path, &error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(c.magic)) << c.name;
    }
    QString error;
    EXPECT_FALSE(chart.saveImage(QStringLiteral("/proc/no-such-folder/chart.png"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("/proc/no-such-folder/chart.png")));
}

TEST(KeyStampTicker, LabelsPointsByTheirStampsOnWholeMinutesOfTheClock)
{
    // A timer a little slower than its nominal 500 ms: the ticks follow the stamps, not the rate.
    charts::KeyStamps stamps(500);
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 58, 17, 500));
    for (int i = 0; i < 1000; ++i) {
        // Keys are handed out in the order of appending, from 0, so sample i gets key i and the
        // newest is 999.
        stamps.append(start.addMSecs(510LL * i).toMSecsSinceEpoch());
    }
    // 3.4 rounds to key 3, which lies 3 * 510 = 1530 ms after the start.
    EXPECT_EQ(*stamps.stampAt(3.4), start.addMSecs(1530).toMSecsSinceEpoch()) << "the nearest point";
    // Ten keys past the newest, time runs on at the measured 510 ms; the nominal 500 ms would come
    // out 100 ms earlier.
    EXPECT_EQ(*stamps.stampAt(1009), start.addMSecs(510LL * 1009).toMSecsSinceEpoch()) << "beyond the newest";
    // Half of the 510 ms between keys 7 and 8 is 255 ms, so the key is interpolated to 7.5.
    EXPECT_EQ(*stamps.keyAt(static_cast<double>(start.addMSecs(510LL * 7 + 255).toMSecsSinceEpoch())), 7.5);

    charts::KeyStampTicker ticker(stamps, QStringLiteral("hh:mm"), 2);
    QVector<double> ticks;
    QVector<QString> labels;
    // 1000 keys of 510 ms span 8.5 minutes, up to 10:06:47.5, which leaves 10:00, 10:02, 10:04 and
    // 10:06 as ticks. The null pointer leaves out the sub-ticks.
    ticker.generate(QCPRange(0, 1000), QLocale(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
    ASSERT_GE(ticks.size(), 3);
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        // Ticks fall between points: 10:00 is 102.5 s after the start, about key 200.98. Rounding
        // keeps a tiny floating-point error from turning a whole minute into 59.999 s.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(std::llround(*stamps.timeAt(ticks[i])));
        EXPECT_EQ(at.time().second(), 0) << "tick at " << at.toString().toStdString();
        EXPECT_EQ(at.time().msec(), 0) << "tick at " << at.toString().toStdString();
        EXPECT_EQ(labels[i], at.toString(QStringLiteral("hh:mm")));
    }
    // One-minute steps would begin at 09:59 instead.
    EXPECT_EQ(labels.first(), QStringLiteral("10:00")) << "two-minute steps from 09:58:17.5";

    // Below a minute per step the seconds are shown.
    ticker.generate(QCPRange(0, 40), QLocale(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
    // 40 keys cover only 20.4 s. Eight characters fit hh:mm:ss, where hh:mm has five.
    EXPECT_EQ(labels.first().size(), 8) << labels.first().toStdString();
}

}  // namespace
}  // namespace soltara
