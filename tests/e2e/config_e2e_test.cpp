// Configuration files against the virtual device: INI export and import between devices and
// program runs, and settings dump files sent back one line at a time.
#include <gtest/gtest.h>

#include <csignal>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "../support/test_files.h"
#include "app/device_services.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "config/configuration_module.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

using test::readAll;
using test::writeAll;

constexpr std::uint32_t kTargetTemperature = 0x00020013;  // float
constexpr std::uint32_t kBaudRate = 0x0003006F;           // integer
constexpr std::uint32_t kModelization = 0x00020021;       // choice
constexpr std::uint32_t kPgaGain = 0x00020049;            // guarded by the serial number
constexpr std::uint32_t kSerialNumber = 0x02010001;       // never imported

/// One program run connected to one virtual device.
struct Station
{
    // EXPECT rather than ASSERT, because a constructor cannot use the fatal form. A failed
    // connection is therefore recorded, but the test carries on with the unconnected program.
    explicit Station(sim::DeviceOptions options) : device(test::startTcpDevice(std::move(options)))
    {
        f.startUnattended({QStringLiteral("/IP"), test::hostOf(*device)});
        EXPECT_TRUE(f.passUntilConnected());
    }

    // A click on the read, write or send button is followed by a pass before its result is
    // checked.
    void pass() { f.pass(); }
    // The module belongs to the program in this station, so the reference must not be kept longer
    // than the station.
    config::ConfigurationModule& services()
    {
        return f.form->deviceServices().module<config::ConfigurationModule>();
    }
    QString debug() const { return f.debugText(); }
    QLineEdit* box(const char* name) const { return f.get<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return f.get<QComboBox>(name); }

    // Declared before the program, so the device is started first and is still there while the
    // program shuts down.
    std::unique_ptr<sim::VirtualDevice> device;
    test::Program f;
};

class ConfigFiles : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so a test may change the process-wide locale without
    // restoring it itself.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    QTemporaryDir dir;
};

}  // namespace

// Follows the settings all the way: from device A through its labels into the file, from the file
// into B's input boxes, and from there to device B by the write button.
TEST_F(ConfigFiles, ExportImportWriteMovesTheSettingsToAnotherDevice)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path = dir.filePath("device-a.ini");
    {
        sim::DeviceOptions options;
        // The guard compares serial numbers, so this one has to differ from the 2002 of the second
        // device.
        options.serialNumber = 1001;
        Station a(options);
        // 31.125 has an exact binary form, so it can be compared for equality after the trip
        // through text and back.
        a.device->setParameterValue(kTargetTemperature, 1, 31.125);
        a.device->setParameterValue(kBaudRate, 1, 115200);
        a.device->setParameterValue(kModelization, 1, 2);
        a.device->setParameterValue(kPgaGain, 1, 5);
        // The values were changed directly on the device, so the program has to read them again
        // before the export can contain them.
        a.f.get<QPushButton>("button_ReadConfig")->click();
        a.pass();
        ASSERT_TRUE(a.services().exportConfigTo(path));
    }
    const QByteArray exported = readAll(path);
    // A new file gets plain LF line ends; an existing file with CR LF keeps its own, as a later
    // test shows.
    EXPECT_TRUE(exported.startsWith("[SRV_PAR]\n"));
    EXPECT_EQ(exported.count('\n'), 177) << "the section line and 176 keys";
    // The line feeds on both sides pin the match to a whole line, so a longer key or value cannot
    // satisfy it.
    EXPECT_TRUE(exported.contains("\nlabel_PAR_TEMP1_REGUL_NOM=31.125\n"));
    // A choice is stored as the text of its item, not as a number, and the import finds the item
    // again by that text.
    EXPECT_TRUE(exported.contains("\nlabel_PAR_MODELIZATION_MODE1=Resistor, Heat Only\n"));
    EXPECT_TRUE(exported.contains("\nlabelM_PAR_VER_HW_SERNR=1001\n"));

    // A new program run with German settings, another device with another serial number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    sim::DeviceOptions options;
    options.serialNumber = 2002;
    Station b(options);
    ASSERT_TRUE(b.services().importConfigFrom(path));
    // The file holds 31.125 with a point; the import turns it into the form the German settings
    // expect in a box.
    EXPECT_EQ(b.box("textBox_PAR_TEMP1_REGUL_NOM")->text(), "31,125");
    EXPECT_EQ(b.combo("comboBox_PAR_MODELIZATION_MODE1")->currentText(), "Resistor, Heat Only");
    // Index 0 means nothing is pending, so the write below leaves the gain of device B as it was.
    EXPECT_EQ(b.combo("comboBox_TempMeasCh1PGAGain")->currentIndex(), 0) << "guarded: another serial number";
    EXPECT_TRUE(b.box("textBox_PAR_VER_HW_SERNR")->text().isEmpty()) << "never imported";

    // The import only fills the input boxes; it is this write that brings the values to the
    // device.
    b.f.get<QPushButton>("button_WriteConfig")->click();
    b.pass();
    EXPECT_EQ(b.device->parameterValue(kTargetTemperature, 1), 31.125);
    EXPECT_EQ(b.device->parameterValue(kBaudRate, 1), 115200.0);
    EXPECT_EQ(b.device->parameterValue(kModelization, 1), 2.0);
    EXPECT_EQ(b.device->parameterValue(kSerialNumber, 1), 2002.0);
    EXPECT_NE(b.device->parameterValue(kPgaGain, 1), 5.0);

    // Without the guard the measurement settings come along too.
    b.f.get<QCheckBox>("checkBox_ImportExpertSettings")->setChecked(false);
    ASSERT_TRUE(b.services().importConfigFrom(path));
    // The choice index is one above the value, as 0 is kept for "nothing pending": gain 5 is index
    // 6.
    EXPECT_EQ(b.combo("comboBox_TempMeasCh1PGAGain")->currentIndex(), 6);
}

TEST_F(ConfigFiles, GermanExportAndTheSameSerialNumberLoadsTheGuardedSettings)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString path = dir.filePath("device-a.ini");
    sim::DeviceOptions options;
    options.serialNumber = 1001;
    Station a(options);
    a.device->setParameterValue(kTargetTemperature, 1, 0.125);
    a.device->setParameterValue(kPgaGain, 1, 5);
    a.f.get<QPushButton>("button_ReadConfig")->click();
    a.pass();
    // The screen uses the German comma while the file, checked below, uses a point, so a file can
    // be moved between language settings.
    ASSERT_EQ(a.f.get<QLabel>("label_PAR_TEMP1_REGUL_NOM")->text(), "0,125");
    ASSERT_TRUE(a.services().exportConfigTo(path));
    EXPECT_TRUE(readAll(path).contains("\nlabel_PAR_TEMP1_REGUL_NOM=0.125\n")) << "INI numbers use a point";

    // Back into the device it came from, with the guard on: the measurement settings come along.
    ASSERT_TRUE(a.f.get<QCheckBox>("checkBox_ImportExpertSettings")->isChecked());
    ASSERT_TRUE(a.services().importConfigFrom(path));
    EXPECT_EQ(a.box("textBox_PAR_TEMP1_REGUL_NOM")->text(), "0,125");
    EXPECT_EQ(a.combo("comboBox_TempMeasCh1PGAGain")->currentIndex(), 6) << "the same serial number";
}

TEST_F(ConfigFiles, ExportKeepsTheRestOfAnExistingFileAndNeverLeavesItHalfWritten)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Station station(sim::DeviceOptions{});
    const QString path = dir.filePath("existing.ini");
    // Holds a comment, a foreign section, a key the export knows with an old value, and a key it
    // does not know. The known key is replaced in its place, the unknown one stays, and the new
    // keys follow after it, all with CR LF.
    const QByteArray before =
        "; kept\r\n[Notes]\r\nwho=service\r\n[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=99\r\n"
        "custom=1\r\n";
    writeAll(path, before);
    ASSERT_TRUE(station.services().exportConfigTo(path));
    const QByteArray after = readAll(path);
    EXPECT_TRUE(
        after.startsWith("; kept\r\n[Notes]\r\nwho=service\r\n[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=25\r\n"
                         "custom=1\r\nlabel_PAR_OBJ1_TEMPERATURE="))
        << after.left(200).toStdString();

    // The file system refuses the new content half-way: the old file stays as it was.
    writeAll(path, before);
    // The size limit applies to the whole process, so the old one is kept and put back right after
    // the export, before any check can write output.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write merely fails, and the export can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard one again. 1024 bytes are far too few for the 176 keys.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool exported = station.services().exportConfigTo(path);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(exported);
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(station.debug().contains("Cannot write " + path));
}

TEST_F(ConfigFiles, ImportLeavesEntriesWithoutUsableValuesAlone)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Station station(sim::DeviceOptions{});
    const QString path = dir.filePath("partial.ini");
    // One reason per line: "?" is no value, 25.000 is usable and comes out as 25, the item name
    // differs in case, and 1,5 has a comma where the file needs a point.
    writeAll(path,
             "[SRV_PAR]\nlabel_PAR_TEMP1_REGUL_NOM=?\nlabel_PAR_TEMP1_REGUL_KP=25.000\n"
             "label_PAR_TEC1_MODE=temperature controller\nlabel_PAR_TEMP1_REGUL_TI=1,5\n");
    // A text that no import would produce, so an untouched box can be told from one that was
    // filled again.
    station.box("textBox_PAR_TEMP1_REGUL_NOM")->setText("keep");
    ASSERT_TRUE(station.services().importConfigFrom(path));
    EXPECT_EQ(station.box("textBox_PAR_TEMP1_REGUL_NOM")->text(), "keep");
    EXPECT_EQ(station.box("textBox_PAR_TEMP1_REGUL_KP")->text(), "25");
    EXPECT_EQ(station.combo("comboBox_PAR_TEC1_MODE")->currentIndex(), 0)
        << "item names match case-sensitively";
    EXPECT_TRUE(station.box("textBox_PAR_TEMP1_REGUL_TI")->text().isEmpty());

    // A missing file counts as a successful import with nothing in it, whereas a path of 1100
    // characters is refused.
    ASSERT_TRUE(station.services().importConfigFrom(dir.filePath("missing.ini")));
    EXPECT_FALSE(station.services().importConfigFrom(QString(1100, QLatin1Char('x'))));
    EXPECT_TRUE(station.debug().contains("longer than 1023 characters"));
}

TEST_F(ConfigFiles, SettingsDumpLinesAreTakenByTheSameFirmwareOnly)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Station station(sim::DeviceOptions{});
    // Nothing is pending yet, so the dump succeeds and leaves an empty file.
    const QString empty = dir.filePath("empty.vexapar");
    ASSERT_TRUE(station.services().createSettingsDump(empty));
    EXPECT_TRUE(QFile::exists(empty));
    EXPECT_EQ(readAll(empty).size(), 0);

    // The fraction tells cutting from rounding: the dump must give 115200, not 115201. The write
    // button rounds instead.
    station.box("textBox_PAR_UART_BAUDRATE1")->setText("115200.6");
    station.box("textBox_PAR_TEMP1_REGUL_NOM")->setText("30.5");
    station.combo("comboBox_PAR_TEC1_MODE")->setCurrentIndex(2);
    const QString path = dir.filePath("dump.vexapar");
    ASSERT_TRUE(station.services().createSettingsDump(path));
    // Splitting at the line feeds leaves an empty fourth part after the last one, and a CR at the
    // end of the others.
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 4) << "three lines, each ending with CR LF";
    // A line starts with eight hex digits of id, two for the 01 and eight for the value. The lines
    // do not follow the order in which the boxes were filled, and choice index 2 appears as value
    // 1.
    EXPECT_TRUE(
        lines[0].startsWith("0002000001"
                            "00000001"));
    // 0x0001C200 is 115200.
    EXPECT_TRUE(
        lines[1].startsWith("0003006F01"
                            "0001C200"))
        << "integer quotients are cut";
    // 41F40000 is 30.5 as the bits of a 32-bit float: 1.90625 * 16.
    EXPECT_TRUE(
        lines[2].startsWith("0002001301"
                            "41F40000"));
    EXPECT_EQ(station.box("textBox_PAR_UART_BAUDRATE1")->text(), "115200.6") << "pending values stay";

    auto send = [&](const QByteArray& line) {
        station.box("textBox_Send_vexapar_FileString")->setText(QString::fromLatin1(line));
        station.f.get<QPushButton>("button_Send_vexapar_String")->click();
        station.pass();
    };
    // trimmed() takes off the CR that the split left behind.
    send(lines[2].trimmed());
    EXPECT_TRUE(station.debug().contains("String accepted"));
    EXPECT_EQ(station.device->parameterValue(kTargetTemperature, 1), 30.5);

    QByteArray changed = lines[2].trimmed();
    // Position 17 is the last digit of the value (8 + 2 + 8 digits come to 18). The line stays
    // well formed but no longer fits its checksum.
    changed[17] = changed[17] == '1' ? '2' : '1';
    send(changed);
    EXPECT_TRUE(station.debug().contains("CRC wrong: Possible causes:"));

    // 81 and 80 characters lie on the two sides of the length limit: the first is turned down as
    // too long, the second reaches the device.
    send(QByteArray(81, 'A'));
    EXPECT_TRUE(station.debug().contains("String is too long!"));
    // "CRC wrong" is already in the debug text from the changed line, so only a growing count
    // shows a new refusal.
    const auto refusals = station.debug().count("CRC wrong");
    station.device->clearRequestLog();
    send(QByteArray(80, 'A'));
    EXPECT_EQ(station.device->requestLog().filter("?SD" + QString(80, QLatin1Char('A'))).size(), 1)
        << "80 characters go out";
    EXPECT_GT(station.debug().count("CRC wrong"), refusals);
    // A refused line is an answer like any other and must not cost the connection.
    EXPECT_TRUE(station.f.form->deviceLink().gbServiceComOK());

    // The same line is refused by a device whose firmware has another build.
    sim::DeviceOptions otherBuild;
    otherBuild.build = 4022;
    Station other(otherBuild);
    other.box("textBox_Send_vexapar_FileString")->setText(QString::fromLatin1(lines[2].trimmed()));
    other.f.get<QPushButton>("button_Send_vexapar_String")->click();
    other.pass();
    EXPECT_TRUE(other.debug().contains("CRC wrong: Possible causes:"));
    EXPECT_NE(other.device->parameterValue(kTargetTemperature, 1), 30.5);
}

// Well-framed answers that cannot be read are failures, never a verdict or a row of zeros.
TEST_F(ConfigFiles, UnreadableAnswersAreFailures)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Station station({});
    sim::FailureModes modes;
    // From here on a "?SD" request is answered with "X", which is neither an acceptance nor a
    // checksum refusal.
    modes.answerForRequest = "?SD";
    modes.answerPayload = "X";
    station.device->setFailureModes(modes);
    station.box("textBox_Send_vexapar_FileString")->setText("000200130141F40000F2821631");
    station.f.get<QPushButton>("button_Send_vexapar_String")->click();
    station.pass();
    EXPECT_TRUE(station.debug().contains("Unknown feedback from microcontroller"));
    EXPECT_FALSE(station.debug().contains("String accepted"));

    // A bulk read answered with too few digits: the batch fails like a lost answer.
    // The serial number is a polled value.
    ASSERT_EQ(station.f.get<QLabel>("labelM_PAR_VER_HW_SERNR")->text(), "12345");
    // Reusing the same object replaces the "?SD" answer. The new payload consists of zeros only,
    // so a lenient reader would show 0 instead of failing.
    modes.answerForRequest = "?PX";
    modes.answerPayload = "000000";
    station.device->setFailureModes(modes);
    station.pass();
    // An unreadable batch stops the service, unlike the unknown "?SD" feedback above, after which
    // a pass could still run.
    EXPECT_FALSE(station.f.serviceRuns());
    EXPECT_TRUE(station.debug().contains("Malformed answer to a bulk read"));
    EXPECT_EQ(station.f.get<QLabel>("labelM_PAR_VER_HW_SERNR")->text(), "12345") << "no zeros shown";
}

// The configuration dialogs open where the user last took a file of their kind, in this run and
// the next, whichever folder a dialog of another kind visited since.
TEST_F(ConfigFiles, DialogsOpenInTheFolderLastUsedForTheirKindOfFile)
{
    const QString settingsFile = dir.filePath("user.conf");
    // Both program runs get the same settings file; it is the only thing that carries the folders
    // from one to the other.
    const auto useSettings = [&](Form1Settings& settings) { settings.settingsFile = settingsFile; };
    ASSERT_TRUE(QDir(dir.path()).mkpath("exports"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("dumps"));
    const QString exports = QDir(dir.path()).absoluteFilePath("exports");
    const QString dumps = QDir(dir.path()).absoluteFilePath("dumps");
    // Answers the dialog the button opens with `file` (empty: cancels); the folder it opened in.
    const auto answer = [](const test::Program& f, const char* button, const QString& file = {}) {
        const auto before = f.files->asked.size();
        // The answer is queued before the click, because the dialog takes it while the click is
        // being handled.
        f.files->answers << file;
        f.get<QPushButton>(button)->click();
        EXPECT_EQ(f.files->asked.size(), before + 1) << button;
        // The count check above does not end the helper, so an empty list is handled here instead
        // of calling back() on it.
        return f.files->asked.empty() ? QString() : f.files->asked.back().startFolder;
    };
    {
        auto device = test::startTcpDevice();
        test::Program f(64, useSettings);
        f.startUnattended({QStringLiteral("/IP"), test::hostOf(*device)});
        ASSERT_TRUE(f.passUntilConnected());

        answer(f, "button_ExportConfig", QDir(exports).filePath("device.ini"));
        EXPECT_TRUE(readAll(QDir(exports).filePath("device.ini")).startsWith("[SRV_PAR]"));
        answer(f, "button_create_vexaparFile", QDir(dumps).filePath("device.vexapar"));
        EXPECT_TRUE(QFile::exists(QDir(dumps).filePath("device.vexapar")));

        // The last dialog was in "dumps", yet import opens in "exports": import and export share
        // one folder, dumps have their own. These calls cancel the dialog, and a cancelled dialog
        // leaves the remembered folder alone.
        EXPECT_EQ(answer(f, "button_ImportConfig"), exports) << "an INI file was saved there";
        EXPECT_EQ(answer(f, "button_create_vexaparFile"), dumps);
        EXPECT_EQ(answer(f, "button_ExportConfig"), exports);
    }
    // Created after the block has ended the first run, and without a device: the remembered folder
    // does not need a connection.
    test::Program next(64, useSettings);
    next.startUnattended({});
    EXPECT_EQ(answer(next, "button_ImportConfig"), exports) << "the next run remembers it";

    ASSERT_TRUE(QDir(exports).removeRecursively());
    EXPECT_EQ(answer(next, "button_ImportConfig"), QString())
        << "a folder that is gone is not proposed: the dialog opens where Qt opens it";
}

}  // namespace soltara
