/*
 * Lays out the chart tab: a two-area plot on the left and a column of series, time span and scale
 * controls on the right. The plot, the series boxes and the scale groups come from the shared
 * chart helpers, while this page supplies names, captions and starting texts. Nothing is connected
 * here, so a number in a text box has no effect on an axis until other code applies it.
 */
#include <qcustomplot.h>

#include "app/pages/chart_widgets.h"
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildChartPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Chart"), QStringLiteral("Chart"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    // Stretch 1 gives the plot all spare width; the side column is added without stretch and keeps
    // its natural width.
    layout->addWidget(makeTwoAreaChart(QStringLiteral("chart1"), QStringLiteral("Time [hh:mm]")), 1);

    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    const QColor blue(Qt::blue);
    const QColor orange(255, 128, 0);

    auto* temperature = new QGroupBox(QStringLiteral("Value"));
    auto* temperatureLayout = new QVBoxLayout(temperature);
    // The two flags are checked, then enabled: this series starts ticked but the user cannot
    // untick it while the box stays disabled. The same holds for the two boxes of the lower area.
    temperatureLayout->addWidget(makeSeriesCheckBox(QStringLiteral("checkBox_Chart_ObjTemp1"),
                                                    QStringLiteral("Object Temp 1"), true, false, blue));
    side->addWidget(temperature);

    auto* aux = new QGroupBox(QStringLiteral("Value"));
    auto* auxLayout = new QVBoxLayout(aux);
    auxLayout->addWidget(makeSeriesCheckBox(QStringLiteral("checkBox_Chart_Current1"),
                                            QStringLiteral("Output Current 1"), true, false, blue));
    auxLayout->addWidget(makeSeriesCheckBox(QStringLiteral("checkBox_Chart_CtrVar1"),
                                            QStringLiteral("Control Variable 1"), true, false, orange));
    side->addWidget(aux);

    auto* general = new QGroupBox(QStringLiteral("General Settings"));
    auto* generalLayout = new QGridLayout(general);
    generalLayout->addWidget(new QLabel(QStringLiteral("Chart Area [min]")), 0, 0);
    QLineEdit* minutes = makeTextBox(QStringLiteral("textBox_Chart_Temp_NrOfPoints"), QStringLiteral("10"));
    minutes->setProperty(kCaptionProperty, QStringLiteral("Chart Area [min]"));
    minutes->setFixedWidth(60);
    generalLayout->addWidget(minutes, 0, 1);
    generalLayout->addWidget(makeButton(QStringLiteral("button_Chart_Temp_Set"), QStringLiteral("Set")), 0,
                             2);
    generalLayout->addWidget(
        makeCheckBox(QStringLiteral("checkBox_Chart_Temp_AutoScroll"), QStringLiteral("Auto Scroll"), true),
        1, 0, 1, 3);
    side->addWidget(general);

    // The first two scale groups share a title, so position and object name tell them apart:
    // "Temp_Left" uses 0 to 200 for the upper area, "Aux_Left" 0 to 10 for the current below.
    side->addWidget(makeScaleGroup(QStringLiteral("Left Y Axis Scale"),
                                   QStringLiteral("checkBox_Chart_Temp_Left_AutoScale"),
                                   QStringLiteral("textBox_Chart_Temp_Left_Max"), QStringLiteral("200"),
                                   QStringLiteral("textBox_Chart_Temp_Left_Min"), QStringLiteral("0")));
    side->addWidget(makeScaleGroup(QStringLiteral("Left Y Axis Scale"),
                                   QStringLiteral("checkBox_Chart_Aux_Left_AutoScale"),
                                   QStringLiteral("textBox_Chart_Aux_Left_Max"), QStringLiteral("10"),
                                   QStringLiteral("textBox_Chart_Aux_Left_Min"), QStringLiteral("0")));
    // The control variable can be negative, so its percent scale runs from -100 to 100 and puts
    // zero in the middle, unlike the left scales, which begin at 0.
    side->addWidget(makeScaleGroup(QStringLiteral("Right Y Axis Scale"),
                                   QStringLiteral("checkBox_Chart_Aux_Right_AutoScale"),
                                   QStringLiteral("textBox_Chart_Aux_Right_Max"), QStringLiteral("100"),
                                   QStringLiteral("textBox_Chart_Aux_Right_Min"), QStringLiteral("-100")));
    side->addStretch(1);
    return page;
}

}  // namespace soltara::pages
