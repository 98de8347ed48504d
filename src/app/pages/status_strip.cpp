/*
 * Assembles a framed strip of two rows, the upper one for status text and configuration loading,
 * the lower one for connection, login, live values and device actions. The controls get names and
 * starting states here but no signal connections, so other code has to reach them through those
 * names. Both rows are filled first and then added to the vertical layout of the strip, which
 * thereby becomes the parent of their widgets. The strip itself is returned without a parent, so
 * the caller takes it over.
 */
#include <algorithm>

#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {
namespace {

// Gives the bar fields one look: framed, centred and at least 96 pixels wide. It is a minimum, so
// a longer text can still widen the label.
QLabel* barLabel(const QString& name, const QString& text)
{
    QLabel* label = makeLabel(name, text);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(96);
    return label;
}

}  // namespace

QWidget* buildStatusStrip()
{
    auto* strip = new QFrame;
    strip->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(strip);
    rows->setContentsMargins(6, 3, 6, 3);
    rows->setSpacing(3);

    auto* first = new QHBoxLayout;
    QLabel* status = makeLabel(QStringLiteral("label_status"), QString());
    status->setMinimumWidth(400);
    // The stretch factor of 1 hands spare width to the status text, while the buttons keep their
    // own size at the right.
    first->addWidget(status, 1);
    first->addWidget(makeButton(QStringLiteral("button_ImportConfig"), QStringLiteral("Import Config")));
    QPushButton* read = makeButton(QStringLiteral("button_ReadConfig"), QStringLiteral("Read Config"));
    // Starts disabled, as do the export and write buttons below; nothing in this function enables
    // them.
    read->setEnabled(false);
    first->addWidget(read);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    second->addWidget(makeLabel(QStringLiteral("label_connect"), QStringLiteral("Connect: ")));
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("panel_connect"));
    panel->setFixedSize(18, 18);
    panel->setFrameShape(QFrame::Box);
    // A child widget does not paint its own background by default, so without this the red palette
    // colour set below would not show.
    panel->setAutoFillBackground(true);
    QPalette red = panel->palette();
    red.setColor(QPalette::Window, Qt::red);
    panel->setPalette(red);
    second->addWidget(panel);
    second->addSpacing(12);

    second->addWidget(new QLabel(QStringLiteral("Device Status")));
    QLabel* state = makeLabel(QStringLiteral("label_DriverStatus"), QString());
    // Fixed rather than minimum width, so a changing state text does not shift the widgets to its
    // right.
    state->setFixedWidth(96);
    state->setAlignment(Qt::AlignCenter);
    state->setAutoFillBackground(true);
    state->setFrameShape(QFrame::StyledPanel);
    second->addWidget(state);
    second->addSpacing(12);

    QLineEdit* login = makeTextBox(QStringLiteral("textBox_login"));
    login->setEchoMode(QLineEdit::Password);
    // The pass phrase shows as "*" whatever the style's own mask character is.
    login->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    login->setFixedWidth(110);
    second->addWidget(login);
    second->addWidget(makeButton(QStringLiteral("button_login"), QStringLiteral("Login")));
    second->addWidget(new QLabel(QStringLiteral("Access Level")));
    // The wider of two widths wins. With a text advance of 70, a frame width of 1 and no margin
    // the sum is 70 + 2 + 0 + 8 = 80, so 96 stays; an advance of 100 gives 110.
    QLabel* level = barLabel(QStringLiteral("label_AccessLevel"), QStringLiteral("Basic"));
    // Room for the longest level name, whatever the font.
    level->setMinimumWidth(
        std::max(level->minimumWidth(), level->fontMetrics().horizontalAdvance(QStringLiteral("Customer")) +
                                            2 * level->frameWidth() + 2 * level->margin() + 8));
    second->addWidget(level);
    second->addSpacing(12);

    second->addWidget(makeLabel(QStringLiteral("label369"), QStringLiteral("CH1")));
    second->addWidget(barLabel(QStringLiteral("label_Bar_ObjectTemp1"), QStringLiteral("Object T")));
    second->addWidget(barLabel(QStringLiteral("label_Bar_ActCurrent1"), QStringLiteral("Act Current")));
    second->addWidget(barLabel(QStringLiteral("label_Bar_ActVoltage1"), QStringLiteral("Act Voltage")));
    // Takes up the spare width, which pushes the three buttons after it to the right edge.
    second->addStretch(1);

    second->addWidget(makeButton(QStringLiteral("button_Reset"), QStringLiteral("Reset")));
    QPushButton* exportButton =
        makeButton(QStringLiteral("button_ExportConfig"), QStringLiteral("Export Config"));
    exportButton->setEnabled(false);
    second->addWidget(exportButton);
    QPushButton* write = makeButton(QStringLiteral("button_WriteConfig"), QStringLiteral("Write Config"));
    write->setEnabled(false);
    second->addWidget(write);
    rows->addLayout(second);
    return strip;
}

}  // namespace soltara::pages
