/*
 * Builds the Monitor tab, which shows temperatures, versions, output stage, supplies, controller
 * status, sensor readings and errors in three columns and takes no input. Value rows come from
 * `display()`, so none has an entry beside it. `display()` returns the value label, which lets the
 * rows that supply a monitor history title chain `setAccessibleName()` onto it.
 */
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildMonitorPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Monitor"), QStringLiteral("Monitor"));
    PageColumns columns(page, 3);
    // An entry width of 0 marks groups without entries: `RowGroup` then gives the spare width to
    // the empty third column. A `text()` or `choice()` row added here would get an entry fixed at
    // width 0.
    const Columns widths{250, 90, 0};

    // The accessible names are the column titles of the monitor history.
    RowGroup measurement(QStringLiteral("CH1 Temperature Measurement"), Headers::None, widths);
    // The accessible name is set apart from the visible caption: it names the channel and leaves
    // out the unit. Rewording the caption therefore does not rename the history column.
    measurement
        .display(QStringLiteral("Object Temperature [°C]"), QStringLiteral("label_PAR_OBJ1_TEMPERATURE"))
        ->setAccessibleName(QStringLiteral("CH 1 Object Temperature"));
    columns.add(0, measurement);

    RowGroup versions(QStringLiteral("Firmware and Hardware Versions"), Headers::None, widths);
    versions.display(QStringLiteral("Device Type  [..]"), QStringLiteral("label_Mon_PAR_DEVICE_TYPE"));
    versions.display(QStringLiteral("Firmware Version  [..]"), QStringLiteral("label_uc_Version"));
    versions.display(QStringLiteral("Firmware Build Number [..]"), QStringLiteral("label_uc_BuildNumber"));
    versions.display(QStringLiteral("Min Version for Firmware Downgrade [..]"),
                     QStringLiteral("label_PAR_MIN_FW_VERSION_Moni"));
    // The `labelM_` prefix works here because `display()` takes the name as it is. Rows with
    // entries go through `entryName()`, which asserts a `label_` prefix.
    versions.display(QStringLiteral("Hardware Version [..]"), QStringLiteral("labelM_PAR_VER_HW_VERSION"));
    versions.display(QStringLiteral("Serial Number [..]"), QStringLiteral("labelM_PAR_VER_HW_SERNR"));
    columns.add(0, versions);

    RowGroup control(QStringLiteral("CH1 Temperature Control"), Headers::None, widths);
    control
        .display(QStringLiteral("Target Object Temperature [°C]"), QStringLiteral("label_TargetObjectTemp1"))
        ->setAccessibleName(QStringLiteral("CH 1 Target Object Temperature"));
    // The history title drops "Object" from the caption, so titles cannot be derived by just
    // stripping the unit.
    control
        .display(QStringLiteral("(Ramp) Nominal Object Temperature [°C]"),
                 QStringLiteral("label_PAR_TEMP1_NOM_RAMP_NOM"))
        ->setAccessibleName(QStringLiteral("CH 1 (Ramp) Nominal Temperature"));
    control
        .display(QStringLiteral("Thermal Power Model Current [A]"),
                 QStringLiteral("label_PAR_PELT1_NORM_INOM"))
        ->setAccessibleName(QStringLiteral("CH 1 Thermal Power Model Current"));
    columns.add(0, control);

    RowGroup output(QStringLiteral("CH1 Output Stage Monitoring"), Headers::None, widths);
    output.display(QStringLiteral("Actual Output Current [A]"), QStringLiteral("label_PAR_TEC1_Act_I"))
        ->setAccessibleName(QStringLiteral("CH 1 Actual Output Current"));
    output.display(QStringLiteral("Actual Output Voltage [V]"), QStringLiteral("label_PAR_TEC1_Act_U"))
        ->setAccessibleName(QStringLiteral("CH 1 Actual Output Voltage"));
    columns.add(1, output);

    // The only group in this function that is given an object name, so it alone can be found by
    // name.
    RowGroup power(QStringLiteral("Power Supplies and Temperature"), Headers::None, widths,
                   QStringLiteral("groupBox_Moni_Power"));
    power.display(QStringLiteral("Driver Input Voltage [V]"), QStringLiteral("label_MPWR"))
        ->setAccessibleName(QStringLiteral("Driver Input Voltage"));
    // This row and the next carry no accessible name, unlike their neighbours, and so supply no
    // history title.
    power.display(QStringLiteral("Medium Internal Supply [V]"), QStringLiteral("label_M10V"));
    power.display(QStringLiteral("3.3V Internal Supply [V]"), QStringLiteral("label_M33V"));
    power.display(QStringLiteral("Device Temperature [°C]"), QStringLiteral("label_MoniBasePlateTemp"))
        ->setAccessibleName(QStringLiteral("Device Temperature"));
    columns.add(1, power);

    RowGroup pid(QStringLiteral("CH1 Temperature Controller PID Status"), Headers::None, widths);
    pid.display(QStringLiteral("PID Upper Limitation [%]"), QStringLiteral("label_PAR_PID_LIM_P1"));
    pid.display(QStringLiteral("PID Lower Limitation [%]"), QStringLiteral("label_PAR_PID_LIM_N1"));
    pid.display(QStringLiteral("PID Control Variable [%]"), QStringLiteral("label_PAR_TEMP1_CTRL_VAR"))
        ->setAccessibleName(QStringLiteral("CH 1 PID Control Variable"));
    columns.add(1, pid);

    RowGroup tempMode(QStringLiteral("Device Temperature Mode (Standard or Extended)"), Headers::None,
                      widths);
    tempMode.display(QStringLiteral("Maximum Device Temperature [°C]"),
                     QStringLiteral("label_PAR_DEV_TEMPM_TLIMIT"));
    tempMode.display(QStringLiteral("Maximum Output Current [A]"),
                     QStringLiteral("label_PAR_DEV_TEMPM_ILIMIT"));
    columns.add(1, tempMode);

    // Shares its title with the first group on the tab; the label names tell the two apart, not
    // the titles.
    RowGroup sensor(QStringLiteral("CH1 Temperature Measurement"), Headers::None, widths);
    // The rows follow a reading from the raw ADC value through voltage and resistance to
    // temperature.
    sensor.display(QStringLiteral("Object Sensor Raw ADC Value [..]"),
                   QStringLiteral("label_MoniTempObj1_ADC"));
    sensor.display(QStringLiteral("Object Differential Voltage [V]"), QStringLiteral("label_PAR_TOBJ_U1"));
    sensor.display(QStringLiteral("Object Sensor Resistance [Ω]"), QStringLiteral("label_PAR_TOBJ_R1"));
    sensor.display(QStringLiteral("Object Sensor Temperature [°C]"),
                   QStringLiteral("label_PAR_OBJECT_MEAS_T1"));
    columns.add(2, sensor);

    RowGroup sum(QStringLiteral("Output Stage Monitoring"), Headers::None, widths);
    sum.display(QStringLiteral("Actual Output Current (CH1 + CH2) [A]"),
                QStringLiteral("label_PAR_OUT_CURRENT_SUM"));
    columns.add(2, sum);

    // The suffix has to differ from the `_2` that the Main tab passes for the same group, or four
    // labels would have the same names on both tabs.
    columns.add(2, makeErrorStatusGroup(QStringLiteral(""), widths));

    columns.finish();
    return page;
}

}  // namespace soltara::pages
