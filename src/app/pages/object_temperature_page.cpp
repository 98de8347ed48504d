/*
 * Builds the Object Temperature tab. The left column holds the settings, where `text()` pairs each
 * actual value with a box for a new one; the right column shows the measurement limits, which are
 * only displayed. The groups on the left share one set of widths, so their Actual and New columns
 * line up from group to group.
 */
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildObjectTemperaturePage()
{
    QWidget* page =
        makeTabPage(QStringLiteral("tabPage_TemperatureObject"), QStringLiteral("Object Temperature"));
    PageColumns columns(page, 2);
    const Columns widths{230, 100, 120};

    // `Headers::ActualNew` uses up one grid row for the two headings, so the offset goes to the
    // row below them.
    RowGroup settings(QStringLiteral("CH1 Object Measurement Settings"), Headers::ActualNew, widths);
    // Creates `textBox_PAR_TOBJ_TADJ_A01` as well; renaming the label renames the box with it.
    settings.text(QStringLiteral("Temperature Offset [°C]"), QStringLiteral("label_PAR_TOBJ_TADJ_A01"));
    settings.text(QStringLiteral("Temperature Gain [°C/°C]"), QStringLiteral("label_PAR_TOBJ_TADJ_A11"));
    columns.add(0, settings);

    RowGroup limits(QStringLiteral("CH1 Actual Object Temperature Error Limits"), Headers::ActualNew, widths);
    limits.text(QStringLiteral("Upper Error Threshold [°C]"), QStringLiteral("label_PAR_TOBJECT1_OVER"));
    limits.text(QStringLiteral("Lower Error Threshold [°C]"), QStringLiteral("label_PAR_TOBJECT1_UNDER"));
    limits.text(QStringLiteral("Max Temp Change [°C/s]"), QStringLiteral("label_PAR_TO_MAX_RAMP1"));
    columns.add(0, limits);

    RowGroup stability(QStringLiteral("CH1 Object Temperature Stability Indicator Settings"),
                       Headers::ActualNew, widths);
    stability.text(QStringLiteral("Temperature Deviation [°C]"),
                   QStringLiteral("label_PAR_STABILITY_IND_TEMP1"));
    stability.text(QStringLiteral("Min Time in Window [s]"), QStringLiteral("label_PAR_STABILITY_IND_TIME1"));
    stability.text(QStringLiteral("Max Stabilization Time [s]"),
                   QStringLiteral("label_PAR_STABILITY_IND_MAXT1"));
    columns.add(0, stability);

    // The limits have no entries, hence no headings and an entry width of 0.
    RowGroup range(QStringLiteral("CH1 Object Temperature Measurement Limits"), Headers::None, {230, 100, 0});
    range.display(QStringLiteral("Sensor Type:"), QStringLiteral("label_ObjectSensorType1"),
                  QStringLiteral("N/A"));
    range.display(QStringLiteral("Highest Voltage [V]"), QStringLiteral("label_PAR_TOBJ_MAX_U1"));
    range.display(QStringLiteral("Lowest Voltage [V]"), QStringLiteral("label_PAR_TOBJ_MIN_U1"));
    range.display(QStringLiteral("Lowest Resistance [Ω]"), QStringLiteral("label_PAR_TOBJ_MIN_R1"));
    range.display(QStringLiteral("Highest Resistance [Ω]"), QStringLiteral("label_PAR_TOBJ_MAX_R1"));
    // This row and the next belong to the ends of the ADC range and are not sorted by temperature:
    // where the reading falls as the temperature rises, this one is the higher.
    range.display(QStringLiteral("Temperature at lowest ADC [°C]"), QStringLiteral("label_PAR_TOBJ_MIN_T1"));
    range.display(QStringLiteral("Temperature at highest ADC [°C]"), QStringLiteral("label_PAR_TOBJ_MAX_T1"));
    columns.add(1, range);

    columns.finish();
    return page;
}

}  // namespace soltara::pages
