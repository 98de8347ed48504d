/*
 * Builds the fast chart tab, with the same plot and side column arrangement as the chart page but
 * with a load button and a point count in place of the time span and auto scroll. It has its own
 * chart name and object names, so both pages can exist in one window without their lookups
 * clashing. No data is loaded here, and the cache label starts at zero points.
 */
#include <qcustomplot.h>

#include "app/pages/chart_widgets.h"
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildFastChartPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_FastChart"), QStringLiteral("Fast Chart"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(makeTwoAreaChart(QStringLiteral("chart2"), QStringLiteral("[mm:ss.fff]")), 1);

    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    const QColor blue(Qt::blue);
    const QColor orange(255, 128, 0);

    auto* load = new QGridLayout;
    load->addWidget(makeButton(QStringLiteral("button_FastChartLoadData"), QStringLiteral("Load Data")), 0, 0,
                    1, 2);
    load->addWidget(new QLabel(QStringLiteral("Nr of Points")), 1, 0);
    // The choices are plain texts, so code that uses the selection has to convert it to a number.
    // An entry that is not a bare integer would break such a conversion.
    QComboBox* points =
        makeComboBox(QStringLiteral("comboBox_FastChartNrOfPoints"),
                     {QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("1000"),
                      QStringLiteral("2000"), QStringLiteral("4000"), QStringLiteral("10000")},
                     false);
    points->setProperty(kCaptionProperty, QStringLiteral("Nr of Points"));
    load->addWidget(points, 1, 1);
    // Caption and count form a single text here, so an update must write the whole phrase, not
    // just the number.
    load->addWidget(
        makeLabel(QStringLiteral("label_FastChart_PointsInCache"), QStringLiteral("Points in cache: 0")), 2,
        0, 1, 2);
    // The grid had no parent until now; adding it to the side column gives its widgets the page as
    // parent.
    side->addLayout(load);

    auto* temperature = new QGroupBox(QStringLiteral("Value"));
    auto* temperatureLayout = new QVBoxLayout(temperature);
    // Unlike on the chart page, the series boxes here are enabled, so the user can switch them.
    temperatureLayout->addWidget(makeSeriesCheckBox(QStringLiteral("checkBox_FastChart_ObjTemp1"),
                                                    QStringLiteral("Object Temp 1"), true, true, blue));
    side->addWidget(temperature);

    auto* aux = new QGroupBox(QStringLiteral("Value"));
    auto* auxLayout = new QVBoxLayout(aux);
    auxLayout->addWidget(makeSeriesCheckBox(QStringLiteral("checkBox_FastChart_Current1"),
                                            QStringLiteral("Output Current 1"), true, true, blue));
    // The control variable starts unticked, while temperature and current start ticked.
    auxLayout->addWidget(makeSeriesCheckBox(QStringLiteral("checkBox_FastChart_CtrlV1"),
                                            QStringLiteral("Control Variable 1"), false, true, orange));
    side->addWidget(aux);

    // The groups follow the plot's axes from top to bottom: temperature, current, then the percent
    // axis. Auto scale starts ticked in each, next to the limits given here.
    side->addWidget(makeScaleGroup(QStringLiteral("Left Y Axis Scale"),
                                   QStringLiteral("checkBox_FastChart_ObjT_AutoScale"),
                                   QStringLiteral("textBox_FastChart_ObjT_Max"), QStringLiteral("200"),
                                   QStringLiteral("textBox_FastChart_ObjT_Min"), QStringLiteral("0")));
    side->addWidget(makeScaleGroup(QStringLiteral("Left Y Axis Scale"),
                                   QStringLiteral("checkBox_FastChart_Current_AutoScale"),
                                   QStringLiteral("textBox_FastChart_Current_Max"), QStringLiteral("10"),
                                   QStringLiteral("textBox_FastChart_Current_Min"), QStringLiteral("0")));
    side->addWidget(makeScaleGroup(QStringLiteral("Right Y Axis Scale"),
                                   QStringLiteral("checkBox_FastChart_CtrlV_AutoScale"),
                                   QStringLiteral("textBox_FastChart_CtrlV_Max"), QStringLiteral("100"),
                                   QStringLiteral("textBox_FastChart_CtrlV_Min"), QStringLiteral("-100")));
    side->addStretch(1);
    return page;
}

}  // namespace soltara::pages
