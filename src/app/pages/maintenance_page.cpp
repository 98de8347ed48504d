/*
 * Builds the Maintenance tab: service connection, monitor logging, boot loader, real-time logging,
 * settings dump, address broadcast and single-string sending. Where `RowGroup::text()` and
 * `choice()` do not fit, a row is put together from `display()` and a separately made entry passed
 * to `attach()`, which fills the row just added and so has to follow directly. The code sets the
 * widgets' starting state and connects no signals; controls that start disabled stay so until
 * something enables them.
 */
#include <QProgressBar>

#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {
namespace {

// The widgets have no parent until `span()` puts the row into a group's grid, which then gives
// them one. The trailing stretch keeps the buttons on the left instead of spreading them over the
// row.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
    }
    row->addStretch(1);
    return row;
}

// `field()` gives one box across the value and entry columns, without a label for an actual value.
// The box starts disabled, and the returned pointer is there for callers that want to change more.
QLineEdit* captionedTextBox(RowGroup& group, const QString& caption, const QString& name,
                            const QString& initial = {})
{
    QLineEdit* box = group.field(caption, name, initial);
    box->setEnabled(false);
    return box;
}

}  // namespace

QWidget* buildMaintenancePage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Maintenance"), QStringLiteral("Maintenance"));
    PageColumns columns(page, 3);
    const Columns widths{170, 80, 130};

    RowGroup com(QStringLiteral("Service Communication Settings"), Headers::ActualNew, widths);
    // `text()` would start the value at `?`, but this row starts at `0`, so label and entry are
    // made separately. The entry name still follows the `label_` to `textBox_` pairing.
    com.display(QStringLiteral("Device to be Addressed [..]"),
                QStringLiteral("label_DeviceAddressForServiceCom"), QStringLiteral("0"));
    QLineEdit* address = makeTextBox(QStringLiteral("textBox_DeviceAddressForServiceCom"));
    // `attach()` sets no caption property, unlike `text()`, so it is set here to the same string
    // as the row's visible caption.
    address->setProperty(kCaptionProperty, QStringLiteral("Device to be Addressed [..]"));
    com.attach(address);
    com.display(QStringLiteral("Communication Interface"), QStringLiteral("label_ServiceSoftware_Connection"),
                QStringLiteral("USB"));
    // Without a blank item a combo box selects its first item, so this one starts at USB and
    // agrees with the label beside it.
    QComboBox* connection = makeComboBox(QStringLiteral("comboBox_ServiceSoftware_Connection"),
                                         {QStringLiteral("USB"), QStringLiteral("Ethernet")}, false);
    connection->setProperty(kCaptionProperty, QStringLiteral("Communication Interface"));
    com.attach(connection);
    // `display()` fixes the label at 80 pixels, so the width can be fitted to the address pattern
    // only afterwards.
    QLabel* ethernet = com.display(QStringLiteral("Ethernet Address [..]"),
                                   QStringLiteral("label_Ethernet_IP"), QStringLiteral("-"));
    // A whole IPv4 address with a port; a longer host name shows whole in the tool tip and the title.
    fitLabelToPattern(ethernet, QStringLiteral("###.###.###.###:#####"), QStringLiteral("0123456789"));
    QLineEdit* host = makeTextBox(QStringLiteral("textBox_Ethernet_IP"));
    host->setProperty(kCaptionProperty, QStringLiteral("Ethernet Address [..]"));
    com.attach(host);
    // The hint and the button share a row, so the hint does not widen the entry column.
    auto* hintRow = new QHBoxLayout;
    hintRow->addWidget(makeButton(QStringLiteral("button_SetDeviceAddressForServiceCom"),
                                  QStringLiteral("Set and Reconnect")));
    // The stretch between button and hint pushes the hint to the right edge, beneath the entry
    // column.
    hintRow->addStretch(1);
    hintRow->addWidget(new QLabel(QStringLiteral("(IP Address or Hostname)")));
    com.span(hintRow);
    com.note(
        QStringLiteral("Application Arguments for starting the Service Software with the currently active "
                       "Communication Settings."));
    QLineEdit* arguments = makeTextBox(QStringLiteral("textBox_ApplicationArguments"), QStringLiteral("NA"));
    // Read-only rather than disabled, so the text can still be selected and copied.
    arguments->setReadOnly(true);
    com.span(arguments);
    com.span(buttonRow(
        {makeButton(QStringLiteral("button_ConnectionDoctor"), QStringLiteral("Connection Doctor"))}));
    columns.add(0, com);

    RowGroup logger(QStringLiteral("Monitor Data Logger"), Headers::ActualNew, widths);
    logger.display(QStringLiteral("Logging Interval [s]"), QStringLiteral("label_MonitorLoggingInterval"),
                   QStringLiteral("1"));
    QLineEdit* interval = makeTextBox(QStringLiteral("textBox_MonitorLoggingInterval"));
    interval->setProperty(kCaptionProperty, QStringLiteral("Logging Interval [s]"));
    // Has to come before the next `span()`: `attach()` writes to `row_ - 1`, which would then be
    // the button row.
    logger.attach(interval);
    logger.span(
        buttonRow({makeButton(QStringLiteral("button_SetMonitorlogIntervall"), QStringLiteral("Set"))}));
    logger.display(QStringLiteral("Number of Log Entries [..]"), QStringLiteral("label_Logger_AnzEntries"),
                   QStringLiteral("0"));
    logger.span(makeCheckBox(QStringLiteral("checkBox_ExportAllValuesToCSV"),
                             QStringLiteral("Export all Monitor Values to CSV File (Debug)"), false));
    logger.span(
        buttonRow({makeButton(QStringLiteral("button_ClearMonitorData"), QStringLiteral("Clear Data"))}));
    logger.span(buttonRow({makeButton(QStringLiteral("button_ExportLoggedDataToCSV"),
                                      QStringLiteral("Export Logged Monitor Data to CSV File"))}));
    // The monitor history module says how many rows it keeps.
    logger.span(makeLabel(QStringLiteral("label_MonitorHistoryBound"), QString()));
    columns.add(0, logger);

    RowGroup boot(QStringLiteral("Device Boot Loader"), Headers::None, widths);
    {
        // This nested grid sizes its three columns by their contents, independently of `widths`,
        // and fills the full width of one group row.
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Path:")), 0, 0);
        QLineEdit* path = makeTextBox(QStringLiteral("textBox_BootloaderPath"));
        path->setProperty(kCaptionProperty, QStringLiteral("Path:"));
        grid->addWidget(path, 0, 1);
        grid->addWidget(makeButton(QStringLiteral("button_LoadHex"), QStringLiteral("Browse")), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Progress:")), 1, 0);
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("progressBar_Bootloader"));
        // A new `QProgressBar` starts in its reset state, below the minimum and without a
        // percentage; setting 0 makes it show an actual zero.
        progress->setValue(0);
        grid->addWidget(progress, 1, 1);
        QPushButton* update = makeButton(QStringLiteral("button_UpdateDevice"), QStringLiteral("Update"));
        update->setEnabled(false);
        grid->addWidget(update, 1, 2);
        boot.span(grid);
    }
    QLabel* bootStatus = makeLabel(QStringLiteral("label_BootloaderStatus"), QString());
    // Long messages grow downwards instead of widening the column.
    bootStatus->setWordWrap(true);
    boot.span(bootStatus);
    columns.add(1, boot);

    RowGroup realtime(QStringLiteral("Real Time Data logger"), Headers::None, widths);
    // Created ahead of the row so that it can be disabled first. Start enabled and Stop disabled
    // together show that no logging is running.
    QPushButton* stop = makeButton(QStringLiteral("button_DSO_StopLogging"), QStringLiteral("Stop Logging"));
    stop->setEnabled(false);
    realtime.span(buttonRow(
        {makeButton(QStringLiteral("button_DSO_StartLogging"), QStringLiteral("Start Logging")), stop}));
    realtime.display(QStringLiteral("Number of Log Entries [..]"), QStringLiteral("label_DSO_NrOfLogEntrys"),
                     QStringLiteral("0"));
    columns.add(1, realtime);

    RowGroup dump(QStringLiteral("Create *.vexapar File (for Settings Dump)"), Headers::None, widths);
    dump.note(
        QStringLiteral("This Function is only available when a Device was connected to this software."));
    dump.note(QStringLiteral(
        "Only the 'New' Fields are exported to this file. Use 'Export Config' and 'Import Config' "
        "to move the values from 'Actual' to 'New'. Consider the Temperature Measurement "
        "Calibration Values!"));
    QPushButton* create =
        makeButton(QStringLiteral("button_create_vexaparFile"), QStringLiteral("Create File"));
    create->setEnabled(false);
    dump.span(buttonRow({create}));
    columns.add(1, dump);

    // Boxes made by `field()` get at least the value and entry columns and the gap between them:
    // 80 + 100 + 8 = 188 pixels.
    RowGroup setAddress(QStringLiteral("Set Device Address based on Serial Number and Type"), Headers::None,
                        {190, 80, 100});
    // The check box starts off, and the four boxes and the button below start disabled to match.
    // Whatever handles the check box has to keep all five in step with it.
    setAddress.span(makeCheckBox(QStringLiteral("checkBox_Enable_SetAddress"),
                                 QStringLiteral("Enable (Disables all Service SW Functions)"), false));
    captionedTextBox(setAddress, QStringLiteral("Device Type to be Addressed [..]"),
                     QStringLiteral("textBox_SetAddress_DevType"));
    captionedTextBox(setAddress, QStringLiteral("Device S/N to be Addressed [..]"),
                     QStringLiteral("textBox_SetAddress_SN"));
    // Starts at the default that the caption names; the other three boxes start empty.
    captionedTextBox(setAddress, QStringLiteral("Option (0 is default) [..]"),
                     QStringLiteral("textBox_SetAddress_Option"), QStringLiteral("0"));
    captionedTextBox(setAddress, QStringLiteral("New Device Address [..]"),
                     QStringLiteral("textBox_SetAddress_NewAddress"));
    QPushButton* broadcast =
        makeButton(QStringLiteral("button_SetAddress_Set"), QStringLiteral("Send Broadcast (255) Package"));
    broadcast->setEnabled(false);
    setAddress.span(buttonRow({broadcast}));
    columns.add(2, setAddress);

    RowGroup single(QStringLiteral("Send *.vexapar String (Single Setting Download)"), Headers::None, widths);
    single.note(QStringLiteral("Add only one Line:"));
    single.span(makeTextBox(QStringLiteral("textBox_Send_vexapar_FileString")));
    QPushButton* send =
        makeButton(QStringLiteral("button_Send_vexapar_String"), QStringLiteral("Send String"));
    send->setEnabled(false);
    single.span(buttonRow({send}));
    columns.add(2, single);

    columns.finish();
    return page;
}

}  // namespace soltara::pages
