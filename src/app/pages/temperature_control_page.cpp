/*
 * Lays out the temperature controller settings as groups of label and entry rows in two columns.
 * Each group is filled row by row, in the order shown on screen, and then handed to a column,
 * which stacks it below the groups added before. The RowGroup objects are local helpers: the
 * column receives their group box, which outlives them as part of the page. finish() closes the
 * columns after the last group.
 */
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildTemperatureControlPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Temp_PID"), QStringLiteral("Temperature Control"));
    PageColumns columns(page, 2);
    // Shared by the groups of both columns, so that their captions, values and entries line up; a
    // group with other widths would break that line.
    const Columns widths{230, 100, 200};

    RowGroup nominal(QStringLiteral("CH1 Nominal Temperature"), Headers::ActualNew, widths);
    // The label name also determines the name of the entry: label_PAR_TEMP1_REGUL_NOM goes with
    // textBox_PAR_TEMP1_REGUL_NOM. Renaming the label therefore renames the text box too.
    nominal.text(QStringLiteral("Target Object Temp [°C]"), QStringLiteral("label_PAR_TEMP1_REGUL_NOM"));
    nominal.text(QStringLiteral("Coarse Temp Ramp [°C/s]"), QStringLiteral("label_PAR_TEMP1_NOM_RAMP_S2"));
    nominal.text(QStringLiteral("Proximity Width [°C]"), QStringLiteral("label_PAR_TEMP1_NOM_RAMP_T"));
    columns.add(0, nominal);

    RowGroup pid(QStringLiteral("CH1 Temperature Controller PID Values"), Headers::ActualNew, widths);
    pid.text(QStringLiteral("Kp [%/°C]"), QStringLiteral("label_PAR_TEMP1_REGUL_KP"));
    pid.text(QStringLiteral("Ti [s]"), QStringLiteral("label_PAR_TEMP1_REGUL_TI"));
    pid.text(QStringLiteral("Td [s]"), QStringLiteral("label_PAR_TEMP1_REGUL_TD"));
    pid.text(QStringLiteral("D Part Damping PT1 [..]"), QStringLiteral("label_PAR_TEMP1_REGUL_D_PT1"));
    columns.add(0, pid);

    RowGroup feedforward(QStringLiteral("CH1 Temperature Controller LD Power Feedforward"),
                         Headers::ActualNew, widths);
    feedforward.text(QStringLiteral("X [A/W]"), QStringLiteral("label_PAR_LDD_FEEDFORWARD_X_TEC"));
    columns.add(0, feedforward);

    RowGroup model(QStringLiteral("CH1 Modelization for Thermal Power Control"), Headers::ActualNew, widths);
    // The row has no caption of its own because the group title already says what is chosen.
    model.choice(QString(), QStringLiteral("label_PAR_MODELIZATION_MODE1"));
    columns.add(1, model);

    RowGroup peltier(QStringLiteral("CH1 Peltier Characteristics"), Headers::ActualNew, widths);
    peltier.text(QStringLiteral("Maximal Current Imax [A]"), QStringLiteral("label_PAR_PELT1_MAXI"));
    peltier.text(QStringLiteral("Delta Temp dTmax [°C]"), QStringLiteral("label_PAR_PELT1_MAXDT"));
    // A drop-down instead of a text box, so its entry is named with the comboBox_ prefix and
    // starts with the "no change" item.
    peltier.choice(QStringLiteral("Positive Current is"), QStringLiteral("label_PAR_PELT_POLARITY1"));
    columns.add(1, peltier);

    RowGroup resistor(QStringLiteral("CH1 Resistor Characteristics"), Headers::ActualNew, widths);
    resistor.text(QStringLiteral("Resistance [Ω]"), QStringLiteral("label_PAR_RESISTOR_RESISTANCE1"));
    resistor.text(QStringLiteral("Maximal Current [A]"), QStringLiteral("label_PAR_RESISTOR_MAXI1"));
    // The left column got index 0, the right one has index 1; the order of these calls sets the
    // order from top to bottom.
    columns.add(1, resistor);

    RowGroup bounds(QStringLiteral("CH1 Peltier, Heat Only - Cool Only Boundaries"), Headers::ActualNew,
                    widths);
    bounds.text(QStringLiteral("Upper Boundary [°C]"), QStringLiteral("label_PAR_COOLHEAT_ONLY_HIGHT1"));
    bounds.text(QStringLiteral("Lower Boundary [°C]"), QStringLiteral("label_PAR_COOLHEAT_ONLY_LOWT1"));
    columns.add(1, bounds);

    columns.finish();
    return page;
}

}  // namespace soltara::pages
