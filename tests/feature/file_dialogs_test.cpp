#include <gtest/gtest.h>

#include "common/controls.h"
#include "feature/file_dialogs.h"

namespace soltara {
namespace {

TEST(FileDialogs, FiltersBecomeQtNameFilters)
{
    EXPECT_EQ(qtNameFilters(QStringLiteral("config file (*.ini)|*.ini")),
              QStringList{QStringLiteral("config file (*.ini)")});
    EXPECT_EQ(qtNameFilters(QStringLiteral("*.csv")), QStringList{QStringLiteral("*.csv")});
    EXPECT_EQ(qtNameFilters(QStringLiteral("hex file|*.hex|all|*.*")),
              (QStringList{QStringLiteral("hex file (*.hex)"), QStringLiteral("all (*.*)")}));
}

TEST(FileDialogs, EachDialogIsSetUpAsTheFeaturesExpect)
{
    struct Case
    {
        const char* name;
        QFileDialog::AcceptMode mode;
        const char* suffix;
        QStringList filters;
    };
    const Case cases[] = {
        {"openFileDialog_Ini", QFileDialog::AcceptOpen, "", {"config file (*.ini)"}},
        {"saveFileDialog_Ini", QFileDialog::AcceptSave, "ini", {"config file (*.ini)"}},
        {"openFileDialog_hex", QFileDialog::AcceptOpen, "", {"hex file (*.hex)"}},
        {"openFileDialog_LUT", QFileDialog::AcceptOpen, "", {"*.csv"}},
        {"saveFileDialog_CSV", QFileDialog::AcceptSave, "csv", {"config file (*.csv)"}},
        {"saveFileDialog_vexapar", QFileDialog::AcceptSave, "vexapar", {"config file (*.vexapar)"}},
        {"saveFileDialog_ChartImage",
         QFileDialog::AcceptSave,
         "png",
         {"PNG image (*.png)", "PDF document (*.pdf)"}},
    };
    ASSERT_EQ(fileDialogSpecs().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = makeFileDialog(QLatin1String(c.name), nullptr);
        EXPECT_EQ(dialog->acceptMode(), c.mode);
        EXPECT_EQ(dialog->defaultSuffix(), QLatin1String(c.suffix));
        EXPECT_EQ(dialog->nameFilters(), c.filters);
    }
    EXPECT_EQ(fileDialogSpecs()[5].fileName, QStringLiteral("Settings Dump File"));
    EXPECT_THROW(makeFileDialog(QStringLiteral("openFileDialog_Nothing"), nullptr), ControlError);
}

}  // namespace
}  // namespace soltara
