/*
 * Builds the control tab: device reset, parameter access and RS485 settings on the left, a named
 * result list on the right, both halves equally wide. The parameter rows come from a small table,
 * the rest is written out. The page only provides inputs and buttons; it neither checks the typed
 * text nor sends anything.
 */
#include <QListWidget>

#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildControlPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Control"), QStringLiteral("Control"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* commands = new QGroupBox(QStringLiteral("Get and Set Commands"));
    outer->addWidget(commands);
    auto* columns = new QHBoxLayout(commands);

    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto* reset = new QHBoxLayout;
    reset->addWidget(makeButton(QStringLiteral("button_ResetDevice"), QStringLiteral("RS Reset Device")));
    reset->addStretch(1);
    left->addLayout(reset);

    auto* parameter = new QGroupBox(QStringLiteral("Parameter"));
    auto* grid = new QGridLayout(parameter);
    // One entry describes a whole grid row: caption, text box with its starting text, and a
    // button. The button shares the row for layout only; "Set as FLOAT32 Parameter", for example,
    // sits beside the instance box, not the value box.
    const struct
    {
        const char* caption;
        const char* name;
        const char* initial;
        const char* buttonName;
        const char* buttonCaption;
    } rows[] = {
        {"Parameter ID", "textBox_PramID", "1000", "button_ParRead", "Read Parameter"},
        {"Parameter Instance", "textBox_ParInst", "1", "button_SetAsFloat32Param",
         "Set as FLOAT32 Parameter"},
        {"Parameter Value", "textBox_ParValue", "0", "button_SetAsint32Param", "Set as  INT32 Parameter"},
    };
    // Counted by hand because the range-based loop gives no index. After the three entries it is
    // 3, which places the "Read Limit" button in the next free row, under the other buttons.
    int row = 0;
    for (const auto& line : rows) {
        const QString caption = QString::fromLatin1(line.caption);
        grid->addWidget(new QLabel(caption), row, 0);
        QLineEdit* box = makeTextBox(QString::fromLatin1(line.name), QString::fromLatin1(line.initial));
        box->setProperty(kCaptionProperty, caption);
        box->setFixedWidth(140);
        grid->addWidget(box, row, 1);
        grid->addWidget(
            makeButton(QString::fromLatin1(line.buttonName), QString::fromLatin1(line.buttonCaption)), row,
            2);
        ++row;
    }
    grid->addWidget(makeButton(QStringLiteral("button_VexaParCom_ReadLimit"), QStringLiteral("Read Limit")),
                    row, 2);
    // Column 3 holds no widget and absorbs the spare width, so captions, boxes and buttons stay
    // together at the left. Column 2 does the same in the RS485 grid.
    grid->setColumnStretch(3, 1);
    left->addWidget(parameter);

    auto* tool = new QGroupBox(QStringLiteral("RS485 test tool"));
    auto* toolGrid = new QGridLayout(tool);
    toolGrid->addWidget(makeCheckBox(QStringLiteral("checkBox_DisableSericeCom"),
                                     QStringLiteral("Disable Service Communication"), false),
                        0, 0, 1, 2);
    toolGrid->addWidget(new QLabel(QStringLiteral("Initial Com Speed")), 1, 0);
    QLineEdit* initial = makeTextBox(QStringLiteral("textBox_InitialComSpeed"), QStringLiteral("57600"));
    initial->setProperty(kCaptionProperty, QStringLiteral("Initial Com Speed"));
    initial->setFixedWidth(140);
    toolGrid->addWidget(initial, 1, 1);
    toolGrid->addWidget(new QLabel(QStringLiteral("Hi Com Speed")), 2, 0);
    QLineEdit* high = makeTextBox(QStringLiteral("textBox_HiComSpeed"), QStringLiteral("1000000"));
    high->setProperty(kCaptionProperty, QStringLiteral("Hi Com Speed"));
    high->setFixedWidth(140);
    toolGrid->addWidget(high, 2, 1);
    toolGrid->setColumnStretch(2, 1);
    left->addWidget(tool);
    left->addStretch(1);

    auto* result = new QGroupBox(QStringLiteral("Query Result"));
    auto* resultLayout = new QVBoxLayout(result);
    auto* list = new QListWidget;
    // The list is created directly rather than through a helper, so its object name has to be set
    // here.
    list->setObjectName(QStringLiteral("listBox_QueryResult"));
    resultLayout->addWidget(list);
    columns->addWidget(result, 1);
    return page;
}

}  // namespace soltara::pages
