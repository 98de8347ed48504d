// The program's own command-line modes, run as a separate process without a display.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct ProgramRun
{
    // Also reported for a crash, so a run that did not end normally never passes for a success.
    int exitCode = -1;
    QString out;
};

// Waits for the program to end and returns only its standard output; a run over 60 seconds is
// recorded as a failure but does not stop the calling test.
ProgramRun runProgram(const QStringList& arguments, const QString& configHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Cleared together, so that neither the session's display nor a platform plug-in chosen in the
    // caller's environment can hide a need for one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SOLTARA_SERVICE_EXE), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    // exitCode() has a meaning only after a normal exit.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

TEST(ProgramModes, VersionHelpAndControlListWorkWithoutADisplay)
{
    QTemporaryDir config;
    const ProgramRun version = runProgram({QStringLiteral("--version")}, config.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("2.00\n"));

    for (const char* help : {"/?", "--help"}) {
        const ProgramRun run = runProgram({QString::fromLatin1(help)}, config.path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.contains(QStringLiteral("/DuViTCP_Interface"))) << help;
    }

    // The value of "/IP" is scanned as an option as well.
    const ProgramRun list =
        runProgram({QStringLiteral("/IP"), QStringLiteral("/ListControls")}, config.path());
    EXPECT_EQ(list.exitCode, 0);
    const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_GT(lines.size(), 400);
    for (const QString& line : lines) {
        // Eight fields mean seven tabs. Empty fields count, as split keeps them: the Parameter ID
        // line below has nothing between "1000" and "enabled".
        EXPECT_EQ(line.split(QLatin1Char('\t')).size(), 8) << line.toStdString();
    }
    EXPECT_TRUE(lines.contains(
        QStringLiteral("tabPage_Control\ttextBox_PramID\ttext box\tParameter ID\t1000\t\tenabled\tvisible")));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "tabPage_LDD\ttextBox_PAR_LDD_DIG_VAL_PERCENT1\ttext box\tPower Value 1 [%]\t\t\tdisabled\thidden")));
    // The sixth field joins the items with '|'; the leading one stands for the blank first item.
    EXPECT_TRUE(
        lines.contains(QStringLiteral("tabPage_Misc\tcomboBox_PAR_DEV_TEMPM_MODE\tdrop-down\tMode\t\t|"
                                      "Standard|Extended\tenabled\tvisible")));
}

}  // namespace
