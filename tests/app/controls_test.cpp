/*
 * Builds a small widget tree by hand and checks the name registry collected from it: lookups
 * return the very widgets that were added, while a missing name, a wrong type or a name used twice
 * throws ControlError. find is the lenient lookup and returns null.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/controls.h"

namespace soltara {
namespace {

TEST(ControlsRegistry, FindsTypedControlsAndFailsFastOnMistakes)
{
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* label = new QLabel(QStringLiteral("?"));
    label->setObjectName(QStringLiteral("label_PAR_TEC1_Set_I"));
    layout->addWidget(label);
    auto* box = new QLineEdit;
    box->setObjectName(QStringLiteral("textBox_PAR_TEC1_Set_I"));
    layout->addWidget(box);
    layout->addWidget(new QLabel(QStringLiteral("caption without a name")));
    auto* tabs = new QTabWidget;  // its inner parts carry Qt's own names
    tabs->setObjectName(QStringLiteral("tabControl1"));
    tabs->addTab(new QWidget, QStringLiteral("a"));
    layout->addWidget(tabs);

    const Controls controls = Controls::collect(&root);
    EXPECT_EQ(controls.get<QLabel>(QStringLiteral("label_PAR_TEC1_Set_I")), label);
    EXPECT_EQ(controls.get<QLineEdit>(QStringLiteral("textBox_PAR_TEC1_Set_I")), box);
    // The label, the text box and the tab control; the unnamed caption and the tab control's inner
    // parts are left out.
    EXPECT_EQ(controls.all().size(), 3u);
    EXPECT_THROW(controls.get<QLabel>(QStringLiteral("label_PAR_TEC1_Set_U")), ControlError);
    EXPECT_THROW(controls.get<QLineEdit>(QStringLiteral("label_PAR_TEC1_Set_I")), ControlError);
    EXPECT_EQ(controls.find(QStringLiteral("nothing")), nullptr);

    auto* twin = new QLabel;
    twin->setObjectName(QStringLiteral("label_PAR_TEC1_Set_I"));
    layout->addWidget(twin);
    // The second label came after the first collection, so the clash shows only on collecting
    // again.
    EXPECT_THROW(Controls::collect(&root), ControlError);
}

}  // namespace
}  // namespace soltara
