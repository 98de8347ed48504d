/*
 * Checks how file dialogs are configured by name and how the folder of a chosen file is remembered
 * for later dialogs. The remembered folder lives in a settings object under a key shared by
 * dialogs for the same kind of file. A start folder comes from that key if the folder still
 * exists, and otherwise from the fallback the caller passes. Most of this runs against a scripted
 * chooser that takes prepared answers and records what it was asked; the last test opens a real
 * dialog and operates it from a timer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "common/controls.h"
#include "feature/file_dialogs.h"
#include "support/scripted_file_chooser.h"

namespace soltara {
namespace {

TEST(FileDialogs, FiltersBecomeQtNameFilters)
{
    // The label already shows its pattern, so the pattern is not added a second time; a lone
    // pattern, as in the next check, stands for itself.
    EXPECT_EQ(qtNameFilters(QStringLiteral("config file (*.ini)|*.ini")),
              QStringList{QStringLiteral("config file (*.ini)")});
    EXPECT_EQ(qtNameFilters(QStringLiteral("*.csv")), QStringList{QStringLiteral("*.csv")});
    // Labels and patterns alternate, so four parts make two filters. The outer parentheses keep
    // the macro from reading the comma inside the braces as the start of another argument.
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
    // Open dialogs have no default suffix. For the chart image, which offers two filters, the
    // suffix is that of the first one.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = makeFileDialog(QLatin1String(c.name), nullptr, {});
        EXPECT_EQ(dialog->acceptMode(), c.mode);
        EXPECT_EQ(dialog->defaultSuffix(), QLatin1String(c.suffix));
        EXPECT_EQ(dialog->nameFilters(), c.filters);
    }
    EXPECT_EQ(fileDialogSpec(QStringLiteral("saveFileDialog_vexapar")).fileName,
              QStringLiteral("Settings Dump File"));
    // An unknown dialog name throws instead of giving a dialog with default settings.
    EXPECT_THROW(makeFileDialog(QStringLiteral("openFileDialog_Nothing"), nullptr, {}), ControlError);
}

// The order of the members matters: the paths are built from the temporary folder, and the chooser
// refers to the settings. Destruction runs the other way round, so the settings are gone before
// their folder is removed.
class FolderMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders have to exist on disk, because a remembered folder that is missing is
        // ignored.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("configs")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("fallback")));
    }

    /// The folder the named dialog opens in, without choosing anything.
    QString opensIn(const char* name, const QString& otherwise = {})
    {
        // An empty answer plays a cancelled dialog. Cancelling leaves the remembered folder alone,
        // so this probe can be repeated without changing what it measures.
        files.answers << QString();
        EXPECT_FALSE(files.chooseFile(QLatin1String(name), otherwise).has_value());
        return files.asked.back().startFolder;
    }

    QTemporaryDir dir;
    QString configs = QDir(dir.path()).absoluteFilePath(QStringLiteral("configs"));
    QString fallback = QDir(dir.path()).absoluteFilePath(QStringLiteral("fallback"));
    QSettings settings{dir.filePath(QStringLiteral("user.conf")), QSettings::IniFormat};
    test::ScriptedFileChooser files{settings};
};

TEST_F(FolderMemory, TheChosenFilesFolderIsWhereTheNextDialogOfItsKindOpens)
{
    EXPECT_EQ(opensIn("openFileDialog_Ini", fallback), fallback) << "nothing remembered yet";

    const QString device = QDir(configs).absoluteFilePath(QStringLiteral("device.ini"));
    files.answers << device;
    EXPECT_EQ(files.chooseFile(QStringLiteral("saveFileDialog_Ini")), device);
    // The key names the kind of file and not the dialog, which is how a choice made while saving
    // also moves the dialog for opening.
    EXPECT_EQ(settings.value(QStringLiteral("dialogs/lastFolder/ini")).toString(), configs);
    // Stored in the file at once, for the next start.
    EXPECT_EQ(QSettings(settings.fileName(), QSettings::IniFormat).value("dialogs/lastFolder/ini").toString(),
              configs);

    // The remembered folder now wins over the fallback passed in.
    EXPECT_EQ(opensIn("openFileDialog_Ini", fallback), configs);
    EXPECT_EQ(opensIn("saveFileDialog_Ini"), configs);
    for (const char* other : {"openFileDialog_hex", "openFileDialog_LUT", "saveFileDialog_CSV",
                              "saveFileDialog_vexapar", "saveFileDialog_ChartImage"}) {
        EXPECT_EQ(opensIn(other, fallback), fallback) << other << " handles another kind of file";
    }
    EXPECT_THROW(lastFolderKey(QStringLiteral("openFileDialog_Nothing")), ControlError);
}

TEST_F(FolderMemory, ACancelledDialogKeepsTheFolderAndAVanishedFolderFallsBack)
{
    // Answers are used up in order: the first call gets the file, the second is cancelled.
    files.answers << QDir(configs).absoluteFilePath(QStringLiteral("log.csv")) << QString();
    ASSERT_TRUE(files.chooseFile(QStringLiteral("saveFileDialog_CSV")).has_value());
    EXPECT_FALSE(files.chooseFile(QStringLiteral("saveFileDialog_CSV")).has_value());
    EXPECT_EQ(settings.value(QStringLiteral("dialogs/lastFolder/logs")).toString(), configs);

    // The setting still names this folder after it is deleted, so lastFolder has to look at the
    // disk and not just at the stored text.
    ASSERT_TRUE(QDir(configs).removeRecursively());
    EXPECT_FALSE(lastFolder(QStringLiteral("saveFileDialog_CSV"), settings).has_value());
    EXPECT_EQ(opensIn("saveFileDialog_CSV", fallback), fallback);

    // A file where the folder was is no folder either.
    settings.setValue(QStringLiteral("dialogs/lastFolder/logs"), dir.filePath(QStringLiteral("user.conf")));
    EXPECT_EQ(opensIn("saveFileDialog_CSV", fallback), fallback);
}

// The window's own dialogs: opened in the folder the rules give, proposing the name asked for,
// and the choice returned and remembered.
TEST_F(FolderMemory, TheRealDialogOpensWhereTheRulesSayAndReturnsTheChoice)
{
    QWidget window;
    // The window becomes the dialog's parent, which lets the timer below find the dialog among its
    // children.
    WidgetFileChooser chooser(settings, &window);
    QString openedIn;
    QString proposed;
    const QString chosen = QDir(configs).absoluteFilePath(QStringLiteral("log.csv"));
    // Runs inside the dialog's own event loop, once it is open.
    QTimer::singleShot(0, &window, [&] {
        // chooseFile blocks until the dialog closes, so the dialog can be examined and operated
        // from this callback alone, which has to be scheduled before the call.
        auto* dialog = window.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        openedIn = QDir(dialog->directory()).absolutePath();
        // The base name is compared because the dialog may already have added its default suffix
        // to the proposed name.
        proposed = QFileInfo(dialog->selectedFiles().value(0)).completeBaseName();
        dialog->selectFile(chosen);
        // accept is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(
        chooser.chooseFile(QStringLiteral("saveFileDialog_CSV"), fallback, QStringLiteral("Real Time Log")),
        chosen);
    EXPECT_EQ(openedIn, fallback);
    EXPECT_EQ(proposed, QStringLiteral("Real Time Log"));
    EXPECT_EQ(settings.value(QStringLiteral("dialogs/lastFolder/logs")).toString(), configs);
}

}  // namespace
}  // namespace soltara
