#pragma once

#include <QString>
#include <QWidget>

class QCustomPlot;

namespace soltara::pages {

/// A chart with two stacked plot areas sharing the time axis: temperatures above; current (left) and
/// control variable in percent (right, without grid) below. Series and scaling come with the charts.
QCustomPlot* makeTwoAreaChart(const QString& name, const QString& timeAxisTitle);

/// One "Value" check box with a swatch of its series' colour beside it.
QWidget* makeSeriesCheckBox(const QString& name, const QString& caption, bool checked, bool enabled,
                            const QColor& colour);

/// A scale group: "Auto Scale" (checked) and the "Max" and "Min" text boxes.
QWidget* makeScaleGroup(const QString& title, const QString& checkBoxName, const QString& maxName,
                        const QString& maxText, const QString& minName, const QString& minText);

}  // namespace soltara::pages
