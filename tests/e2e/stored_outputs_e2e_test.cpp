// What the program writes for the same inputs stays byte for byte what it wrote when these files were
// stored: the INI export, the settings dump and the remote interface's replies. A change that means to
// alter one of them regenerates it with SOLTARA_WRITE_EXPECTED=1 and shows the difference in review.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>

#include "../support/test_files.h"
#include "app/device_services.h"
#include "config/configuration_module.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

/// Compares `actual` with the stored file, or stores it when asked to.
void expectStored(const QString& name, const QByteArray& actual)
{
    const QString path = QStringLiteral(SOLTARA_EXPECTED_DIR "/") + name;
    if (qEnvironmentVariableIsSet("SOLTARA_WRITE_EXPECTED")) {
        test::writeAll(path, actual);
        GTEST_SKIP() << "stored " << path.toStdString();
    }
    const QByteArray expected = test::readAll(path);
    ASSERT_FALSE(expected.isEmpty()) << "no stored file " << path.toStdString();
    // Line by line first: the first differing line says more than two whole files.
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i) {
        ASSERT_EQ(got[i], want[i]) << name.toStdString() << " line " << i + 1;
    }
    EXPECT_EQ(actual, expected) << name.toStdString();
}

class StoredOutputs : public test::ProgramFixture
{
protected:
    /// A device whose plant stands still, so that its monitored values do not move while the test
    /// runs, with a few settings that exercise every kind of entry.
    void start(QStringList arguments = {})
    {
        sim::DeviceOptions options;
        options.serialNumber = 1001;
        options.timeScale = 1000;
        device = test::startTcpDevice(options);
        device->setParameterValue(0x0002001B, 1, 31.125);  // float (the controller's gain)
        device->setParameterValue(0x0003006F, 1, 115200);  // integer
        device->setParameterValue(0x00010067, 1, 25);      // integer with factor 0.1
        device->setParameterValue(0x00020021, 1, 2);       // choice
        device->setParameterValue(0x00020049, 1, 5);       // choice guarded by the serial number
        arguments << QStringLiteral("/IP") << test::hostOf(*device);
        load(arguments);
        ASSERT_TRUE(f.passUntilConnected());
        f.get<QPushButton>("button_ReadConfig")->click();
        pass();
    }

    std::unique_ptr<sim::VirtualDevice> device;
};

}  // namespace

TEST_F(StoredOutputs, IniExportOfTheReadConfiguration)
{
    start();
    const QString path = f.dir.filePath(QStringLiteral("export.ini"));
    ASSERT_TRUE(f.form->deviceServices().module<config::ConfigurationModule>().exportConfigTo(path));
    expectStored(QStringLiteral("config-export.ini"), test::readAll(path));
}

TEST_F(StoredOutputs, SettingsDumpOfPendingValues)
{
    start();
    const std::pair<const char*, const char*> typed[] = {
        {"textBox_PAR_TEMP1_REGUL_NOM", "31.125"},  // float
        {"textBox_PAR_TEMP1_REGUL_KP", "1e9"},      // float above its maximum: clamped
        {"textBox_PAR_UART_BAUDRATE1", "57600.9"},  // integer: rounded toward zero
        {"textBox_PAR_CONECT_WATCH_DOG", "2.37"},   // integer with factor 0.1
        {"textBox_PAR_TEC1_Set_I", "-1,5"},         // not a number here: skipped
        {"textBox_PAR_VER_HW_SERNR", "2002"},
    };
    for (const auto& [name, text] : typed) {
        f.get<QLineEdit>(name)->setText(QString::fromLatin1(text));
    }
    f.get<QComboBox>("comboBox_PAR_MODELIZATION_MODE1")->setCurrentIndex(3);
    f.get<QComboBox>("comboBox_PAR_TEC_EN1")->setCurrentIndex(1);
    pass();
    const QString path = f.dir.filePath(QStringLiteral("dump.vexapar"));
    ASSERT_TRUE(f.form->deviceServices().module<config::ConfigurationModule>().createSettingsDump(path));
    expectStored(QStringLiteral("settings-dump.vexapar"), test::readAll(path));
}

TEST_F(StoredOutputs, RemoteRepliesToParameterAndConfigurationCommands)
{
    start({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    const QString ini = f.dir.filePath(QStringLiteral("remote.ini"));
    QList<QByteArray> requests{
        // Every value the interface can return, read before anything is written.
        ">Get Parameter|Device Status",
        ">Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
        ">Get Parameter|Monitor.CH1 Temperature Measurement.Object Sensor Raw ADC Value",
        ">Get Parameter|Monitor.CH1 Output Stage Monitoring.Acutal Output Current",
        ">Get Parameter|Monitor.CH1 Output Stage Monitoring.Acutal Output Voltage",
        ">Get Parameter|Monitor.Firmware and Hardware Versions.Firmware Version",
        ">Get Parameter|Monitor.Firmware and Hardware Versions.Firmware Build Number",
        ">Get Parameter|Monitor.Firmware and Hardware Versions.Hardware Version",
        ">Get Parameter|Monitor.Firmware and Hardware Versions.Serial Number",
        ">Get Parameter|Monitor.Power Supplies and Temperature.Driver Input Voltage",
        ">Get Parameter|Monitor.Power Supplies and Temperature.5V / 10V Internal Supply",
        ">Get Parameter|Monitor.Power Supplies and Temperature.3.3V Internal Supply",
        ">Get Parameter|Monitor.Power Supplies and Temperature.Base Plate Temperature",
        ">Get Parameter|Monitor.Error Status.Error Number",
        ">Get Parameter|Monitor.Error Status.Error Instance",
        ">Get Parameter|Monitor.Error Status.Error Parameter",
        ">Get Parameter|Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset",
        ">Get Parameter|Expert.Temperature Measurement.CH1 Object.ADC Calibration Gain",
        ">Get Parameter|Expert.ADS Self Check.CH1 Results.AVDD",
        ">Get Parameter|Debug.Output Stage.U1A",
        ">Get Parameter|Debug.Output Stage.Common Load Symmetry Correction A",
        ">Get Parameter|Monitor.UniqueId",
        ">Get Parameter|Monitor.Ldd Output Stage Monitoring.Ldd Output Current",
        ">Get Parameter|Monitor.Ldd Output Stage Monitoring.Ldd Output Power",
        ">Get Parameter|No.Such.Path",
        // Text entries: within, out of range, not a number, empty, the escaped ">".
        ">Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|42.5",
        ">Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|1000",
        ">Set Parameter|Operation.CH1 Output Stage.Set Current|abc",
        ">Set Parameter|Operation.CH1 Output Stage.Set Current|1$3E2",
        ">Set Parameter|Operation.CH1 Output Stage.Set Voltage|",
        ">Set Parameter|VEXA.System Settings.Serial Number|4294967296",
        ">Set Parameter|Expert.Misc.CH1 Output Stage Controller Limit.Error Delay|0.5",
        ">Set Parameter|LDD DigitalInputVoltageBlue|2.5",
        // Lists: an item, a wrong case, the "no change" item.
        ">Set Parameter|Operation.CH1 Output Stage Enable.Output Enable|Static ON",
        ">Set Parameter|Operation.CH1 Output Stage Enable.Output Enable|static on",
        ">Set Parameter|LDD ModulationMode|",
        ">Set Parameter|Expert.Temperature Measurement.CH1 Object.PGA Gain|16",
        ">Set Parameter|No.Such.Path|1",
        ">Set Parameter|Operation.CH1 Output Stage.Set Current",
        // Taken back before the write: the plant stays where it is, and its values with it.
        ">Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|",
        ">Set Parameter|Operation.CH1 Output Stage Enable.Output Enable|",
        ">Write Config",
        ">Get Parameter|Monitor.Firmware and Hardware Versions.Serial Number",
        ">Read Config",
        ">Export Config|" + ini.toUtf8(),
        ">Import Config|" + ini.toUtf8(),
        ">Set Parameter|Expert.Misc.CH1 Output Stage Controller Limit.Error Delay|-5",
        ">Write Config",
        ">Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
    };
    QByteArray transcript;
    for (const QByteArray& request : requests) {
        transcript += request + "\n" + station.ask(request + "\r");
    }
    transcript.replace(f.dir.path().toUtf8(), "<folder>");
    expectStored(QStringLiteral("remote-replies.txt"), transcript);
}

}  // namespace soltara
