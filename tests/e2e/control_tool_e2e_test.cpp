// The Control tab's parameter tool and the address setting, through the whole window against the
// virtual device: buttons raise flags, service passes carry the requests.
#include <gtest/gtest.h>

#include <bit>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "app/device_services.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "feature/parameter_module.h"
#include "params/parameter_commands.h"
#include "sim/virtual_device.h"
#include "support/link_test_access.h"
#include "support/program_fixture.h"

using soltara::link::testing::LinkTestAccess;

namespace soltara {
namespace {

using Lines = std::vector<std::string>;

// Clicks the buttons of the parameter tool and of the address setting and checks what arrives at a
// simulated device. The next pass() turns clicks into requests, and their outcome lands in the
// result list or in the debug text. The tests compare three things: list lines added since the
// last look, the device's request log, and the values the device holds. The Ethernet tests clear
// the log once the connection stands, so their request counts start at zero. The failure tests set
// the device's failure modes before they click, then check both the message and whether the link
// survived.
constexpr std::uint16_t kGenericInteger = 1000;  // the virtual device's integer, -100..100
constexpr std::uint16_t kGenericFloat = 1001;    // and its float, -100..100, start value 1.0

// Adds typing, clicking and reading back to the program fixture. The helpers find controls by
// object name in the window, so renaming a control in the form breaks them when the test runs, not
// when it is compiled.
class ToolAgainstDevice : public test::ProgramFixture
{
protected:
    /// Starts the device on loopback TCP and connects the window to it.
    std::unique_ptr<sim::VirtualDevice> connectOverEthernet()
    {
        // Port 0 leaves the choice of a free port to the system, so parallel test runs do not
        // collide. The port really taken is asked from the device afterwards and passed to the
        // program with "/IP".
        sim::DeviceOptions options;
        options.tcpPort = 0;
        auto device = startDevice(options);
        load({QStringLiteral("/IP"), QStringLiteral("127.0.0.1:%1").arg(device->tcpPort())});
        // This has to be EXPECT: the fatal ASSERT macros return without a value, which a function
        // that returns the device cannot do.
        EXPECT_TRUE(passUntil([&] { return serviceRuns(); }));
        // Drops the requests of the connection itself, so that a test counts only what follows.
        device->clearRequestLog();
        return device;
    }

    /// Fills the tool's three text boxes.
    void type(const QString& id, const QString& instance, const QString& value)
    {
        f.get<QLineEdit>("textBox_PramID")->setText(id);
        f.get<QLineEdit>("textBox_ParInst")->setText(instance);
        f.get<QLineEdit>("textBox_ParValue")->setText(value);
    }

    // QPushButton::click() does nothing on a disabled button. A click on the wrong state therefore
    // shows up as a missing request or list line, not as an error here.
    void click(const char* button) { f.get<QPushButton>(button)->click(); }

    /// The list lines appended since the last call.
    Lines newLines()
    {
        // The list keeps growing through a test, so seenLines remembers how far it was read. With
        // 2 lines seen and 3 in the list, only the third is returned, and a second call at once
        // returns nothing.
        auto* list = f.get<QListWidget>("listBox_QueryResult");
        Lines lines;
        for (; seenLines < list->count(); ++seenLines) {
            lines.push_back(list->item(seenLines)->text().toStdString());
        }
        return lines;
    }

    QString debugText() const { return f.get<QPlainTextEdit>("textBox_debug")->toPlainText(); }

    /// Requests of one kind that reached the device as control frames ("#") and as service frames ("%").
    static qsizetype controlRequests(const sim::VirtualDevice& device, const QString& command)
    {
        // The six hex digits are two for the address and four for the sequence number. The command
        // is escaped because "?" has a meaning in a regular expression, and it matches as a
        // prefix: "?VR" counts reads of any parameter, "?VR03E9" only those of 1001.
        return device.requestLog()
            .filter(QRegularExpression("< #[0-9A-F]{6}" + QRegularExpression::escape(command)))
            .size();
    }
    static qsizetype serviceRequests(const sim::VirtualDevice& device, const QString& command)
    {
        return device.requestLog()
            .filter(QRegularExpression("< %[0-9A-F]{6}" + QRegularExpression::escape(command)))
            .size();
    }

    // Index of the first list line that newLines() has not returned yet.
    int seenLines = 0;
};

}  // namespace

TEST_F(ToolAgainstDevice, ReadsWritesAndInspectsParametersWithControlRequests)
{
    auto device = connectOverEthernet();

    // Read and Read Limit clicked together run in the same pass, in the dispatch order.
    type(QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("0"));
    // Clicked in the reverse of the expected order: the list shows the read first, so the order of
    // the clicks has no influence on the order of the requests.
    click("button_VexaParCom_ReadLimit");
    click("button_ParRead");
    pass();
    // The tool shows the same 32 bits in both readings. The start value 1.0 has the bits
    // 0x3F800000, which is 1065353216 as an integer. The limits come as one line with the lower
    // limit first.
    EXPECT_EQ(newLines(),
              Lines({"Float: 1.000000E+00, Int: 1065353216", "Float: -1.000000E+02, 1.000000E+02"}));

    type(QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("-2.5"));
    click("button_SetAsFloat32Param");
    pass();
    // The device holds raw bits, so the float is compared by its bit pattern rather than by value.
    EXPECT_EQ(device->vexaParameterRaw(kGenericFloat), std::bit_cast<std::uint32_t>(-2.5f));

    type(QStringLiteral("1000"), QStringLiteral("1"), QStringLiteral("-7"));
    click("button_SetAsint32Param");
    click("button_VexaParCom_ReadLimit");
    pass();
    // -7 in 32-bit two's complement is 0xFFFFFFF9. The set and the limit read share one pass, and
    // only the limit read adds a line.
    EXPECT_EQ(device->vexaParameterRaw(kGenericInteger), 0xFFFFFFF9u);
    EXPECT_EQ(newLines(), Lines({"Int: -100, 100"})) << "a set shows nothing";

    // A German user types a decimal comma; the list keeps printf's point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under the German default locale "0,5" has to be read as one half. The raw value checked
    // below proves that it was neither refused nor cut to 0.
    type(QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("0,5"));
    click("button_SetAsFloat32Param");
    click("button_ParRead");
    pass();
    EXPECT_EQ(device->vexaParameterRaw(kGenericFloat), std::bit_cast<std::uint32_t>(0.5f));
    // The value shown is still the -2.5 of the earlier write: its bits 0xC0200000 read as a signed
    // integer give -1071644672. The new 0.5 (0x3F000000, 1056964608) appears only with the read of
    // the next pass.
    EXPECT_EQ(newLines(), Lines({"Float: -2.500000E+00, Int: -1071644672"}))
        << "the read comes before the write of the same pass";
    click("button_ParRead");
    pass();
    EXPECT_EQ(newLines(), Lines({"Float: 5.000000E-01, Int: 1056964608"}));

    // The tool never uses service frames, whatever the check box says.
    EXPECT_EQ(controlRequests(*device, "?VR"), 3);
    EXPECT_EQ(controlRequests(*device, "?VL"), 2);
    EXPECT_EQ(controlRequests(*device, "VS"), 3);
    // (The cycle's own service reads, such as the lookup table's status, are not the tool's.)
    EXPECT_EQ(serviceRequests(*device, "?VR03E") + serviceRequests(*device, "?VL03E") +
                  serviceRequests(*device, "VS03E"),
              0);
    EXPECT_TRUE(serviceRuns());
}

TEST_F(ToolAgainstDevice, ReadsTheDescriptionForTheRemoteSide)
{
    auto device = connectOverEthernet();
    auto& tool = f.form->deviceServices().module<feature::ParameterModule>().parameterTool();
    // Called directly, without a button or a pass. The last argument is the number of characters
    // expected in the answer, which is checked against the answer's size below.
    const auto answer = tool.Control_ReadMetaData(kGenericFloat, 1, 39);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 39u);
    EXPECT_EQ(answer->substr(0, 2), "00") << "float type";
    // 3F800000 is 1.0, the float's start value, since nothing was written in this test.
    EXPECT_EQ(answer->substr(30, 8), "3F800000") << "the current value";
    EXPECT_EQ(controlRequests(*device, "?VM03E901"), 1);

    // Starts from the device's present modes, so that only the error for "?VM" changes. The same
    // request that succeeded above is now answered with an error, which reaches the caller as a
    // failure of kind Refused.
    auto modes = device->failureModes();
    modes.errorForRequest = "?VM";
    device->setFailureModes(modes);
    const auto refused = tool.Control_ReadMetaData(kGenericFloat, 1, 39);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, soltara::link::Failure::Refused);
    EXPECT_TRUE(serviceRuns()) << "a refusal keeps the link";
}

// Read and reset are raised for the same pass, with the read served first. When the read gets no
// answer, the pass ends its dispatch and the reset's flag stays up, so the reset goes out after
// the reconnection.
TEST_F(ToolAgainstDevice, AFailedReadLeavesTheResetForALaterPass)
{
    auto device = connectOverEthernet();
    auto modes = device->failureModes();
    modes.dropForRequest = "?VR03E9";  // the tool's read of 1001, not the cycle's own reads
    device->setFailureModes(modes);
    // The pass waits for an answer that does not come, so this timeout decides how long the
    // failing read takes.
    LinkTestAccess::setEthQueryTimeout(f.form->deviceLink(), 300);

    type(QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("0"));
    click("button_ParRead");
    click("button_ResetDevice");
    pass();
    EXPECT_FALSE(serviceRuns()) << "an unanswered read is a communication error";
    EXPECT_TRUE(newLines().empty());
    EXPECT_TRUE(f.form->pendingActions().gbButton_SendReset);
    EXPECT_EQ(controlRequests(*device, "RS"), 0);

    // Default modes end the dropping of answers. From here on the program can connect again.
    device->setFailureModes({});
    ASSERT_TRUE(passUntil([&] { return controlRequests(*device, "RS") == 1; }));
    EXPECT_FALSE(f.form->pendingActions().gbButton_SendReset);
    const QStringList log = device->requestLog();
    // The log was last cleared after the first connection, so the first "?IF" in it belongs to the
    // reconnection. indexOf() with an expression wants the whole line to match, hence ".*" on both
    // sides, unlike filter(), which accepts a match inside the line.
    const auto reconnect = log.indexOf(QRegularExpression(".*< %[0-9A-F]{6}\\?IF.*"));
    const auto reset = log.indexOf(QRegularExpression(".*< #[0-9A-F]{6}RS.*"));
    // indexOf() gives -1 when nothing matches, and -1 would also be smaller than the reset's
    // index, so a found reconnection is checked first.
    EXPECT_TRUE(reconnect >= 0 && reconnect < reset) << "the reset waits for the new connection";
    EXPECT_EQ(controlRequests(*device, "?VR03E9"), 1) << "the failed read is not repeated";
}

TEST_F(ToolAgainstDevice, RefusalsAndMalformedAnswersFailOnlyTheirRequest)
{
    auto device = connectOverEthernet();
    // One click with its failure modes. "line" is the start of the expected list line, which
    // allows a row to leave the end of the message open.
    struct Case
    {
        const char* id;
        const char* button;
        sim::FailureModes modes;
        const char* line;
    };
    sim::FailureModes refusedRead;
    refusedRead.errorForRequest = "?VR03E9";
    refusedRead.errorCode = 0x05;
    sim::FailureModes shortRead;
    shortRead.answerForRequest = "?VR03E9";
    // Two characters are too few for a parameter value, so the answer arrives intact as a frame
    // but cannot be decoded.
    shortRead.answerPayload = "01";
    sim::FailureModes garbledLimits;
    garbledLimits.answerForRequest = "?VL03E9";
    // The right length, but one bad number: "00", then C2C80000 (-100.0), then XYZ80000, which is
    // not hexadecimal. A decoder that checks only the length would let it through.
    garbledLimits.answerPayload = "00C2C80000XYZ80000";
    sim::FailureModes refusedWrite;
    refusedWrite.errorForRequest = "VS03E9";
    // The texts quote the request sent: 1001 is 03E9, 4321 is 10E1, instance 1 is 01, and the
    // write adds its value 5 as 00000005. Id 4321 needs no failure mode, because the device itself
    // refuses it; its row stops before the error code.
    const Case cases[] = {
        {"1001", "button_ParRead", refusedRead, "?VR03E901: refused by the device (error code 5)"},
        {"4321", "button_ParRead", {}, "?VR10E101: refused by the device (error code "},
        {"1001", "button_ParRead", shortRead, "?VR03E901: malformed answer from the device"},
        {"1001", "button_VexaParCom_ReadLimit", garbledLimits, "?VL03E901: malformed answer from the device"},
        {"1001", "button_SetAsint32Param", refusedWrite,
         "VS03E90100000005: refused by the device (error code 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Replaces all modes of the row before, so the rows do not affect each other.
        device->setFailureModes(c.modes);
        type(QString::fromLatin1(c.id), QStringLiteral("1"), QStringLiteral("5"));
        click(c.button);
        pass();
        const Lines lines = newLines();
        ASSERT_EQ(lines.size(), 1u);
        // rfind() with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        EXPECT_TRUE(serviceRuns()) << "the link stays up";
    }

    // The actions after a refused one still run in the same pass.
    device->setFailureModes(refusedRead);
    type(QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("5"));
    click("button_ParRead");
    click("button_VexaParCom_ReadLimit");
    pass();
    EXPECT_EQ(newLines(), (Lines{"?VR03E901: refused by the device (error code 5)",
                                 "Float: -1.000000E+02, 1.000000E+02"}));
    EXPECT_TRUE(serviceRuns());
}

TEST_F(ToolAgainstDevice, TextsThatAreNoNumbersSendNothingAndTheDispatchGoesOn)
{
    auto device = connectOverEthernet();
    // The buttons are clicked for one pass in the given order. "lines" is the complete list output
    // expected from that pass, including the lines of actions that did run.
    struct Case
    {
        const char* id;
        const char* instance;
        const char* value;
        std::vector<const char*> buttons;
        Lines lines;
    };
    const Case cases[] = {
        // Both actions of the pass run and say why they sent nothing.
        {"abc",
         "1",
         "0",
         {"button_ParRead", "button_VexaParCom_ReadLimit"},
         {R"(Nothing sent: Parameter ID "abc" is not a decimal number from 0 to 65535)",
          R"(Nothing sent: Parameter ID "abc" is not a decimal number from 0 to 65535)"}},
        {"70000",
         "1",
         "0",
         {"button_ParRead"},
         {R"(Nothing sent: Parameter ID "70000" is not a decimal number from 0 to 65535)"}},
        {"1001",
         "256",
         "0",
         {"button_ParRead"},
         {R"(Nothing sent: Parameter Instance "256" is not a decimal number from 0 to 255)"}},
        {"1001",
         "1.5",
         "0",
         {"button_SetAsFloat32Param"},
         {R"(Nothing sent: Parameter Instance "1.5" is not a decimal number from 0 to 255)"}},
        {"1001",
         "1",
         "abc",
         {"button_SetAsFloat32Param", "button_VexaParCom_ReadLimit"},
         {R"(Nothing sent: Parameter Value "abc" is not a number)", "Float: -1.000000E+02, 1.000000E+02"}},
        {"1000",
         "1",
         "1.5",
         {"button_SetAsint32Param", "button_VexaParCom_ReadLimit"},
         {R"(Nothing sent: Parameter Value "1.5" is not a 32-bit decimal integer)", "Int: -100, 100"}},
        {"1000",
         "1",
         "3000000000",
         {"button_SetAsint32Param"},
         {R"(Nothing sent: Parameter Value "3000000000" is not a 32-bit decimal integer)"}},
    };
    for (const auto& c : cases) {
        type(QString::fromLatin1(c.id), QString::fromLatin1(c.instance), QString::fromLatin1(c.value));
        for (const char* button : c.buttons) {
            click(button);
        }
        pass();
        EXPECT_EQ(newLines(), c.lines) << c.id << " " << c.instance << " " << c.value;
        EXPECT_TRUE(serviceRuns()) << "a typing error is no link failure";
    }
    EXPECT_EQ(controlRequests(*device, "?VR"), 0);
    EXPECT_EQ(controlRequests(*device, "VS"), 0);
    // The two limit reads come from the rows with the bad values "abc" and "1.5". Reading limits
    // needs only id and instance, so a bad value does not stop it, whereas the bad id in the first
    // row does.
    EXPECT_EQ(controlRequests(*device, "?VL"), 2);
    EXPECT_EQ(device->vexaParameterRaw(kGenericInteger), 0u);
}

TEST_F(ToolAgainstDevice, WorksWithServiceCommunicationDisabled)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    auto device = startDevice(options);
    // Set before load(), so the program connects with service communication already disabled. The
    // connection helper of the fixture cannot be used, as it loads at once.
    f.get<QCheckBox>("checkBox_DisableSericeCom")->setChecked(true);
    load({QStringLiteral("/IP"), QStringLiteral("127.0.0.1:%1").arg(device->tcpPort())});
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));
    device->clearRequestLog();

    type(QStringLiteral("1000"), QStringLiteral("1"), QStringLiteral("42"));
    click("button_SetAsint32Param");
    pass();
    // A separate pass after the write: in a shared pass the read would come first and show the old
    // value.
    click("button_ParRead");
    pass();
    // The tool shows 42 as a float as well: with only low bits set it is a denormal number, 42
    // times 2 to the power of -149, about 5.885454E-44.
    EXPECT_EQ(newLines(), Lines({"Float: 5.885454E-44, Int: 42"}));
    EXPECT_EQ(device->vexaParameterRaw(kGenericInteger), 42u);
    EXPECT_EQ(controlRequests(*device, "VS"), 1);
    EXPECT_TRUE(device->requestLog().filter("< %").isEmpty()) << "no service frame at all";
}

TEST_F(ToolAgainstDevice, TheCheckBoxReachesTheLinkWhileItRuns)
{
    // The link reads the user's choices from its settings, which follow the controls as they change.
    auto device = connectOverEthernet();
    ASSERT_TRUE(passUntil([&] { return serviceRequests(*device, "?DS") > 0; }));
    EXPECT_EQ(controlRequests(*device, "?DS"), 0);

    f.get<QCheckBox>("checkBox_DisableSericeCom")->setChecked(true);
    // Cleared after the box was checked, so each "?DS" counted below was sent with the new
    // setting.
    device->clearRequestLog();
    ASSERT_TRUE(passUntil([&] { return controlRequests(*device, "?DS") > 0; }))
        << "the device state is asked with control requests once service communication is disabled";
    EXPECT_EQ(serviceRequests(*device, "?DS"), 0);
}

TEST_F(ToolAgainstDevice, AddressSettingBroadcastsOverUsb)
{
    QTemporaryDir dir;
    sim::DeviceOptions options;
    options.ptyLink = dir.filePath(QStringLiteral("devsim-tty"));
    auto device = startDevice(options);
    // The address has to differ from the 7 set at the end, or the final check would prove nothing.
    ASSERT_EQ(device->address(), 1);

    const char* fields[] = {"textBox_SetAddress_DevType", "textBox_SetAddress_SN",
                            "textBox_SetAddress_Option", "textBox_SetAddress_NewAddress"};
    auto* button = f.get<QPushButton>("button_SetAddress_Set");
    for (const char* name : fields) {
        EXPECT_FALSE(f.get<QLineEdit>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(button->isEnabled());

    // Checked before load(): the program then connects for setting addresses, and the fields open
    // up once the link stands, while the service functions stay off.
    f.get<QCheckBox>("checkBox_Enable_SetAddress")->setChecked(true);
    load({QStringLiteral("/Port"), device->ptyPath()});
    ASSERT_TRUE(passUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(f.get<QLabel>("label_status")->text(),
              "Connected to FTDI: Service functions disabled! Restart Service SW to re Enable!");
    for (const char* name : fields) {
        EXPECT_TRUE(f.get<QLineEdit>(name)->isEnabled()) << name;
    }

    struct Case
    {
        const char* values[4];
        const char* message;
    };
    // The rows show the order of the checks. With "-5", "-1", "300", "300" all four values are
    // wrong and only the device type is named; then come serial number, option and new address. A
    // negative address counts as no decimal number, and so does "12,345" with its group separator.
    const Case cases[] = {
        {{"2736", "12345", "0", "256"}, "[error] Set Address Error: New Address Field is >255"},
        {{"2736", "12345", "0", "-1"},
         "[error] Set Address Error: Please write a decimal number to the fields!"},
        {{"2736", "12,345", "0", "7"},
         "[error] Set Address Error: Please write a decimal number to the fields!"},
        {{"-5", "-1", "300", "300"}, "[error] Set Address Error: Device type is <0"},
        {{"2736", "-1", "300", "300"}, "[error] Set Address Error: Serial Number is <0"},
        {{"2736", "12345", "256", "300"}, "[error] Set Address Error: Option Field is >255"},
        // Another device's serial number: sent, but this device keeps its address.
        {{"2736", "12346", "0", "7"}, "[information] Set Address: Package sent!"},
        {{"2736", "12345", "0", "7"}, "[information] Set Address: Package sent!"},
    };
    const std::uint16_t sequenceBefore = f.form->deviceLink().lastSequenceNumber();
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            f.get<QLineEdit>(fields[i])->setText(QString::fromLatin1(c.values[i]));
        }
        button->click();
        // Some messages occur in two rows, so the text alone proves nothing. Counted after the
        // click and again after the pass, it must have appeared exactly once more.
        const qsizetype before = debugText().count(QLatin1String(c.message));
        pass();
        EXPECT_EQ(debugText().count(QLatin1String(c.message)), before + 1) << c.message;
    }

    ASSERT_TRUE(passUntil([&] { return device->address() == 7; }));
    // FF in the address place is the broadcast address. The four hex digits after it are the
    // sequence number.
    const QStringList packages = device->requestLog().filter(QRegularExpression("< #FF[0-9A-F]{4}SA"));
    ASSERT_EQ(packages.size(), 2) << "only the two good packages went out";
    // The payload is device type, serial number, option and new address in hex: 2736 is 00000AB0,
    // 12346 is 0000303A, then 00 and 07. The second package differs only in 12345, 00003039.
    EXPECT_TRUE(packages[0].contains("SA00000AB00000303A0007"));
    EXPECT_TRUE(packages[1].contains("SA00000AB0000030390007"));
    // Each package takes the next number of the link's one counter.
    const std::uint16_t sequenceAfter = f.form->deviceLink().lastSequenceNumber();
    // The sum is computed as int, so the cast brings back the wrap of the 16-bit counter: 65535
    // plus 2 has to compare as 1.
    EXPECT_EQ(sequenceAfter, static_cast<std::uint16_t>(sequenceBefore + 2));
    // arg() writes hex digits in lower case and the log has upper case, hence toUpper().
    EXPECT_TRUE(packages[1].contains(
        QStringLiteral("#FF%1SA").arg(sequenceAfter, 4, 16, QLatin1Char('0')).toUpper()));
    EXPECT_FALSE(f.form->deviceLink().gbServiceComOK()) << "service functions stay off";
    // Further passes without a click would send again if the request flag had not been taken back.
    pass();
    pass();
    EXPECT_EQ(device->requestLog().filter(QRegularExpression("< #FF[0-9A-F]{4}SA")).size(), 2)
        << "each click sends one package";
}

}  // namespace soltara
