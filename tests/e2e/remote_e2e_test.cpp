// The remote command interface of the whole program, with a station connected over loopback TCP.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "../app/test_support.h"
#include "app/device_services.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "sim/virtual_device.h"

namespace soltara {
namespace {

class RemoteStation : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    /// Starts the program with the remote interface on a free port, optionally with a device.
    void start(bool withDevice)
    {
        QStringList arguments{QStringLiteral("soltara-service"), QStringLiteral("/DuViTCP_Interface"),
                              QStringLiteral("0"), QStringLiteral("/Unattended")};
        if (withDevice) {
            sim::DeviceOptions options;
            options.tcpPort = 0;
            options.initMs = 0;
            device = std::make_unique<sim::VirtualDevice>(options);
            ASSERT_TRUE(device->start());
            arguments << QStringLiteral("/IP") << QStringLiteral("127.0.0.1:%1").arg(device->tcpPort());
        }
        f.form->Form1_Load(arguments);
        f.form->messagePolicy().standardError = nullptr;
        for (int i = 0; i < 100 && (withDevice ? !f.form->deviceLink().gbServiceComOK : i < 2); ++i) {
            pass();
        }
        ASSERT_NE(server().listeningPort(), 0);
        connectStation();
    }

    void connectStation()
    {
        station = std::make_unique<QTcpSocket>();
        station->connectToHost(QStringLiteral("127.0.0.1"), server().listeningPort());
        ASSERT_TRUE(station->waitForConnected(2000));
        pass();  // accepted
    }

    remote::CommandServer& server() { return f.form->deviceServices().commandServer(); }

    void pass()
    {
        QCoreApplication::processEvents();
        f.form->serviceCycle().CommunicationManagement();
    }

    /// Sends one request and runs passes until its reply is complete.
    QByteArray ask(const QByteArray& request)
    {
        station->write(request);
        station->flush();
        QByteArray reply;
        for (int i = 0; i < 50 && !reply.endsWith("\r\n"); ++i) {
            pass();
            station->waitForReadyRead(20);
            reply += station->readAll();
        }
        return reply;
    }

    std::unique_ptr<sim::VirtualDevice> device;
    test::FormFixture f;
    std::unique_ptr<QTcpSocket> station;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(RemoteStation, AnswersAboutTheLinkWithoutADevice)
{
    start(false);
    EXPECT_EQ(ask(">Is Connected\r"), ">ERROR COM\r\n");
    EXPECT_EQ(ask("junk>>Reset<\r"), ">OK<Command not supported\r\n");
    EXPECT_EQ(ask(">Read Config\r"), ">ERROR COM\r\n");
    EXPECT_TRUE(f.form->pendingActions().gbButton_ReadConfig_Clicked) << "kept until a link is up";
    EXPECT_EQ(ask(">Get Parameter|x\r"), ">Command not supported\r\n");
}

TEST_F(RemoteStation, RunsTheConfigurationWorkflowAgainstTheDevice)
{
    start(true);
    EXPECT_EQ(ask(">Is Connected\r"), ">OK\r\n");
    EXPECT_EQ(ask(">IsFlashReady\r"), ">Yes\r\n");

    const QString exported = dir.filePath("station.ini");
    EXPECT_EQ(ask(">Export Config|" + exported.toUtf8() + "\r"), ">OK\r\n");
    EXPECT_TRUE(QFileInfo::exists(exported));
    EXPECT_EQ(ask(">Export Config|" + dir.filePath("no/such/folder/x.ini").toUtf8() + "\r"),
              ">ERROR Directory does not exist\r\n");
    EXPECT_EQ(ask(">Import Config|" + dir.filePath("missing.ini").toUtf8() + "\r"),
              ">ERROR file does not exist\r\n");

    // Import a changed file, then write it: the device takes the value.
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    content.replace("label_PAR_TEMP1_REGUL_NOM=25\n", "label_PAR_TEMP1_REGUL_NOM=33.5\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    EXPECT_EQ(ask(">Import Config|" + exported.toUtf8() + "\r"), ">OK\r\n");
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text(), "33.5");
    EXPECT_EQ(ask(">Write Config<Is Connected\r"), ">OK<OK\r\n");
    EXPECT_EQ(device->parameterValue(0x00020013, 1), 33.5);

    EXPECT_EQ(ask(">Import Expert TMeas|Yes\r"), ">OK\r\n");
    EXPECT_FALSE(f.get<QCheckBox>("checkBox_ImportExpertSettings")->isChecked());
    EXPECT_EQ(ask(">Import Expert TMeas|maybe\r"), ">Error Field 1 Parameter not supported\r\n");

    // A reset: "Is Connected" says so until the link is back.
    EXPECT_EQ(ask(">Reset\r"), ">OK\r\n");
    EXPECT_EQ(ask(">Is Connected\r"), ">Reset is pending\r\n");
}

TEST_F(RemoteStation, ServesTheNextStationAfterAPeerCloses)
{
    start(false);
    station->write(">Is Conn");
    station->flush();
    pass();
    station->disconnectFromHost();
    station.reset();
    pass();
    pass();
    connectStation();
    EXPECT_EQ(ask(">Is Connected\r"), ">ERROR COM\r\n");
    EXPECT_TRUE(f.get<QPlainTextEdit>("textBox_debug")->toPlainText().contains("listening on 127.0.0.1:"));
}

}  // namespace soltara
