/*
 * Builds the Advanced tab: five sub-pages inside a nested tab widget, filled with fixed captions
 * and named controls but no device values. Each sub-page has its own function, which makes the
 * page, lays two columns over it, fills row groups, adds them to a column and finishes the columns
 * last. buildAdvancedPage then collects the pages and takes each tab's text from the page itself.
 * The object names matter as much as the layout, because controls are looked up by them, so a
 * renamed control must be renamed wherever it is searched for.
 */
#include <QProgressBar>
#include <QTabWidget>

#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {
namespace {

// Shared by the groups of four sub-pages so that their rows line up from group to group; the
// lookup table groups pass a narrower third width of 100.
const Columns kWidths{230, 100, 130};
const QStringList kNoYes{QStringLiteral("No"), QStringLiteral("Yes")};

QWidget* buildTemperatureMeasurement()
{
    QWidget* page =
        makeTabPage(QStringLiteral("tabPage_TempMeas"), QStringLiteral("Temperature Measurement"));
    // The footnote explains the star that captions such as "PGA Gain*" carry. A new row whose
    // setting takes effect only after a reset needs the star in its caption as well.
    PageColumns columns(page, 2, QStringLiteral("*Reset required"));

    QCheckBox* importExpert = makeCheckBox(
        QStringLiteral("checkBox_ImportExpertSettings"),
        QStringLiteral(
            "Import the Temerature Measurement settings only when the serial number of the connected "
            "device is equal to the serial number stored in the ini file"),
        true);
    columns.addAcross(importExpert);

    RowGroup object(QStringLiteral("CH1 Object Measurement Settings"), Headers::ActualNew, kWidths);
    object.choice(QStringLiteral("PGA Gain*"), QStringLiteral("label_TempMeasCh1PGAGain"));
    object.choice(QStringLiteral("PGA Bypass*"), QStringLiteral("label_PAR_TOBJ_PGA_BYPASS1"));
    // The excitation choices depend on the measurement chip: filled once a device is connected.
    object.choice(QStringLiteral("Current Source*"), QStringLiteral("label_TempMeasCh1_ISource"));
    object.choice(QStringLiteral("Current Source 2 Out*"), QStringLiteral("label_PAR_TOBJ_IOUT21"));
    // The two names differ from the label names given to choice() above only in their prefix, so
    // renaming a label there means renaming its combo box here. The rows must exist before this
    // loop, because the result of findChild is used without a null test. Disabling the emptied
    // boxes shows that there is nothing to pick yet.
    for (const char* name : {"comboBox_TempMeasCh1_ISource", "comboBox_PAR_TOBJ_IOUT21"}) {
        // The search starts at the group's own box, so it works although the group has not been
        // added to the page yet.
        auto* excitation = object.box()->findChild<QComboBox*>(QString::fromLatin1(name));
        excitation->clear();
        excitation->setEnabled(false);
    }
    object.choice(QStringLiteral("Measurement Type*"), QStringLiteral("label_PAR_TOBJ_MEAS_TYPE1"));
    object.text(QStringLiteral("ADC Rs [Ω]"), QStringLiteral("label_PAR_VEXA_TOBJ_RV1"));
    object.text(QStringLiteral("ADC Rp [Ω]"), QStringLiteral("label_PAR_TOBJ_RP1"));
    object.text(QStringLiteral("ADC Calibration Offset"), QStringLiteral("label_PAR_TO1_ADCADJ_A0"));
    object.text(QStringLiteral("ADC Calibration Gain"), QStringLiteral("label_PAR_TO1_ADCADJ_A1"));
    columns.add(0, object);

    RowGroup defaults(QStringLiteral("Hardware depending Default Settings"), Headers::None, kWidths,
                      QStringLiteral("groupBox_ExpertTempLoadDefault"));
    defaults.span(makeComboBox(QStringLiteral("comboBox_ExpertTempLoadDefault"), {}, false));
    // Named: the sensor defaults say here when the connected device type has none.
    QLabel* note = makeLabel(QStringLiteral("label_ExpertTempLoadDefault_Note"),
                             QStringLiteral("This option is only available when a device is connected."));
    // Without wrapping, the whole sentence would stand on one line and force the column to that
    // width.
    note->setWordWrap(true);
    defaults.span(note);
    auto* load = new QHBoxLayout;
    load->addWidget(
        makeButton(QStringLiteral("button_ExpertTempLoadDefault"), QStringLiteral("Load Settings")));
    // The stretch takes the spare width, so the button keeps its natural size at the left.
    load->addStretch(1);
    defaults.span(load);
    // Disabling the box disables the list, the note and the button inside it. One setEnabled(true)
    // on the box brings them back, since none of them is disabled on its own here.
    defaults.box()->setEnabled(false);
    columns.add(1, defaults);

    // Comes after the last group has been added, in this builder and in the four below.
    columns.finish();
    return page;
}

QWidget* buildTemperatureConversion()
{
    QWidget* page =
        makeTabPage(QStringLiteral("tabPage_TempConversion"), QStringLiteral("Temperature Conversion"));
    PageColumns columns(page, 2);

    RowGroup mode(QStringLiteral("CH1 Object Conversion Mode"), Headers::ActualNew, kWidths);
    mode.choice(QStringLiteral("Sensor Type Selection"), QStringLiteral("label_PAR_TOBJ_SENS_TYPE1"));
    columns.add(0, mode);

    RowGroup ntc(QStringLiteral("CH1 Object NTC Sensor Characteristics"), Headers::ActualNew, kWidths);
    // The digit selects the point in the object names, and the table runs from 3 down to 1 so that
    // the upper point is added first. "Upper Point" yields label_PAR_TOBJ_NTC_T31 and
    // label_PAR_TOBJ_NTC_R31, "Lower Point" the same names with 11 at the end.
    const struct
    {
        const char* point;
        const char* digit;
    } points[] = {{"Upper Point", "3"}, {"Middle Point", "2"}, {"Lower Point", "1"}};
    // Each turn adds a heading and two rows, so the group gets three headings and six value rows.
    // The names are put together at run time: a text search for a full name such as
    // label_PAR_TOBJ_NTC_T21 does not lead here.
    for (const auto& point : points) {
        ntc.heading(QString::fromLatin1(point.point));
        ntc.text(QStringLiteral("Temperature [°C]"),
                 QStringLiteral("label_PAR_TOBJ_NTC_T") + QLatin1String(point.digit) + QLatin1Char('1'));
        ntc.text(QStringLiteral("Resistance [Ω]"),
                 QStringLiteral("label_PAR_TOBJ_NTC_R") + QLatin1String(point.digit) + QLatin1Char('1'));
    }
    columns.add(0, ntc);

    RowGroup voltage(QStringLiteral("CH1 Object Voltage to Temperature Conversion"), Headers::ActualNew,
                     kWidths);
    voltage.text(QStringLiteral("Reference Temp [°C]"), QStringLiteral("label_PAR_TOBJ_VOLT_CONV_RT1"));
    voltage.text(QStringLiteral("Reference Voltage [V]"), QStringLiteral("label_PAR_TOBJ_VOLT_CONV_RU1"));
    voltage.text(QStringLiteral("Temperature Slope [V/°C]"), QStringLiteral("label_PAR_TOBJ_VOLT_CONV_SLO1"));
    columns.add(1, voltage);

    columns.finish();
    return page;
}

QWidget* buildAdsSelfCheck()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_AdsSelfCheck"), QStringLiteral("ADS Self Check"));
    PageColumns columns(page, 2);

    RowGroup settings(QStringLiteral("CH1 Object Measurement ADS Self Check Settings"), Headers::ActualNew,
                      kWidths);
    settings.text(QStringLiteral("Periodic Check (0=off) [s]"),
                  QStringLiteral("label_PAR_ADS_SELFT_PERIOD1"));
    settings.display(QStringLiteral("Trigger Self Check [..]"),
                     QStringLiteral("label_PAR_ADS_SELFT_TRIGGER1"), QStringLiteral("?"));
    // attach() names no row, so the button goes with the row added just before it; a row inserted
    // between the two calls would separate the button from its trigger display.
    settings.attach(makeButton(QStringLiteral("button_PAR_ADS_SELFT_TRIGGER1"), QStringLiteral("Start (1)")));
    settings.choice(QStringLiteral("Throw Error on IRs fail"),
                    QStringLiteral("label_PAR_ADS_SELFT_AUTOERR1"));
    columns.add(0, settings);

    // These are measured results, so the group has display rows only and no Actual and New
    // headings.
    RowGroup results(QStringLiteral("CH1 Object Measurement ADS Self Check Results"), Headers::None, kWidths);
    results.display(QStringLiteral("AVDD Voltage [V]"), QStringLiteral("label_PAR_ADS_SELFT_AVDD1"));
    results.display(QStringLiteral("IRs (Current in Rs) [uA]"), QStringLiteral("label_PAR_ADS_SELFT_IRS1"));
    results.display(QStringLiteral("VRef (ADS Reference Voltage) [V]"),
                    QStringLiteral("label_PAR_ADS_SELFT_VREF1"));
    columns.add(1, results);

    columns.finish();
    return page;
}

QWidget* buildLookupTable()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_LUT"), QStringLiteral("Lookup Table"));
    PageColumns columns(page, 2);

    RowGroup control(QStringLiteral("CH1 Lookup Table Control"), Headers::None, {230, 100, 100});
    control.field(QStringLiteral("Table ID to execute"), QStringLiteral("textBox_LUT1_TableToExe"),
                  QStringLiteral("0"));
    control.field(QStringLiteral("Nr of Executions of the Repetition Field"),
                  QStringLiteral("textBox_LUT1_NrOfRep"), QStringLiteral("1"));
    auto* status = new QGroupBox(QStringLiteral("Status"));
    // Constructing the grid with `status` installs it as that box's layout, and the widgets added
    // to it become children of the box.
    auto* statusGrid = new QGridLayout(status);
    QLabel* hint = makeLabel(QStringLiteral("label_LUT_Hint1"), QString());
    hint->setWordWrap(true);
    // The hint takes the whole first row, three columns wide; the buttons and the status text
    // share the second row, one column each.
    statusGrid->addWidget(hint, 0, 0, 1, 3);
    statusGrid->addWidget(makeButton(QStringLiteral("button_LUT1_Start"), QStringLiteral("Start")), 1, 0);
    statusGrid->addWidget(makeButton(QStringLiteral("button_LUT1_Cancel"), QStringLiteral("Cancel")), 1, 1);
    statusGrid->addWidget(makeLabel(QStringLiteral("label_LUT1_Status"), QStringLiteral("N/A")), 1, 2);
    // Spare width goes to the status text, so Start and Cancel stay compact while the text has
    // room to grow.
    statusGrid->setColumnStretch(2, 1);
    control.span(status);
    columns.add(0, control);

    RowGroup download(QStringLiteral("Lookup Table Download"), Headers::None, {230, 100, 100});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makeButton(QStringLiteral("button_LUT_LoadCSVFile"), QStringLiteral("Load CSV File")));
    QPushButton* send = makeButton(QStringLiteral("button_LUT_Download"), QStringLiteral("Download"));
    // Only loading a file is possible at first; the download button stays off until other code
    // enables it.
    send->setEnabled(false);
    buttons->addWidget(send);
    buttons->addStretch(1);
    download.span(buttons);
    auto* progress = new QProgressBar;
    // The bar is made without a helper, so its name has to be set by hand for a lookup by name to
    // find it.
    progress->setObjectName(QStringLiteral("progressBar_LUT_Download"));
    // With this range the value is a percentage: a caller that counts pages or bytes must convert
    // first, for example 3 of 12 to 25.
    progress->setRange(0, 100);
    progress->setValue(0);
    download.span(progress);
    QLabel* info = makeLabel(QStringLiteral("label_LUT_Download_Info"), QString());
    info->setWordWrap(true);
    download.span(info);
    columns.add(1, download);

    columns.finish();
    return page;
}

QWidget* buildMisc()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Misc"), QStringLiteral("Misc"));
    // The star stands on two rows of this page, "Control Speed*" and "Error Delay [ms]*", which
    // lie in different columns; the one footnote serves both.
    PageColumns columns(page, 2, QStringLiteral("*Reset required"));

    RowGroup object(QStringLiteral("CH1 Actual Object Temperature"), Headers::ActualNew, kWidths);
    object.choice(QStringLiteral("Observe Mode"), QStringLiteral("label_PAR_TOBJ_OBSERVE_MODE1"));
    object.choice(QStringLiteral("Control Speed*"), QStringLiteral("label_PAR_TCTRL_CYCLE1"));
    object.choice(QStringLiteral("Source Selection"), QStringLiteral("label_PAR_OBJECT_ACT_SOURCE1"));
    columns.add(0, object);

    RowGroup flash(QStringLiteral("Parameter System Save to Flash Configuration"), Headers::ActualNew,
                   kWidths);
    flash.choice(QStringLiteral("Save Data to Flash"), QStringLiteral("label_PAR_FLASH_SAVE_OFF"));
    columns.add(0, flash);

    RowGroup autoReset(QStringLiteral("Error State Auto Reset Delay"), Headers::ActualNew, kWidths);
    autoReset.text(QStringLiteral("Delay till Reset [s]"), QStringLiteral("label_PAR_AUTORESET_TIME"));
    columns.add(0, autoReset);

    RowGroup limit(QStringLiteral("CH1 Output Stage Controller Limit (Error 108)"), Headers::ActualNew,
                   kWidths);
    limit.text(QStringLiteral("Error Delay [ms]*"), QStringLiteral("label_PAR_SUPPLY_LIM_ERR_TIME1"));
    // Tells the user about the special value of the row above; nothing here checks what is typed.
    limit.note(QStringLiteral("'-1' means Error is fully disabled"));
    columns.add(1, limit);

    RowGroup tempMode(QStringLiteral("Device Temperature Mode (Output Stage)"), Headers::ActualNew, kWidths);
    tempMode.choice(QStringLiteral("Mode"), QStringLiteral("label_PAR_DEV_TEMPM_MODE"));
    columns.add(1, tempMode);

    columns.finish();
    return page;
}

}  // namespace

QWidget* buildAdvancedPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Advanced"), QStringLiteral("Advanced"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* expert = new QTabWidget;
    expert->setObjectName(QStringLiteral("tabControl_Expert"));
    // A braced list is evaluated from left to right, so the pages are built and the tabs appear in
    // the order written. Moving a call moves its tab, which matters to code that selects a tab by
    // index.
    for (QWidget* sub : {buildTemperatureMeasurement(), buildTemperatureConversion(), buildAdsSelfCheck(),
                         buildLookupTable(), buildMisc()}) {
        // The caption is written once, in the makeTabPage call, and read back from the page. A
        // page without this property would get a tab with no text. addTab also makes the tab
        // widget the owner of the page.
        expert->addTab(sub, sub->property(kCaptionProperty).toString());
    }
    layout->addWidget(expert);
    return page;
}

}  // namespace soltara::pages
