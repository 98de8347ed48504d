// Every control of the window against the layout as designed: name, kind, caption, initial text,
// items, enabled state and the page it sits on.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <qcustomplot.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <string>

#include "app/access_levels.h"
#include "app/control_listing.h"
#include "presentation/binding_table.h"
#include "support/label_fit.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

// One row of the design, compared field by field with what describeControl reports for the control
// of that name. Rows are filled by position, so the order of the fields here must match the braces
// in Layout::page and Layout::add.
struct Expected
{
    // Object name of the tab page the control lies on, or "window" for one outside the pages. For
    // a tab page itself this is its container: "window" for a main page, "tabPage_Advanced" for
    // the inner ones.
    QString page;
    // Key of the row: it finds the widget and must be unique in the whole list.
    QString name;
    QString kind;
    // Compared character by character, so units and runs of spaces count: "Set Voltage   [V]" has
    // three spaces.
    QString caption;
    // What the control shows at the start, in the listing's terms: "checked" or "unchecked" for a
    // check box, "0..100" for a progress bar, the current item for a drop-down. It is empty for a
    // button or group box, whose text is the caption.
    QString initial;
    // Drop-down items in order, including the blank first one where there is one; empty for other
    // kinds.
    QStringList items;
    bool enabled = true;
};

// Builds the expectation the way the layout is written down: rows of caption, value label and entry.
class Layout
{
public:
    // Filled in the order of the calls. The test looks each row up by name, so this order decides
    // only which mismatch is reported first, not the result.
    std::vector<Expected> rows;

    /// A tab page; the controls that follow lie on it. Inner pages name their outer page.
    void page(const char* name, const char* caption, const char* outer = "window")
    {
        // The row is filed under the outer page, not under page_, which still names the page
        // before. Going through add would place "tabPage_Monitor" on "tabPage_Main".
        rows.push_back({QLatin1String(outer),
                        QLatin1String(name),
                        QStringLiteral("tab page"),
                        QString::fromUtf8(caption),
                        {},
                        {},
                        true});
        // From here on add files rows under this page, so moving a line past a page call changes
        // the page it is expected on. Coming back to an outer page would need a second row of the
        // same name, which the test rejects; the rows of an outer page therefore come before its
        // inner pages.
        page_ = QLatin1String(name);
    }

    // The helpers from display to groupBox end here, so page_ and the text conversion are applied
    // in one place. Names and kinds are read as Latin-1, captions and initial texts as UTF-8,
    // which keeps "°" and "Ω" intact. The strings are copied into the row, so callers may pass
    // temporaries.
    void add(const char* name, const char* kind, const char* caption, const char* initial,
             QStringList items = {}, bool enabled = true)
    {
        rows.push_back({page_, QLatin1String(name), QLatin1String(kind), QString::fromUtf8(caption),
                        QString::fromUtf8(initial), std::move(items), enabled});
    }
    // A value that is only shown: one label row and no entry. The caption gets no row of its own;
    // it is what the listing must report for the label. Start texts other than "NA", such as
    // "N/A", "0" or "-", are passed explicitly.
    void display(const char* caption, const char* label, const char* initial = "NA")
    {
        add(label, "label", caption, initial);
    }
    // A value that can be edited: two rows with one caption, a label starting at "?" and a text
    // box starting empty. The text box name is derived, so "label_PAR_TEC1_LIMIT_I" also demands
    // "textBox_PAR_TEC1_LIMIT_I".
    void setting(const char* caption, const char* label)
    {
        add(label, "label", caption, "?");
        // The derived name is a temporary string; its c_str() stays valid until the call ends, and
        // by then add has copied it.
        add(entry(label, "textBox").c_str(), "text box", caption, "");
    }
    // Like setting, but with a drop-down as the entry, expected to start on a blank item. Lists
    // that start on a real item, such as "comboBox_FastChartNrOfPoints", go through add instead.
    void choice(const char* caption, const char* label, QStringList items)
    {
        add(label, "label", caption, "?");
        // Changes only this call's copy: the list is taken by value, so offOn can be passed again
        // and again without gathering blanks. {"Off", "On"} becomes {"", "Off", "On"}.
        items.prepend(QString());
        add(entry(label, "comboBox").c_str(), "drop-down", caption, "", items);
    }
    void button(const char* name, const char* caption, bool enabled = true)
    {
        add(name, "button", caption, "", {}, enabled);
    }
    // The state is expected as a word in the initial text, since Expected has no field for it.
    // Checked and enabled are independent: the Chart page has boxes that are checked but disabled.
    void checkBox(const char* name, const char* caption, bool checked, bool enabled = true)
    {
        add(name, "check box", caption, checked ? "checked" : "unchecked", {}, enabled);
    }
    // For an entry that has no "?" label beside it, or that starts with a text or disabled, which
    // setting cannot express.
    void textBox(const char* name, const char* caption, const char* initial = "", bool enabled = true)
    {
        add(name, "text box", caption, initial, {}, enabled);
    }
    void groupBox(const char* name, const char* title, bool enabled = true)
    {
        add(name, "group box", title, "", {}, enabled);
    }

private:
    // Swaps the leading "label" for the entry's prefix and keeps the rest: "label_PAR_LDD_MODE_2"
    // loses five characters and gives "comboBox_PAR_LDD_MODE_2". Those five are dropped unchecked,
    // so the name must begin with "label"; one shorter than that makes substr throw.
    static std::string entry(const char* label, const char* prefix)
    {
        return prefix + std::string(label).substr(std::string("label").size());
    }

    // Starts as "window", so the status strip rows, added before the first page call, are expected
    // outside the pages.
    QString page_ = QStringLiteral("window");
};

// Reads the texts as UTF-8 and keeps their order, which matters because the lists are compared
// item by item.
QStringList items(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

// The whole design as data. Adding, renaming or removing a named control in the window needs the
// same change here, since the test checks in both directions. A call adds one row, or two for
// setting and choice.
std::vector<Expected> designedLayout()
{
    Layout l;
    const QStringList offOn = items({"Off", "On"});

    // Status strip.
    l.add("tabControl1", "tab control", "", "");
    l.add("label_status", "label", "", "");
    l.button("button_ImportConfig", "Import Config");
    // Read, export and write are expected disabled in a freshly built window, while import, login
    // and reset are enabled.
    l.button("button_ReadConfig", "Read Config", false);
    l.add("label_connect", "label", "", "Connect: ");
    l.add("panel_connect", "panel", "", "");
    l.add("label_DriverStatus", "label", "", "");
    l.textBox("textBox_login", "");
    l.button("button_login", "Login");
    l.add("label_AccessLevel", "label", "", "Basic");
    l.add("label369", "label", "", "CH1");
    l.add("label_Bar_ObjectTemp1", "label", "", "Object T");
    l.add("label_Bar_ActCurrent1", "label", "", "Act Current");
    l.add("label_Bar_ActVoltage1", "label", "", "Act Voltage");
    l.button("button_Reset", "Reset");
    l.button("button_ExportConfig", "Export Config", false);
    l.button("button_WriteConfig", "Write Config", false);

    l.page("tabPage_Main", "Main");
    l.add("pictureBox2", "picture", "", "");
    // Values on this page that also appear on another carry the suffix "_2", as object names must
    // be unique: the serial number is "labelM_PAR_VER_HW_SERNR" on the Monitor page. The "labelM"
    // names are used with display only, so no entry name is derived from them.
    l.display("Serial Number [..]", "labelM_PAR_VER_HW_SERNR_2");
    l.display("Firmware Version [..]", "label_uc_Version_2");
    l.display("Laser On/Off Status", "label_PAR_LDD_EN_STATUS_2");
    l.display("Laser Module Temperature [°C]", "label_PAR_OBJ1_TEMPERATURE_2");
    l.display("Controller Temperature [°C]", "label_MoniBasePlateTemp_2");
    l.display("Laser Hour Meter [h]", "label_PAR_LDD_HMETER_TOTAL_2");
    // An editable twin: the label and the derived drop-down both carry the suffix,
    // "comboBox_PAR_LDD_MODE_2" here beside "comboBox_PAR_LDD_MODE" on the LDD page, so each
    // page's control is found separately.
    l.choice("Modulation Mode", "label_PAR_LDD_MODE_2", items({"Analog", "Digital"}));
    l.choice("Pulse Enable", "label_PAR_LDD_DIG_PULSE_EN_2", offOn);
    l.setting("On Time [ms]", "label_PAR_LDD_DIG_ON_TIME_2");
    l.setting("Off Time [ms]", "label_PAR_LDD_DIG_OFF_TIME_2");
    l.choice("Digital Enable 1", "label_PAR_LDD_DIG_EN1_2", offOn);
    l.setting("Power Value 1 [%]", "label_PAR_LDD_DIG_VAL_PERCENT1_2");
    l.choice("Digital Enable 2", "label_PAR_LDD_DIG_EN2_2", offOn);
    l.setting("Power Value 2 [%]", "label_PAR_LDD_DIG_VAL_PERCENT2_2");
    l.choice("Digital Enable 3", "label_PAR_LDD_DIG_EN3_2", offOn);
    l.setting("Power Value 3 [%]", "label_PAR_LDD_DIG_VAL_PERCENT3_2");
    l.display("Error Number [..]", "label_CurrentErrorNumber_2");
    l.display("Error Instance [..]", "label_PAR_ERROR_INSTANCE_2");
    l.display("Error Parameter [..]", "label_PAR_ERROR_PARAMETER_2");
    // Has no caption and is expected empty rather than "NA", so add is used instead of display.
    l.add("label_ErrorDescription_2", "label", "", "");

    l.page("tabPage_Monitor", "Monitor");
    l.display("Object Temperature [°C]", "label_PAR_OBJ1_TEMPERATURE");
    l.display("Device Type  [..]", "label_Mon_PAR_DEVICE_TYPE");
    l.display("Firmware Version  [..]", "label_uc_Version");
    l.display("Firmware Build Number [..]", "label_uc_BuildNumber");
    l.display("Min Version for Firmware Downgrade [..]", "label_PAR_MIN_FW_VERSION_Moni");
    l.display("Hardware Version [..]", "labelM_PAR_VER_HW_VERSION");
    l.display("Serial Number [..]", "labelM_PAR_VER_HW_SERNR");
    l.display("Target Object Temperature [°C]", "label_TargetObjectTemp1");
    l.display("(Ramp) Nominal Object Temperature [°C]", "label_PAR_TEMP1_NOM_RAMP_NOM");
    l.display("Thermal Power Model Current [A]", "label_PAR_PELT1_NORM_INOM");
    l.display("Actual Output Current [A]", "label_PAR_TEC1_Act_I");
    l.display("Actual Output Voltage [V]", "label_PAR_TEC1_Act_U");
    // A group box gets a row but does not become a page: the rows after it stay on
    // "tabPage_Monitor".
    l.groupBox("groupBox_Moni_Power", "Power Supplies and Temperature");
    l.display("Driver Input Voltage [V]", "label_MPWR");
    l.display("Medium Internal Supply [V]", "label_M10V");
    l.display("3.3V Internal Supply [V]", "label_M33V");
    l.display("Device Temperature [°C]", "label_MoniBasePlateTemp");
    l.display("PID Upper Limitation [%]", "label_PAR_PID_LIM_P1");
    l.display("PID Lower Limitation [%]", "label_PAR_PID_LIM_N1");
    l.display("PID Control Variable [%]", "label_PAR_TEMP1_CTRL_VAR");
    l.display("Maximum Device Temperature [°C]", "label_PAR_DEV_TEMPM_TLIMIT");
    l.display("Maximum Output Current [A]", "label_PAR_DEV_TEMPM_ILIMIT");
    l.display("Object Sensor Raw ADC Value [..]", "label_MoniTempObj1_ADC");
    l.display("Object Differential Voltage [V]", "label_PAR_TOBJ_U1");
    l.display("Object Sensor Resistance [Ω]", "label_PAR_TOBJ_R1");
    l.display("Object Sensor Temperature [°C]", "label_PAR_OBJECT_MEAS_T1");
    l.display("Actual Output Current (CH1 + CH2) [A]", "label_PAR_OUT_CURRENT_SUM");
    l.display("Error Number [..]", "label_CurrentErrorNumber");
    l.display("Error Instance [..]", "label_PAR_ERROR_INSTANCE");
    l.display("Error Parameter [..]", "label_PAR_ERROR_PARAMETER");
    l.add("label_ErrorDescription", "label", "", "");

    l.page("tabPage_Chart", "Chart");
    l.add("chart1", "chart", "", "");
    // The three curve boxes are checked yet disabled at the start, unlike those of the Fast Chart
    // page, which are enabled and leave the control variable unchecked.
    l.checkBox("checkBox_Chart_ObjTemp1", "Object Temp 1", true, false);
    l.checkBox("checkBox_Chart_Current1", "Output Current 1", true, false);
    l.checkBox("checkBox_Chart_CtrVar1", "Control Variable 1", true, false);
    l.textBox("textBox_Chart_Temp_NrOfPoints", "Chart Area [min]", "10");
    l.button("button_Chart_Temp_Set", "Set");
    l.checkBox("checkBox_Chart_Temp_AutoScroll", "Auto Scroll", true);
    // Each value axis has one such box and a pair of limits. The limits are expected filled in
    // although automatic scaling starts checked: 0 to 200 for the temperature axis, 0 to 10 and
    // -100 to 100 for the left and right auxiliary axes.
    l.checkBox("checkBox_Chart_Temp_Left_AutoScale", "Auto Scale", true);
    l.textBox("textBox_Chart_Temp_Left_Max", "Max", "200");
    l.textBox("textBox_Chart_Temp_Left_Min", "Min", "0");
    l.checkBox("checkBox_Chart_Aux_Left_AutoScale", "Auto Scale", true);
    l.textBox("textBox_Chart_Aux_Left_Max", "Max", "10");
    l.textBox("textBox_Chart_Aux_Left_Min", "Min", "0");
    l.checkBox("checkBox_Chart_Aux_Right_AutoScale", "Auto Scale", true);
    l.textBox("textBox_Chart_Aux_Right_Max", "Max", "100");
    l.textBox("textBox_Chart_Aux_Right_Min", "Min", "-100");

    l.page("tabPage_FastChart", "Fast Chart");
    l.add("chart2", "chart", "", "");
    l.button("button_FastChartLoadData", "Load Data");
    // Not a choice: the list has no blank item, it starts on its first entry, "100", and no "?"
    // label is paired with it.
    l.add("comboBox_FastChartNrOfPoints", "drop-down", "Nr of Points", "100",
          items({"100", "500", "1000", "2000", "4000", "10000"}));
    l.add("label_FastChart_PointsInCache", "label", "", "Points in cache: 0");
    l.checkBox("checkBox_FastChart_ObjTemp1", "Object Temp 1", true);
    l.checkBox("checkBox_FastChart_Current1", "Output Current 1", true);
    l.checkBox("checkBox_FastChart_CtrlV1", "Control Variable 1", false);
    l.checkBox("checkBox_FastChart_ObjT_AutoScale", "Auto Scale", true);
    l.textBox("textBox_FastChart_ObjT_Max", "Max", "200");
    l.textBox("textBox_FastChart_ObjT_Min", "Min", "0");
    l.checkBox("checkBox_FastChart_Current_AutoScale", "Auto Scale", true);
    l.textBox("textBox_FastChart_Current_Max", "Max", "10");
    l.textBox("textBox_FastChart_Current_Min", "Min", "0");
    l.checkBox("checkBox_FastChart_CtrlV_AutoScale", "Auto Scale", true);
    l.textBox("textBox_FastChart_CtrlV_Max", "Max", "100");
    l.textBox("textBox_FastChart_CtrlV_Min", "Min", "-100");

    // Name and caption differ here. Lookups and the page field of the rows below use the name;
    // only this page's own row holds "Operation".
    l.page("tabPage_Settings", "Operation");
    l.choice("CH1 Output Stage Control Input Selection", "label_PAR_TEC1_MODE",
             items({"Static Current/Voltage", "Live Current/Voltage", "Temperature Controller"}));
    l.setting("Device Address [..]", "label_PAR_RS485_1_ADDRESS");
    l.choice("Output Enable", "label_PAR_TEC_EN1",
             items({"Static OFF", "Static ON", "Live OFF/ON", "HW Enable"}));
    l.setting("Base Baud Rate* [..]", "label_PAR_UART_BAUDRATE1");
    l.setting("Set Current** [A]", "label_PAR_TEC1_Set_I");
    l.setting("Set Voltage   [V]", "label_PAR_TEC1_Set_U");
    l.setting("Timeout [s]", "label_PAR_CONECT_WATCH_DOG");
    l.setting("Current Limitation [A]", "label_PAR_TEC1_LIMIT_I");
    l.setting("Voltage Limitation [V]", "label_PAR_TEC1_LIMIT_U");
    l.setting("Current Error Threshold [A]", "label_PAR_TEC1_ERRORLIMIT_I");
    l.setting("Voltage Error Threshold [V]", "label_PAR_TEC1_ERRORLIMIT_U");

    l.page("tabPage_Temp_PID", "Temperature Control");
    l.setting("Target Object Temp [°C]", "label_PAR_TEMP1_REGUL_NOM");
    l.setting("Coarse Temp Ramp [°C/s]", "label_PAR_TEMP1_NOM_RAMP_S2");
    l.setting("Proximity Width [°C]", "label_PAR_TEMP1_NOM_RAMP_T");
    l.setting("Kp [%/°C]", "label_PAR_TEMP1_REGUL_KP");
    l.setting("Ti [s]", "label_PAR_TEMP1_REGUL_TI");
    l.setting("Td [s]", "label_PAR_TEMP1_REGUL_TD");
    l.setting("D Part Damping PT1 [..]", "label_PAR_TEMP1_REGUL_D_PT1");
    l.setting("X [A/W]", "label_PAR_LDD_FEEDFORWARD_X_TEC");
    l.choice("CH1 Modelization for Thermal Power Control", "label_PAR_MODELIZATION_MODE1",
             items({"Peltier, Full Control", "Peltier, Heat Only - Cool Only", "Resistor, Heat Only"}));
    l.setting("Maximal Current Imax [A]", "label_PAR_PELT1_MAXI");
    l.setting("Delta Temp dTmax [°C]", "label_PAR_PELT1_MAXDT");
    l.choice("Positive Current is", "label_PAR_PELT_POLARITY1", items({"Cooling", "Heating"}));
    l.setting("Resistance [Ω]", "label_PAR_RESISTOR_RESISTANCE1");
    l.setting("Maximal Current [A]", "label_PAR_RESISTOR_MAXI1");
    l.setting("Upper Boundary [°C]", "label_PAR_COOLHEAT_ONLY_HIGHT1");
    l.setting("Lower Boundary [°C]", "label_PAR_COOLHEAT_ONLY_LOWT1");

    l.page("tabPage_TemperatureObject", "Object Temperature");
    l.setting("Temperature Offset [°C]", "label_PAR_TOBJ_TADJ_A01");
    l.setting("Temperature Gain [°C/°C]", "label_PAR_TOBJ_TADJ_A11");
    l.setting("Upper Error Threshold [°C]", "label_PAR_TOBJECT1_OVER");
    l.setting("Lower Error Threshold [°C]", "label_PAR_TOBJECT1_UNDER");
    l.setting("Max Temp Change [°C/s]", "label_PAR_TO_MAX_RAMP1");
    l.setting("Temperature Deviation [°C]", "label_PAR_STABILITY_IND_TEMP1");
    l.setting("Min Time in Window [s]", "label_PAR_STABILITY_IND_TIME1");
    l.setting("Max Stabilization Time [s]", "label_PAR_STABILITY_IND_MAXT1");
    // This label starts as "N/A", with the slash, while the ones below take display's default
    // "NA"; the comparison tells them apart.
    l.display("Sensor Type:", "label_ObjectSensorType1", "N/A");
    l.display("Highest Voltage [V]", "label_PAR_TOBJ_MAX_U1");
    l.display("Lowest Voltage [V]", "label_PAR_TOBJ_MIN_U1");
    l.display("Lowest Resistance [Ω]", "label_PAR_TOBJ_MIN_R1");
    l.display("Highest Resistance [Ω]", "label_PAR_TOBJ_MAX_R1");
    l.display("Temperature at lowest ADC [°C]", "label_PAR_TOBJ_MIN_T1");
    l.display("Temperature at highest ADC [°C]", "label_PAR_TOBJ_MAX_T1");

    l.page("tabPage_TemperatureSink", "Sink Temperature");
    l.setting("Fixed Temperature [°C]", "label_PAR_TSINK1_FIXED_TEMP");

    l.page("tabPage_AutoTuning", "Auto Tuning");
    l.add("comboBox_AutoTune_ThermalModelSpeed", "drop-down", "Thermal Model Speed", "Fast Model",
          items({"Fast Model", "Slow Model"}));
    l.button("button_AutoTune_Tuning_Start", "Start");
    l.button("button_AutoTune_Tuning_Stop", "Cancel");
    l.add("label_ATune_Hint", "label", "", "");
    l.add("progressBar_AutoTune", "progress bar", "", "0..100");
    l.add("label_AutoTune_Status", "label", "", "N/A");
    l.button("button_AutoTune_Copy", "Write Auto Tuning Results to TEC");
    // Captions need not be unique: "Kp" and "Ti" each appear twice in this group, and only the
    // object names, the second pair with "Slow" in them, tell the rows apart.
    l.display("Kp", "label_AutoTune_Kp", "N/A");
    l.display("Ti", "label_AutoTune_Ti", "N/A");
    l.display("Td", "label_AutoTune_Td", "N/A");
    l.display("Kp", "label_AutoTune_SlowKp", "N/A");
    l.display("Ti", "label_AutoTune_SlowTi", "N/A");
    l.checkBox("checkBox_AutoTuning_UseSlowPI_Values", "Use Slow PI Values", false);
    l.display("Recommended Value", "label_AutoTuning_DPartDampingValue", "N/A");
    l.checkBox("checkBox_AutoTuning_DPartDampingValue", "Use the Recommended Value", true);
    l.display("Coarse Temp Ramp", "label_AutoTune_RampMaxSpeed", "N/A");
    l.display("Proximity Width", "label_AutoTune_RampProxWidth", "N/A");
    l.checkBox("checkBox_AutoTune_UseRamp", "Use the Recommended Value", true);
    for (const char* raw :
         {"label_AutoTune_2a", "label_AutoTune_2d", "label_AutoTune_Ku", "label_AutoTune_Tu"}) {
        // These labels take the rest of their own name as caption: dropping the 15 characters of
        // "label_AutoTune_" turns "label_AutoTune_2a" into "2a".
        const QString caption = QLatin1String(raw).mid(int(qstrlen("label_AutoTune_")));
        // Expected disabled, which display cannot say, so add is called directly.
        l.add(raw, "label", qPrintable(caption), "N/A", {}, false);
    }

    l.page("tabPage_Maintenance", "Maintenance");
    // Value and entry are listed apart because setting would expect "?" here, not "0"; the names
    // still pair up as label and textBox. The same goes for the Ethernet address and the logging
    // interval below.
    l.display("Device to be Addressed [..]", "label_DeviceAddressForServiceCom", "0");
    l.textBox("textBox_DeviceAddressForServiceCom", "Device to be Addressed [..]");
    l.display("Communication Interface", "label_ServiceSoftware_Connection", "USB");
    l.add("comboBox_ServiceSoftware_Connection", "drop-down", "Communication Interface", "USB",
          items({"USB", "Ethernet"}));
    l.display("Ethernet Address [..]", "label_Ethernet_IP", "-");
    l.textBox("textBox_Ethernet_IP", "Ethernet Address [..]");
    l.button("button_SetDeviceAddressForServiceCom", "Set and Reconnect");
    // A row cannot say that this box is read-only; DropDownsAreFixedListsAndPasswordIsMasked
    // checks that.
    l.textBox("textBox_ApplicationArguments", "", "NA");
    l.button("button_ConnectionDoctor", "Connection Doctor");
    l.display("Logging Interval [s]", "label_MonitorLoggingInterval", "1");
    l.textBox("textBox_MonitorLoggingInterval", "Logging Interval [s]");
    l.button("button_SetMonitorlogIntervall", "Set");
    l.display("Number of Log Entries [..]", "label_Logger_AnzEntries", "0");
    l.checkBox("checkBox_ExportAllValuesToCSV", "Export all Monitor Values to CSV File (Debug)", false);
    l.button("button_ClearMonitorData", "Clear Data");
    l.button("button_ExportLoggedDataToCSV", "Export Logged Monitor Data to CSV File");
    // 86400 rows are 24 x 60 x 60 seconds at one row a second, which fits the start interval of
    // "1" above. The figure is part of the expected text, so a label with another bound fails
    // here.
    l.add("label_MonitorHistoryBound", "label", "", "Keeps the newest 86400 rows (24 h at 1 s)");
    l.textBox("textBox_BootloaderPath", "Path:");
    l.button("button_LoadHex", "Browse");
    l.add("progressBar_Bootloader", "progress bar", "", "0..100");
    l.button("button_UpdateDevice", "Update", false);
    l.add("label_BootloaderStatus", "label", "", "");
    l.button("button_DSO_StartLogging", "Start Logging");
    // Disabled until logging runs, unlike the stop button of the Debug page, which is expected
    // enabled from the start.
    l.button("button_DSO_StopLogging", "Stop Logging", false);
    l.display("Number of Log Entries [..]", "label_DSO_NrOfLogEntrys", "0");
    l.button("button_create_vexaparFile", "Create File", false);
    // Starts unchecked, and the four entries and the button that follow start disabled with it;
    // the option entry is already filled in with "0".
    l.checkBox("checkBox_Enable_SetAddress", "Enable (Disables all Service SW Functions)", false);
    l.textBox("textBox_SetAddress_DevType", "Device Type to be Addressed [..]", "", false);
    l.textBox("textBox_SetAddress_SN", "Device S/N to be Addressed [..]", "", false);
    l.textBox("textBox_SetAddress_Option", "Option (0 is default) [..]", "0", false);
    l.textBox("textBox_SetAddress_NewAddress", "New Device Address [..]", "", false);
    l.button("button_SetAddress_Set", "Send Broadcast (255) Package", false);
    // The entry is enabled while its button starts disabled.
    l.textBox("textBox_Send_vexapar_FileString", "");
    l.button("button_Send_vexapar_String", "Send String", false);

    l.page("tabPage_Advanced", "Advanced");
    // Listed before the inner pages, so that it is expected on "tabPage_Advanced" itself; the next
    // page call moves on to the first inner page.
    l.add("tabControl_Expert", "tab control", "", "");
    l.page("tabPage_TempMeas", "Temperature Measurement", "tabPage_Advanced");
    l.checkBox(
        "checkBox_ImportExpertSettings",
        "Import the Temerature Measurement settings only when the serial number of the connected device is "
        "equal to the serial number stored in the ini file",
        true);
    // With the blank item in front, the drop-down must hold eleven entries, the last two being
    // combinations rather than single gains.
    l.choice("PGA Gain*", "label_TempMeasCh1PGAGain",
             items({"1", "2", "4", "8", "16", "32", "64", "128", "1 or 8", "1 or 8 or 32"}));
    l.choice("PGA Bypass*", "label_PAR_TOBJ_PGA_BYPASS1", items({"Disabled", "Enabled"}));
    l.display("Current Source*", "label_TempMeasCh1_ISource", "?");
    // Expected with no items at all, not even the blank one, and disabled, so choice does not fit;
    // the label is listed by display with "?" in place of its default.
    l.add("comboBox_TempMeasCh1_ISource", "drop-down", "Current Source*", "", {}, false);
    l.display("Current Source 2 Out*", "label_PAR_TOBJ_IOUT21", "?");
    l.add("comboBox_PAR_TOBJ_IOUT21", "drop-down", "Current Source 2 Out*", "", {}, false);
    l.choice("Measurement Type*", "label_PAR_TOBJ_MEAS_TYPE1", items({"Resistance", "Voltage"}));
    l.setting("ADC Rs [Ω]", "label_PAR_VEXA_TOBJ_RV1");
    l.setting("ADC Rp [Ω]", "label_PAR_TOBJ_RP1");
    l.setting("ADC Calibration Offset", "label_PAR_TO1_ADCADJ_A0");
    l.setting("ADC Calibration Gain", "label_PAR_TO1_ADCADJ_A1");
    // The group and the three controls listed after it are each expected disabled; the note among
    // them tells the user why.
    l.groupBox("groupBox_ExpertTempLoadDefault", "Hardware depending Default Settings", false);
    l.add("comboBox_ExpertTempLoadDefault", "drop-down", "", "", {}, false);
    l.add("label_ExpertTempLoadDefault_Note", "label", "",
          "This option is only available when a device is connected.", {}, false);
    l.button("button_ExpertTempLoadDefault", "Load Settings", false);

    l.page("tabPage_TempConversion", "Temperature Conversion", "tabPage_Advanced");
    l.choice("Sensor Type Selection", "label_PAR_TOBJ_SENS_TYPE1",
             items({"NTC", "Pt100", "Pt1000", "Voltage"}));
    // Each pass lists a temperature and a resistance with their entries, four rows. The digit goes
    // before the closing "1": "3" gives "label_PAR_TOBJ_NTC_T31" and, through setting,
    // "textBox_PAR_TOBJ_NTC_T31".
    for (const char* digit : {"3", "2", "1"}) {
        l.setting("Temperature [°C]", (std::string("label_PAR_TOBJ_NTC_T") + digit + "1").c_str());
        l.setting("Resistance [Ω]", (std::string("label_PAR_TOBJ_NTC_R") + digit + "1").c_str());
    }
    l.setting("Reference Temp [°C]", "label_PAR_TOBJ_VOLT_CONV_RT1");
    l.setting("Reference Voltage [V]", "label_PAR_TOBJ_VOLT_CONV_RU1");
    l.setting("Temperature Slope [V/°C]", "label_PAR_TOBJ_VOLT_CONV_SLO1");

    l.page("tabPage_AdsSelfCheck", "ADS Self Check", "tabPage_Advanced");
    l.setting("Periodic Check (0=off) [s]", "label_PAR_ADS_SELFT_PERIOD1");
    // The label starts as "?" as in setting, but its partner is a button instead of an entry, so
    // the two are listed one by one.
    l.display("Trigger Self Check [..]", "label_PAR_ADS_SELFT_TRIGGER1", "?");
    l.button("button_PAR_ADS_SELFT_TRIGGER1", "Start (1)");
    l.choice("Throw Error on IRs fail", "label_PAR_ADS_SELFT_AUTOERR1", items({"No", "Yes"}));
    l.display("AVDD Voltage [V]", "label_PAR_ADS_SELFT_AVDD1");
    l.display("IRs (Current in Rs) [uA]", "label_PAR_ADS_SELFT_IRS1");
    l.display("VRef (ADS Reference Voltage) [V]", "label_PAR_ADS_SELFT_VREF1");

    l.page("tabPage_LUT", "Lookup Table", "tabPage_Advanced");
    l.textBox("textBox_LUT1_TableToExe", "Table ID to execute", "0");
    l.textBox("textBox_LUT1_NrOfRep", "Nr of Executions of the Repetition Field", "1");
    l.add("label_LUT_Hint1", "label", "", "");
    l.button("button_LUT1_Start", "Start");
    l.button("button_LUT1_Cancel", "Cancel");
    l.add("label_LUT1_Status", "label", "", "N/A");
    l.button("button_LUT_LoadCSVFile", "Load CSV File");
    l.button("button_LUT_Download", "Download", false);
    l.add("progressBar_LUT_Download", "progress bar", "", "0..100");
    l.add("label_LUT_Download_Info", "label", "", "");

    l.page("tabPage_Misc", "Misc", "tabPage_Advanced");
    l.choice("Observe Mode", "label_PAR_TOBJ_OBSERVE_MODE1", items({"Automatic", "Disabled", "Enabled"}));
    l.choice("Control Speed*", "label_PAR_TCTRL_CYCLE1", items({"10Hz", "80Hz/90Hz", "1Hz"}));
    l.choice("Source Selection", "label_PAR_OBJECT_ACT_SOURCE1", items({"Internal", "External", "CH2"}));
    l.choice("Save Data to Flash", "label_PAR_FLASH_SAVE_OFF", items({"Enabled", "Disabled"}));
    l.setting("Delay till Reset [s]", "label_PAR_AUTORESET_TIME");
    l.setting("Error Delay [ms]*", "label_PAR_SUPPLY_LIM_ERR_TIME1");
    l.choice("Mode", "label_PAR_DEV_TEMPM_MODE", items({"Standard", "Extended"}));

    l.page("tabPage_LDD", "LDD");
    // Three numbered groups of the same controls. A pass adds 18 rows: two for the choice, two for
    // each of the seven settings, one display label and one text box; 54 in all.
    for (const char* n : {"1", "2", "3"}) {
        const QString d = QLatin1String(n);
        // Puts the number in place of %1. arg replaces only a percent sign followed by a number,
        // so "Power Value %1 [%]" with "2" becomes "Power Value 2 [%]" and the unit survives. The
        // returned string lives until the end of the call it is used in, long enough for c_str().
        auto c = [&d](const char* text) { return QString::fromUtf8(text).arg(d).toStdString(); };
        l.choice(c("Digital Enable %1").c_str(), c("label_PAR_LDD_DIG_EN%1").c_str(), offOn);
        l.setting(c("Digital Input %1 [code]").c_str(), c("label_PAR_LDD_DIG_VAL_CODE%1").c_str());
        l.setting(c("Digital Input %1 [V]").c_str(), c("label_PAR_LDD_DIG_VAL_VOLT%1").c_str());
        l.display(c("Power Value %1 [%]").c_str(), c("label_PAR_LDD_DIG_VAL_PERCENT%1").c_str(), "?");
        // Listed by hand because setting would expect it enabled. Visibility is not part of a row;
        // a later test checks that the second of these entries is hidden.
        l.textBox(c("textBox_PAR_LDD_DIG_VAL_PERCENT%1").c_str(), c("Power Value %1 [%]").c_str(), "", false);
        l.setting(c("Cal OS %1 [code]").c_str(), c("label_PAR_LDD_CAL_OS_CODE%1").c_str());
        l.setting(c("Cal OS %1 [DAC V]").c_str(), c("label_PAR_LDD_CAL_OS_DACV%1").c_str());
        l.setting(c("Cal OS %1 [amp OS V]").c_str(), c("label_PAR_LDD_CAL_OS_VOS%1").c_str());
        l.setting(c("Cal Gain %1 [code]").c_str(), c("label_PAR_LDD_CAL_G_CODE%1").c_str());
        l.setting(c("Cal Gain %1 [Ohm]").c_str(), c("label_PAR_LDD_CAL_G_RES%1").c_str());
    }
    l.choice("Modulation Mode", "label_PAR_LDD_MODE", items({"Analog", "Digital"}));
    l.display("Total LD Power Supplies Current [A]", "label_PAR_LDD_I");
    l.display("Total LD Power Supplies Power [W]", "label_PAR_LDD_PWR");
    l.setting("LDD Power Supplies Power Limit [W]", "label_PAR_LDD_PWR_LIMIT");
    l.display("Laser On/Off Status", "label_PAR_LDD_EN_STATUS");
    l.display("Hour Meter [h]", "label_PAR_LDD_HMETER_TOTAL");
    l.choice("Pulse Enable", "label_PAR_LDD_DIG_PULSE_EN", offOn);
    l.setting("On Time [ms]", "label_PAR_LDD_DIG_ON_TIME");
    l.setting("Off Time [ms]", "label_PAR_LDD_DIG_OFF_TIME");

    l.page("tabPage_VEXA", "VEXA");
    l.setting("Output Power Limitation", "label_PAR_OUTPUT_POWER_LIMIT");
    l.setting("Min Firmware Version", "label_PAR_MIN_FW_VERSION");
    l.setting("Hardware Version*", "label_PAR_VER_HW_VERSION");
    l.setting("Serial Number*", "label_PAR_VER_HW_SERNR");
    l.setting("Device Type*", "label_PAR_DEVICE_TYPE");
    l.choice("Input Voltage Range*", "label_PAR_IN_VOLT_RANGE", items({"27V", "38V"}));
    l.choice("Hardware Test*", "label_PAR_HW_TEST_MODE", items({"Disabled", "IO Test", "LDD Test"}));
    l.choice("Ignore Branch ID", "label_PAR_IGNORE_BRANCH_ID", items({"No", "Yes"}));

    l.page("tabPage_Control", "Control");
    l.button("button_ResetDevice", "RS Reset Device");
    l.textBox("textBox_PramID", "Parameter ID", "1000");
    l.button("button_ParRead", "Read Parameter");
    l.textBox("textBox_ParInst", "Parameter Instance", "1");
    l.button("button_SetAsFloat32Param", "Set as FLOAT32 Parameter");
    l.textBox("textBox_ParValue", "Parameter Value", "0");
    l.button("button_SetAsint32Param", "Set as  INT32 Parameter");
    l.button("button_VexaParCom_ReadLimit", "Read Limit");
    l.add("listBox_QueryResult", "list box", "", "");
    l.checkBox("checkBox_DisableSericeCom", "Disable Service Communication", false);
    l.textBox("textBox_InitialComSpeed", "Initial Com Speed", "57600");
    l.textBox("textBox_HiComSpeed", "Hi Com Speed", "1000000");

    l.page("tabPage_Debug", "Debug");
    // The name begins with "textBox" but the kind differs, so add is used: the textBox helper
    // would expect "text box".
    l.add("textBox_debug", "multi-line text box", "", "");
    l.checkBox("checkBox_EnableDebugOutput", "checkBox_EnableDebugOutput", true);
    l.display("LHM Snakes", "label_PAR_LDD_HMETER_SNAKES");
    l.display("LHM Current Count", "label_PAR_LDD_HMETER_SNAKE_LEN");
    l.display("LHM Enable Flag", "label_PAR_LDD_HMETER_ENFLAG");
    l.button("button_StartLogFile", "Start Logging");
    l.button("button_StopLogFile", "Stop Logging");
    l.display("Log File:", "label_log_file", "N/A");
    l.groupBox("groupBox_SystemDebugValues", "System Debug Values");
    l.display("Main Process Execution Time AVG [us]", "label_PAR_SYSTICK_AVG_CYCLE");
    l.display("Main Process Execution Time Max [us]", "label_PAR_SYSTICK_MAX_CYCLE");
    l.display("UniqueId", "label_UniqueId");
    l.groupBox("groupBox_TEC1_DriverDebugVal", "CH1 Debug Values");
    l.display("U1A [V]", "label_PAR_DEBUG_U1A");
    l.display("I1A [A]", "label_PAR_DEBUG_I1A");
    l.display("U1B [V]", "label_PAR_DEBUG_U1B");
    l.display("SymCorr [PWM]", "label_PAR_SYM_CORR1");
    l.display("DSO measured by PC [Hz]", "label_TimeBase_DSO");
    l.display("CH1 Temp Control [Hz]", "label_TimeBase_TempCtrl1");
    return l.rows;
}

// Checks design and window against each other: the first loop finds and compares each row, the
// second makes sure that the registry holds no name beyond the rows. Without the first a control
// could go missing unnoticed, without the second one could be added.
TEST(Layout, EveryControlIsBuiltAsDesigned)
{
    test::Program fixture;
    const std::vector<Expected> expected = designedLayout();
    std::set<QString> names;
    for (const Expected& row : expected) {
        // Names the control in the failure messages of this pass, as most of the comparisons below
        // do not mention it.
        SCOPED_TRACE(row.name.toStdString());
        // insert reports false for a name that is already there. Without this a row listed twice
        // would be compared with the same widget again and pass. The set is needed once more in
        // the second loop.
        EXPECT_TRUE(names.insert(row.name).second) << "listed twice";
        const QWidget* widget = fixture.form->controls().find(row.name);
        // The rest of the pass needs a widget, so a missing control ends the whole test here. The
        // comparisons after it go on after a failure, so one control shows its differences
        // together.
        ASSERT_NE(widget, nullptr);
        const ControlInfo info = describeControl(widget);
        EXPECT_EQ(info.kind, row.kind);
        EXPECT_EQ(info.caption, row.caption);
        EXPECT_EQ(info.initialText, row.initial);
        EXPECT_EQ(info.items, row.items);
        EXPECT_EQ(info.enabled, row.enabled);
        EXPECT_EQ(info.page, row.page);
    }
    // Nothing named beyond the design: a stray name would shadow a control for the name lookups.
    for (const QWidget* widget : fixture.form->controls().all()) {
        // count on a set gives 0 or 1; 0 means that the control is in the window but not in the
        // design.
        EXPECT_TRUE(names.count(widget->objectName()) == 1) << widget->objectName().toStdString();
    }
}

// Covers what a row of the layout cannot hold: whether a drop-down accepts typed text, how the
// password is shown, read-only state and visibility.
TEST(Layout, DropDownsAreFixedListsAndPasswordIsMasked)
{
    test::Program fixture;
    for (const QWidget* widget : fixture.form->controls().all()) {
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            EXPECT_FALSE(combo->isEditable()) << combo->objectName().toStdString();
        }
    }
    auto* login = fixture.get<QLineEdit>("textBox_login");
    EXPECT_EQ(login->echoMode(), QLineEdit::Password);
    // Asks the style, as it applies to this very box, which character hides the password. The hint
    // is a character code, hence the conversion of '*' to int, 42.
    EXPECT_EQ(login->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, login), int('*'));
    EXPECT_TRUE(fixture.get<QLineEdit>("textBox_ApplicationArguments")->isReadOnly());
    // The power value entries of the LDD page exist for their names only.
    EXPECT_FALSE(describeControl(fixture.get<QLineEdit>("textBox_PAR_LDD_DIG_VAL_PERCENT2")).visible);
    // The counterpart from the same page: if entries on an unopened page were reported as hidden,
    // the check above would prove nothing.
    EXPECT_TRUE(describeControl(fixture.get<QLineEdit>("textBox_PAR_LDD_DIG_VAL_CODE2")).visible);
}

// The column name is read from the label's accessible name. Labels that show one value on two
// pages, with and without "_2", must carry the same column name, and a label without a column must
// have an empty one.
TEST(Layout, MonitoredValuesCarryTheirHistoryColumnNames)
{
    test::Program fixture;
    const std::pair<const char*, const char*> named[] = {
        {"label_PAR_OBJ1_TEMPERATURE", "CH 1 Object Temperature"},
        {"label_TargetObjectTemp1", "CH 1 Target Object Temperature"},
        {"label_PAR_TEMP1_NOM_RAMP_NOM", "CH 1 (Ramp) Nominal Temperature"},
        {"label_PAR_PELT1_NORM_INOM", "CH 1 Thermal Power Model Current"},
        {"label_PAR_TEC1_Act_I", "CH 1 Actual Output Current"},
        {"label_PAR_TEC1_Act_U", "CH 1 Actual Output Voltage"},
        {"label_PAR_TEMP1_CTRL_VAR", "CH 1 PID Control Variable"},
        {"label_MPWR", "Driver Input Voltage"},
        {"label_MoniBasePlateTemp", "Device Temperature"},
        {"label_CurrentErrorNumber", "Error Number"},
        {"label_CurrentErrorNumber_2", "Error Number"},
        {"label_PAR_ERROR_INSTANCE", "Error Instance"},
        {"label_PAR_ERROR_INSTANCE_2", "Error Instance"},
        {"label_PAR_ERROR_PARAMETER", "Error Parameter"},
        {"label_PAR_ERROR_PARAMETER_2", "Error Parameter"},
    };
    for (const auto& [name, column] : named) {
        EXPECT_EQ(fixture.get<QLabel>(name)->accessibleName(), QString::fromUtf8(column)) << name;
    }
    EXPECT_TRUE(fixture.get<QLabel>("label_M10V")->accessibleName().isEmpty());
}

// Both charts must have the same structure; only the title of the time axis differs, so it travels
// with the chart's name in the pair.
TEST(Layout, ChartsHaveTwoStackedAreasWithTitledAxes)
{
    test::Program fixture;
    for (const auto& [name, time] :
         {std::pair{"chart1", "Time [hh:mm]"}, std::pair{"chart2", "[mm:ss.fff]"}}) {
        SCOPED_TRACE(name);
        auto* chart = fixture.get<QCustomPlot>(name);
        // Guards the two axisRect calls below: with fewer areas one of them would return null, and
        // the lines after it would use that pointer.
        ASSERT_EQ(chart->axisRectCount(), 2);
        QCPAxisRect* upper = chart->axisRect(0);
        QCPAxisRect* lower = chart->axisRect(1);
        EXPECT_EQ(upper->axis(QCPAxis::atBottom)->label(), QString::fromUtf8(time));
        EXPECT_EQ(lower->axis(QCPAxis::atBottom)->label(), QString::fromUtf8(time));
        EXPECT_EQ(upper->axis(QCPAxis::atLeft)->label(), QStringLiteral("Object Temperature [°C]"));
        EXPECT_EQ(lower->axis(QCPAxis::atLeft)->label(), QStringLiteral("Current [A]"));
        EXPECT_TRUE(lower->axis(QCPAxis::atRight)->visible());
        EXPECT_EQ(lower->axis(QCPAxis::atRight)->label(), QStringLiteral("[%]"));
        // The right axis has a scale of its own, so its grid lines could fall between those of the
        // left axis.
        EXPECT_FALSE(lower->axis(QCPAxis::atRight)->grid()->visible());
        // The number of an axis rectangle says nothing about its position, so the layout is asked:
        // row 1, column 0 must hold the lower area. rowColToIndex does the conversion because the
        // index depends on the layout's fill order.
        EXPECT_EQ(chart->plotLayout()->elementAt(chart->plotLayout()->rowColToIndex(1, 0)), lower);
    }
}

// Looks at three sizes: the fixed window, the screen it must fit, and the content inside the
// scroll area, which keeps its design size even where the window has to be smaller.
TEST(Layout, WindowIsFixedCentredTitledAndScrollsOnSmallScreens)
{
    test::Program fixture;
    Form1& form = *fixture.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("SOLTARA Software"));
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_LE(Form1::kContentWidth, 1366);
    // A 1366 x 768 screen with a 40-pixel task bar shows the whole content.
    EXPECT_LE(Form1::kContentWidth + Form1::kFrameAllowance.width(), 1366);
    // 768 less 40 leaves 728 pixels for the content and the frame allowance together.
    EXPECT_LE(Form1::kContentHeight + Form1::kFrameAllowance.height(), 768 - 40);
    const QRect available = form.screen()->availableGeometry();
    // width() and height() leave the window frame out, so these two lines bound the inside of the
    // window only.
    EXPECT_LE(form.width(), available.width());
    EXPECT_LE(form.height(), available.height());
    // Centres are whole pixels, so halving an odd difference can land on either side: a 1001-pixel
    // window on a 1366-pixel screen may start at 182 or 183, which puts its centre at 682 or 683
    // against 682 for the screen. Hence the tolerance of 1.
    EXPECT_NEAR(form.geometry().center().x(), available.center().x(), 1);
    EXPECT_NEAR(form.geometry().center().y(), available.center().y(), 1);
    EXPECT_EQ(qobject_cast<QScrollArea*>(form.centralWidget())->widget()->size(),
              QSize(Form1::kContentWidth, Form1::kContentHeight));
}

}  // namespace
}  // namespace soltara

namespace soltara {
namespace {

// Labels show device and file text as it is, and a choice's label has room for its longest item.
TEST(Layout, ValueLabelsArePlainTextAndChoicesFitTheirLongestItem)
{
    // The labels to measure come from the binding table, so a new choice there is covered without
    // a change here.
    test::Program fixture;
    // Widths are read below, and Qt settles the geometry of a window's layouts when it is shown.
    fixture.form->show();
    for (QWidget* widget : fixture.form->controls().all()) {
        auto* label = qobject_cast<QLabel*>(widget);
        // A label that holds a picture shows no text, so its format does not matter. By default
        // QLabel guesses from the text whether it is markup; only with plain text set does a
        // string with tags appear as typed.
        if (label && label->pixmap().isNull()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    int choices = 0;
    for (const presentation::BindingEntry& entry : presentation::bindingTable()) {
        // Other kinds are skipped, as the lookup below demands a QComboBox and throws for a
        // control of another type.
        if (entry.kind != presentation::EntryKind::Choice) {
            continue;
        }
        // Counts the entries measured, so that the check after the loop catches a table without
        // choices, with which the loop would pass having tested nothing.
        ++choices;
        auto* label = fixture.get<QLabel>(entry.labelName);
        auto* combo = fixture.form->controls().get<QComboBox>(entry.entryControlName());
        for (int i = 0; i < combo->count(); ++i) {
            // Compares the room inside the label's frame with the item's width in the label's own
            // font, because the label is where the item has to fit. The blank first item has no
            // width and passes.
            EXPECT_GE(label->contentsRect().width(),
                      label->fontMetrics().horizontalAdvance(combo->itemText(i)))
                << entry.labelName << ": " << combo->itemText(i).toStdString();
        }
    }
    EXPECT_GT(choices, 0);
}

// Labels that show a device's or the user's text of a known form have room for its widest instance
// at the window's own size.
TEST(Layout, IdentifiersAndTheLevelShowWhole)
{
    test::Program fixture;
    Form1& form = *fixture.form;
    form.accessLevels().applyLevel(AccessLevel::Full);
    form.show();
    // Makes the page current and lets waiting events run, so that its layout has taken effect
    // before a label on it is measured. It switches the outer tab control only, so it serves the
    // main pages, not the inner ones under Advanced.
    const auto showPage = [&](const char* page) {
        fixture.get<QTabWidget>("tabControl1")->setCurrentWidget(fixture.get<QWidget>(page));
        QCoreApplication::processEvents();
    };
    // Every text of a pattern, each '#' one character of the alphabet.
    const auto everyText = [](const QString& pattern, const QString& alphabet) {
        QStringList texts;
        for (const QChar character : alphabet) {
            // A fresh copy each time, since replace works in place and would leave no '#' for the
            // next character.
            QString text = pattern;
            text.replace(QLatin1Char('#'), character);
            texts << text;
        }
        return texts;
    };
    // Each generated list gets one mixed text as a lifelike sample, which makes 17 identifiers and
    // 11 addresses; with the three level names that is 31 checks.
    const struct
    {
        const char* page;
        const char* label;
        QStringList texts;
    } cases[] = {
        {"tabPage_Debug", "label_UniqueId",
         everyText("####-####-####-####-####-####", "0123456789ABCDEF") << "0123-4567-89AB-CDEF-0123-4567"},
        {"tabPage_Maintenance", "label_Ethernet_IP",
         everyText("###.###.###.###:#####", "0123456789") << "192.168.100.200:50000"},
        {"tabPage_Main", "label_AccessLevel", {"Basic", "Customer", "Full"}},
    };
    for (const auto& c : cases) {
        showPage(c.page);
        auto* label = fixture.get<QLabel>(c.label);
        for (const QString& text : c.texts) {
            // Set directly on the label, so no device or login is needed to reach the widest text.
            label->setText(text);
            EXPECT_TRUE(test::showsWholeText(label));
        }
    }
    // Comes after the wide texts were set: content that had grown to make room for them would pass
    // the checks above but no longer have its design size.
    EXPECT_EQ(qobject_cast<QScrollArea*>(form.centralWidget())->widget()->size(),
              QSize(Form1::kContentWidth, Form1::kContentHeight))
        << "at the window's own size";
}

}  // namespace
}  // namespace soltara
