/*
 * Supplies the building blocks that the chart pages share: the two-area plot, a series check box
 * with its colour, and a scale group. Each function returns one widget whose children are already
 * parented to it, so the caller needs only to place that widget in a layout.
 */
#include "app/pages/chart_widgets.h"

#include <qcustomplot.h>

#include "app/pages/page_builder.h"

namespace soltara::pages {

QCustomPlot* makeTwoAreaChart(const QString& name, const QString& timeAxisTitle)
{
    auto* chart = new QCustomPlot;
    chart->setObjectName(name);

    // QCustomPlot creates its first axis rect itself, in layout cell (0, 0). Only the lower one
    // has to be made and placed, in row 1.
    QCPAxisRect* upper = chart->axisRect(0);
    upper->setObjectName(QStringLiteral("ChartArea1"));
    auto* lower = new QCPAxisRect(chart);
    lower->setObjectName(QStringLiteral("ChartArea2"));
    chart->plotLayout()->addElement(1, 0, lower);

    // The value axes of both areas start at the same x, so the time axes line up.
    auto* margins = new QCPMarginGroup(chart);
    // The right side is grouped too: the percent axis widens the lower margin, and the upper area
    // takes the same width, so both time axes also end at the same x.
    upper->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    lower->setMarginGroup(QCP::msLeft | QCP::msRight, margins);

    upper->axis(QCPAxis::atBottom)->setLabel(timeAxisTitle);
    upper->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Object Temperature [°C]"));
    lower->axis(QCPAxis::atBottom)->setLabel(timeAxisTitle);
    lower->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Current [A]"));
    QCPAxis* percent = lower->axis(QCPAxis::atRight);
    // The right axis of an axis rect is hidden by default.
    percent->setVisible(true);
    percent->setLabel(QStringLiteral("[%]"));
    percent->grid()->setVisible(false);
    return chart;
}

QWidget* makeSeriesCheckBox(const QString& name, const QString& caption, bool checked, bool enabled,
                            const QColor& colour)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QFrame;
    swatch->setFixedSize(14, 14);
    // Without this flag a plain child QFrame does not fill itself with the Window colour set
    // below.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    swatch->setFrameShape(QFrame::Box);
    QCheckBox* box = makeCheckBox(name, caption, checked);
    // Disables the box alone, so the swatch keeps its full colour.
    box->setEnabled(enabled);
    layout->addWidget(swatch);
    layout->addWidget(box, 1);
    return row;
}

QWidget* makeScaleGroup(const QString& title, const QString& checkBoxName, const QString& maxName,
                        const QString& maxText, const QString& minName, const QString& minText)
{
    auto* group = new QGroupBox(title);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(3);
    grid->addWidget(makeCheckBox(checkBoxName, QStringLiteral("Auto Scale"), true), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Max")), 1, 0);
    QLineEdit* max = makeTextBox(maxName, maxText);
    max->setProperty(kCaptionProperty, QStringLiteral("Max"));
    grid->addWidget(max, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min")), 2, 0);
    QLineEdit* min = makeTextBox(minName, minText);
    min->setProperty(kCaptionProperty, QStringLiteral("Min"));
    grid->addWidget(min, 2, 1);
    return group;
}

}  // namespace soltara::pages
