/*
 * Builds the debug tab: a read-only text output on the left and five groups of readouts and log
 * controls on the right. Each group is assembled through a local RowGroup, and its box is then
 * added to the right column. Display rows pair a caption with a named label that other code can
 * fill; no value is read or measured here.
 */
#include <QPlainTextEdit>

#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildDebugPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Debug"), QStringLiteral("Debug"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* left = new QVBoxLayout;
    // Stretch 3 here against 2 on the right splits spare width 60 to 40 in favour of the text
    // output.
    layout->addLayout(left, 3);
    auto* debug = new QPlainTextEdit;
    debug->setObjectName(QStringLiteral("textBox_debug"));
    debug->setReadOnly(true);
    // Long lines scroll sideways instead of wrapping, so one output line stays one visual line.
    debug->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    // If no font family called "Monospace" is installed, the hint steers Qt towards another
    // fixed-width font, which keeps columns of text aligned.
    mono.setStyleHint(QFont::TypeWriter);
    debug->setFont(mono);
    left->addWidget(debug, 1);
    left->addWidget(makeCheckBox(QStringLiteral("checkBox_EnableDebugOutput"),
                                 QStringLiteral("checkBox_EnableDebugOutput"), true));

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 2);
    // The same widths go to all five groups, so a change here affects the whole right column.
    const Columns widths{230, 90, 0};

    RowGroup meter(QString(), Headers::None, widths);
    meter.display(QStringLiteral("LHM Snakes"), QStringLiteral("label_PAR_LDD_HMETER_SNAKES"));
    meter.display(QStringLiteral("LHM Current Count"), QStringLiteral("label_PAR_LDD_HMETER_SNAKE_LEN"));
    meter.display(QStringLiteral("LHM Enable Flag"), QStringLiteral("label_PAR_LDD_HMETER_ENFLAG"));
    right->addWidget(meter.box());

    RowGroup log(QStringLiteral("Log System"), Headers::None, widths);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makeButton(QStringLiteral("button_StartLogFile"), QStringLiteral("Start Logging")));
    buttons->addWidget(makeButton(QStringLiteral("button_StopLogFile"), QStringLiteral("Stop Logging")));
    buttons->addStretch(1);
    // Button and file rows do not fit the caption and value scheme, so they are built as layouts
    // of their own and handed to the group.
    log.span(buttons);
    auto* file = new QHBoxLayout;
    file->setSpacing(8);
    file->addWidget(new QLabel(QStringLiteral("Log File:")));
    QLabel* name = makeLabel(QStringLiteral("label_log_file"), QStringLiteral("N/A"));
    name->setProperty(kCaptionProperty, QStringLiteral("Log File:"));
    file->addWidget(name, 1);
    log.span(file);
    right->addWidget(log.box());

    RowGroup system(QStringLiteral("System Debug Values"), Headers::None, widths,
                    QStringLiteral("groupBox_SystemDebugValues"));
    // The unit is part of the caption, so whatever fills the label must supply a number already in
    // microseconds. The same applies to the volt, ampere and hertz rows below.
    system.display(QStringLiteral("Main Process Execution Time AVG [us]"),
                   QStringLiteral("label_PAR_SYSTICK_AVG_CYCLE"));
    system.display(QStringLiteral("Main Process Execution Time Max [us]"),
                   QStringLiteral("label_PAR_SYSTICK_MAX_CYCLE"));
    // Six groups of four hex digits, e.g. "0123-4567-89AB-CDEF-0123-4567".
    fitLabelToPattern(system.display(QStringLiteral("UniqueId"), QStringLiteral("label_UniqueId")),
                      QStringLiteral("####-####-####-####-####-####"), QStringLiteral("0123456789ABCDEF"));
    right->addWidget(system.box());

    RowGroup driver(QStringLiteral("CH1 Debug Values"), Headers::None, widths,
                    QStringLiteral("groupBox_TEC1_DriverDebugVal"));
    driver.display(QStringLiteral("U1A [V]"), QStringLiteral("label_PAR_DEBUG_U1A"));
    driver.display(QStringLiteral("I1A [A]"), QStringLiteral("label_PAR_DEBUG_I1A"));
    driver.display(QStringLiteral("U1B [V]"), QStringLiteral("label_PAR_DEBUG_U1B"));
    driver.display(QStringLiteral("SymCorr [PWM]"), QStringLiteral("label_PAR_SYM_CORR1"));
    right->addWidget(driver.box());

    RowGroup timeBase(QStringLiteral("Time Base"), Headers::None, widths);
    timeBase.display(QStringLiteral("DSO measured by PC [Hz]"), QStringLiteral("label_TimeBase_DSO"));
    timeBase.display(QStringLiteral("CH1 Temp Control [Hz]"), QStringLiteral("label_TimeBase_TempCtrl1"));
    right->addWidget(timeBase.box());
    right->addStretch(1);
    return page;
}

}  // namespace soltara::pages
