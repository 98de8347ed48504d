/*
 * Builds a two-column page of device-level settings, with limits and system data on the left,
 * hardware test and bootloader choices on the right. Typed values use text rows and fixed options
 * use drop-downs, both with the present value beside the entry. The columns are closed after the
 * last group is added.
 */
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildVexaPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_VEXA"), QStringLiteral("VEXA"));
    // The note explains the asterisk that ends some captions below, so a row that needs a reset
    // must carry that mark in its caption.
    PageColumns columns(page, 2, QStringLiteral("*Reset required"));
    const Columns widths{230, 100, 130};

    RowGroup limits(QStringLiteral("Limitations"), Headers::ActualNew, widths);
    limits.text(QStringLiteral("Output Power Limitation"), QStringLiteral("label_PAR_OUTPUT_POWER_LIMIT"));
    limits.text(QStringLiteral("Min Firmware Version"), QStringLiteral("label_PAR_MIN_FW_VERSION"));
    columns.add(0, limits);

    RowGroup system(QStringLiteral("System Settings"), Headers::ActualNew, widths);
    system.text(QStringLiteral("Hardware Version*"), QStringLiteral("label_PAR_VER_HW_VERSION"));
    system.text(QStringLiteral("Serial Number*"), QStringLiteral("label_PAR_VER_HW_SERNR"));
    system.text(QStringLiteral("Device Type*"), QStringLiteral("label_PAR_DEVICE_TYPE"));
    // Unlike the three typed rows above, this one offers a list only.
    system.choice(QStringLiteral("Input Voltage Range*"), QStringLiteral("label_PAR_IN_VOLT_RANGE"));
    columns.add(0, system);

    RowGroup tests(QStringLiteral("Hardware Tests"), Headers::ActualNew, widths);
    tests.choice(QStringLiteral("Hardware Test*"), QStringLiteral("label_PAR_HW_TEST_MODE"));
    columns.add(1, tests);

    RowGroup boot(QStringLiteral("Bootloader"), Headers::ActualNew, widths);
    boot.choice(QStringLiteral("Ignore Branch ID"), QStringLiteral("label_PAR_IGNORE_BRANCH_ID"));
    columns.add(1, boot);

    columns.finish();
    return page;
}

}  // namespace soltara::pages
