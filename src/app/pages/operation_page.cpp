/*
 * Builds the Operation tab, where each row pairs an actual value with an entry for a new one. The
 * groups stand in two columns under a line of footnotes, and all use the same widths and the
 * Actual and New headings. Entry names are not written here, because `RowGroup` derives them from
 * the label names.
 */
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildOperationPage()
{
    // The object name says Settings while the caption reads Operation, so a lookup by name has to
    // use `tabPage_Settings`.
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Settings"), QStringLiteral("Operation"));
    // Explains the stars in the captions below: one on the baud rate, two on the set current.
    // Change the note and the captions together.
    PageColumns columns(page, 2, QStringLiteral("*Reset required   **Defines the Polarity"));
    const Columns widths{230, 100, 200};

    RowGroup input(QStringLiteral("CH1 Output Stage Control Input Selection"), Headers::ActualNew, widths);
    // With an empty caption `display()` names the row after the group title, and the combo box
    // takes over the same text.
    input.choice(QString(), QStringLiteral("label_PAR_TEC1_MODE"));
    columns.add(0, input);

    RowGroup address(QStringLiteral("Device Address"), Headers::ActualNew, widths);
    address.text(QStringLiteral("Device Address [..]"), QStringLiteral("label_PAR_RS485_1_ADDRESS"));
    columns.add(0, address);

    RowGroup enable(QStringLiteral("CH1 Output Stage Enable"), Headers::ActualNew, widths);
    enable.choice(QStringLiteral("Output Enable"), QStringLiteral("label_PAR_TEC_EN1"));
    columns.add(0, enable);

    RowGroup uart(QStringLiteral("UART Interface 1"), Headers::ActualNew, widths);
    uart.text(QStringLiteral("Base Baud Rate* [..]"), QStringLiteral("label_PAR_UART_BAUDRATE1"));
    columns.add(0, uart);

    RowGroup values(QStringLiteral("CH1 Output Stage 'Static Current/Voltage' Control Values"),
                    Headers::ActualNew, widths);
    values.text(QStringLiteral("Set Current** [A]"), QStringLiteral("label_PAR_TEC1_Set_I"));
    values.text(QStringLiteral("Set Voltage   [V]"), QStringLiteral("label_PAR_TEC1_Set_U"));
    columns.add(1, values);

    RowGroup watchdog(QStringLiteral("Communication Watchdog"), Headers::ActualNew, widths);
    watchdog.text(QStringLiteral("Timeout [s]"), QStringLiteral("label_PAR_CONECT_WATCH_DOG"));
    columns.add(1, watchdog);

    RowGroup limits(QStringLiteral("CH1 Output Stage Limits"), Headers::ActualNew, widths);
    limits.text(QStringLiteral("Current Limitation [A]"), QStringLiteral("label_PAR_TEC1_LIMIT_I"));
    limits.text(QStringLiteral("Voltage Limitation [V]"), QStringLiteral("label_PAR_TEC1_LIMIT_U"));
    limits.text(QStringLiteral("Current Error Threshold [A]"), QStringLiteral("label_PAR_TEC1_ERRORLIMIT_I"));
    limits.text(QStringLiteral("Voltage Error Threshold [V]"), QStringLiteral("label_PAR_TEC1_ERRORLIMIT_U"));
    columns.add(1, limits);

    columns.finish();
    return page;
}

}  // namespace soltara::pages
