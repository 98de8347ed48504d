// The virtual device over real loopback TCP, driven by a bare client.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "common/crc32.h"
#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "sim_test_client.h"

using namespace soltara::sim;
using soltara::sim::testing::DeviceFrame;
using soltara::sim::testing::TestClient;
using soltara::sim::testing::waitUntil;
namespace codec = soltara::link;

namespace {

// Runs a virtual device in the test process and talks to it over loopback TCP, comparing the
// frames that come back with expected text. The fixture's startDevice() has to run first in a
// test: it creates the device and connects the client that the other helpers use. From there a
// test sends requests through the client and looks at the same device from the inside, through its
// parameters, status and request log. Since the device works on its own thread, a test waits for
// an answer or a log line before it changes failure modes or reads state that depends on a
// request. Time scales turn long device times into short waits, or hour-long settings hold a state
// still while it is examined.
DeviceOptions tcpOptions()
{
    DeviceOptions options;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide. The
    // real number is read from the device after it has started.
    options.tcpPort = 0;
    // Without a start-up phase the device reports "01" to the first ?DS. Tests about starting up
    // set their own time.
    options.initMs = 0;
    options.resetSilenceMs = 300;
    return options;
}

class VirtualDeviceTcp : public ::testing::Test
{
protected:
    // May be called again within a test. The new device is constructed first, the old one is
    // destroyed by the assignment, and then start() runs; the old client is replaced last. Options
    // are taken by value, so a caller can alter its own copy and start again with it.
    void startDevice(DeviceOptions options = tcpOptions())
    {
        device = std::make_unique<VirtualDevice>(std::move(options));
        QString error;
        ASSERT_TRUE(device->start(&error)) << error.toStdString();
        // Has to follow start(): with port 0 requested, the number to connect to exists once the
        // device is listening.
        client = TestClient::connectTcp(device->tcpPort());
        ASSERT_TRUE(client.isOpen());
    }

    // Builds the parameter address used in requests: eight hex digits of id, then two of instance.
    // Id 0x0BADBEEF with the default instance gives "0BADBEEF01", ten characters.
    std::string id8(std::uint32_t id, std::uint8_t instance = 1)
    {
        return codec::ulHex(id) + codec::ucHex(instance);
    }

    /// Sends a query and expects its answer as the next frame. The device handles a connection's
    /// requests in order, so nothing before it means that what was sent earlier got no answer.
    void expectNothingBeforeProbe(std::uint16_t sequence, std::uint8_t address = 1)
    {
        const auto frame = client.transact("?IF", sequence, address);
        ASSERT_TRUE(frame.has_value()) << "the probe got no answer";
        // The next frame is taken whatever its sequence, so a stray answer to an earlier request
        // shows up here as a mismatch. This works as long as the probe's sequence differs from
        // those sent before it.
        EXPECT_EQ(frame->sequence, sequence) << "an earlier request was answered: " << frame->raw;
        EXPECT_EQ(frame->address, address);
    }

    /// Waits until the device's log has at least `count` lines containing `text`.
    bool logShows(const QString& text, qsizetype count = 1)
    {
        // The log is read afresh on each poll, because the device's thread may still be adding the
        // line. The count is a minimum, so tests that need an exact number compare the filtered
        // size themselves.
        return waitUntil([&] { return device->requestLog().filter(text).size() >= count; });
    }

    // Declared before the client, so the client is destroyed first and its connection closes while
    // the device still exists.
    std::unique_ptr<VirtualDevice> device;
    TestClient client;
};

}  // namespace

TEST_F(VirtualDeviceTcp, AnswersEachRequestKindWithAddressAndSequence)
{
    startDevice();
    struct Case
    {
        std::string payload;
        std::string answer;  ///< empty: an acknowledgement
    };
    // The order matters: the sets of 31.5 and -100 come before the queries that read them back.
    // -100 travels as two's complement, FFFFFF9C. In the ?VI answer 00CD is 205 and 0FB5 is 4021,
    // the two numbers the download test puts into its checksum.
    const Case cases[] = {
        {"?IF", "6240-RGB SW G01     "},
        {"?VI", "00CD0FB5"},
        {"?ID", "00000AB000003039006E0FB5"},
        {"?DS", "01"},
        {"PS" + id8(pid::kTargetTemperature) + codec::floatHex(31.5f), ""},
        {"?PR" + id8(pid::kTargetTemperature), codec::floatHex(31.5f)},
        {"?PL" + id8(pid::kPidUpperLimit), "00C2C8000042C80000"},
        {"?PX01" + id8(pid::kFirmwareVersion), "000000CD"},
        {"VS03E801" + codec::slHex(-100), ""},
        {"?VR03E801", "FFFFFF9C"},
        {"?VL03E801", "01FFFFFF9C00000064"},
        {"?VR006501", "0000006E"},
    };
    // Starts near the top of the 16-bit range, so all four hex digits of the sequence are
    // exercised. The twelve cases use 0xFFF1 to 0xFFFC and do not wrap.
    std::uint16_t sequence = 0xFFF0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        ++sequence;
        const std::uint16_t crc = client.send(c.payload, sequence);
        const auto frame = client.receive();
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->address, 1);
        EXPECT_EQ(frame->sequence, sequence);
        if (c.answer.empty()) {
            EXPECT_TRUE(frame->isAck());
            // An acknowledgement has no payload and repeats the CRC of the request it confirms,
            // which is why send() returns that CRC. An answer with a payload carries a CRC of its
            // own, checked in the other branch.
            EXPECT_EQ(frame->crc, crc);
        } else {
            EXPECT_TRUE(frame->crcValid());
            EXPECT_EQ(frame->payload, c.answer);
        }
    }
    const auto describe = client.transact("?VM03E801");
    ASSERT_TRUE(describe.has_value());
    // The current value sits after the first 30 characters of the description. It is the -100
    // written by the VS case above, so this check depends on the loop having run.
    EXPECT_EQ(describe->payload.substr(30, 8), "FFFFFF9C");
}

TEST_F(VirtualDeviceTcp, BulkReadOfFiftyInOneAnswer)
{
    startDevice();
    // The count is hexadecimal: 32 is 50 parameters.
    std::string payload = "?PX32";
    for (std::uint8_t i = 0; i < 50; ++i) {
        // Instances cycle 1, 2, 3, 1 and so on, so neighbouring values in the answer belong to
        // different instances and a shifted or repeated entry can be told apart.
        payload += id8(pid::kLaserPowerPercent, static_cast<std::uint8_t>(1 + i % 3));
    }
    // Changes instance 2 alone, directly in the device. It must happen before the request is sent;
    // the payload built above holds addresses, not values.
    ASSERT_TRUE(device->setParameterValue(pid::kLaserPowerPercent, 2, 12.5));
    const auto frame = client.transact(payload);
    ASSERT_TRUE(frame.has_value());
    // Fifty values of eight hex digits make 400 characters. The second value, at offset 8, is
    // instance 2 with 12.5; the first is instance 1, still zero.
    ASSERT_EQ(frame->payload.size(), 400u);
    EXPECT_EQ(frame->payload.substr(8, 8), codec::floatHex(12.5f));
    EXPECT_EQ(frame->payload.substr(0, 8), "00000000");
}

TEST_F(VirtualDeviceTcp, AddressingAndBadFrames)
{
    startDevice();
    const auto toZero = client.transact("?DS", 5, 0);  // address 0: whichever device listens
    ASSERT_TRUE(toZero.has_value());
    // The answer repeats the address the request used, 0, and not the device's own address 1.
    EXPECT_EQ(toZero->address, 0);

    client.send("?IF", 6, 2);            // another device's address
    client.sendRaw("%010007?IF0000\r");  // bad CRC
    expectNothingBeforeProbe(20);

    // A set to the broadcast address is carried out without an answer; a query is answered.
    client.send("PS" + id8(pid::kOutputEnable) + codec::ulHex(1), 8, 255);
    // Also serves as a barrier: requests are handled in order, so once the probe is answered the
    // broadcast set has been carried out and the parameter can be read directly.
    expectNothingBeforeProbe(21);
    EXPECT_EQ(device->parameterRaw(pid::kOutputEnable), 1u);
    EXPECT_EQ(client.transact("?DS", 9, 255)->payload, "02");  // Run: the output is on

    // Sent to address 0, where ?DS was answered above, so the silence here belongs to this request
    // and not to the address.
    client.send("?BI", 0, 0);
    expectNothingBeforeProbe(22);

    const QStringList log = device->requestLog();
    EXPECT_TRUE(log.filter("bad CRC").size() == 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("for address 2").size() == 1);
    // The answer to the first query: start character, address 00, sequence 0005. It shows that
    // sent answers are logged with " > " in front of the raw frame.
    EXPECT_FALSE(log.filter(" > !000005").isEmpty());
}

TEST_F(VirtualDeviceTcp, StatusFollowsPowerUpOutputAndError)
{
    DeviceOptions options = tcpOptions();
    options.initMs = 3'600'000;  // an hour: still starting whatever the machine's load
    startDevice(options);
    EXPECT_EQ(client.transact("?DS")->payload, "00");

    options.timeScale = 0.0001;  // the same hour passes in 0.36 s
    startDevice(options);
    // A poll that gets no answer counts as "not yet", so the lambda tests the optional before it
    // looks at the payload.
    EXPECT_TRUE(waitUntil([this] {
        const auto status = client.transact("?DS");
        return status && status->payload == "01";
    })) << "the device did not leave its Init state";
    // The three arguments come back as three parameters in one bulk read, eight digits each: 108
    // is 6C, then instance 1, then the id of the parameter concerned.
    device->setError(108, 1, pid::kCurrentLimit);
    EXPECT_EQ(client.transact("?DS")->payload, "03");
    EXPECT_EQ(
        client
            .transact("?PX03" + id8(pid::kErrorNumber) + id8(pid::kErrorInstance) + id8(pid::kErrorParameter))
            ->payload,
        "0000006C"
        "00000001"
        "00020008");
    device->clearError();
    EXPECT_EQ(client.transact("?DS")->payload, "01");
}

// A refusal is a "+" and a two-digit code in place of the payload. The requests differ in what is
// wrong with them: the command, the id, a set to a measured value, the value 4, the instance 4,
// and a parameter address cut short. Each code therefore pins down one check in the device.
TEST_F(VirtualDeviceTcp, RefusalsCarryErrorCodes)
{
    startDevice();
    EXPECT_EQ(client.transact("NO")->payload, "+01");
    EXPECT_EQ(client.transact("?PR" + id8(0x0BADBEEF))->payload, "+05");
    EXPECT_EQ(client.transact("PS" + id8(pid::kObjectTemperature) + "00000000")->payload, "+06");
    EXPECT_EQ(client.transact("PS" + id8(pid::kOutputEnable) + codec::ulHex(4))->payload, "+07");
    EXPECT_EQ(client.transact("?PR" + id8(pid::kOutputEnable, 4))->payload, "+08");
    EXPECT_EQ(client.transact("?PR01")->payload, "+04");
}

TEST_F(VirtualDeviceTcp, ResetIsSilentThenBackAtTheInitialSpeed)
{
    DeviceOptions options = tcpOptions();
    options.resetSilenceMs = 600'000;  // ten minutes unscaled: only the time scale brings it back in time
    // 600,000 ms times 0.001 is 0.6 s of real silence: long enough for the query written together
    // with the reset to fall into it, short enough to wait for.
    options.timeScale = 0.001;
    startDevice(options);
    const std::uint16_t speedCrc = client.send("CS" + codec::ulHex(1000000), 1);
    const auto speedAck = client.receive();
    ASSERT_TRUE(speedAck.has_value());
    EXPECT_EQ(speedAck->crc, speedCrc);
    // The acknowledgement has been received by now, so the new speed is expected to be in force.
    // It also gives the reset something to undo, which the comparison with 57600 below relies on.
    EXPECT_EQ(device->lineSpeed(), 1000000u);

    // The reset and a query in one write: the query arrives while the device restarts.
    const auto reset = codec::buildRequestFrame('%', 1, "RS", 2);
    client.sendRaw(reset->bytes + codec::buildRequestFrame('%', 1, "?IF", 3)->bytes);
    const auto ack = client.receive();
    ASSERT_TRUE(ack && ack->isAck());
    EXPECT_EQ(ack->crc, reset->crc);

    // A query sent before this wait ends would be ignored like the one above, and would also spoil
    // the count of ignored requests at the end.
    ASSERT_TRUE(waitUntil([this] { return !device->isResetting(); })) << "the device did not come back";
    const auto back = client.transact("?IF", 4);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->sequence, 4);  // the query during the restart was never answered
    EXPECT_EQ(device->lineSpeed(), 57600u);
    EXPECT_EQ(device->requestLog().filter("restarting, ignored").size(), 1);
}

TEST_F(VirtualDeviceTcp, ResetDropsTheConnectionAndRefusesUntilBack)
{
    constexpr int kHour = 3'600'000;
    struct Case
    {
        const char* name;
        int resetSilenceMs;
        int initMs;
    };
    // An hour unscaled: far beyond the test's patience, so the refusal cannot end while it looks.
    const Case cases[] = {{"while silent", kHour, 0}, {"while starting", 0, kHour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptions options = tcpOptions();
        options.resetDropsTcp = true;
        options.resetSilenceMs = c.resetSilenceMs;
        options.initMs = c.initMs;  // the Init state at power-up refuses nobody
        startDevice(options);
        const std::uint16_t crc = client.send("RS", 1);
        const auto ack = client.receive();
        // The acknowledgement must get out before the connection is dropped, so it is received
        // first and the hang-up awaited after it.
        ASSERT_TRUE(ack && ack->isAck());
        EXPECT_EQ(ack->crc, crc);
        EXPECT_TRUE(client.waitForHangUp());

        TestClient during = TestClient::connectTcp(device->tcpPort());
        ASSERT_TRUE(during.isOpen()) << "the listener stays, as a host whose stack is up";
        EXPECT_TRUE(during.waitForHangUp());
        EXPECT_TRUE(logShows("restarting, connection refused"));
        // Exactly one: the first client. A refused connection is opened and closed again without
        // being logged as connected.
        EXPECT_TRUE(device->requestLog().filter("client connected").size() == 1);
    }

    // Both scaled to 0.18 s: connections are taken again once the device is back.
    DeviceOptions options = tcpOptions();
    options.resetDropsTcp = true;
    options.resetSilenceMs = kHour;
    options.initMs = kHour;
    options.timeScale = 0.00005;
    startDevice(options);
    ASSERT_TRUE(client.transact("RS", 1).has_value());
    EXPECT_TRUE(client.waitForHangUp());
    // A refused attempt yields no answer and simply counts as a failed poll, so every round opens
    // a new connection. The first answer marks the end of the refusal.
    ASSERT_TRUE(waitUntil([this] {
        TestClient again = TestClient::connectTcp(device->tcpPort());
        const auto identification = again.transact("?IF", 2);
        return identification && identification->sequence == 2;
    })) << "the device never took a connection again";
    // Both phases are an hour long before scaling, so an accepted connection means that the Init
    // state is over as well.
    EXPECT_EQ(device->deviceStatus(), DeviceStatus::Ready);
}

TEST_F(VirtualDeviceTcp, AnswersFirstWriteByPieceMode)
{
    // What a client's first read returns: a single write of the device reaches it whole over
    // loopback. The gaps are long enough that the next piece cannot be there yet.
    struct Case
    {
        const char* name;
        FailureModes modes;
        // Gets the bytes of the first read and the frame answered just before, which the repeat
        // case needs for comparison.
        std::function<void(const std::string& first, const DeviceFrame& previous)> check;
    };
    const auto modes = [](auto change) {
        FailureModes m;
        change(m);
        return m;
    };
    const Case cases[] = {
        {"pieces", modes([](FailureModes& m) {
             // The answer begins with "!", address 01 and sequence 0002, so its first five
             // characters are "!0100", cut in the middle of the sequence.
             m.pieceSize = 5;
             m.pieceGapMs = 600'000;
         }),
         [](const std::string& first, const DeviceFrame&) { EXPECT_EQ(first, "!0100"); }},
        {"one byte at a time", modes([](FailureModes& m) { m.byteBaud = 1; }),
         [](const std::string& first, const DeviceFrame&) { EXPECT_EQ(first, "!"); }},
        {"stray bytes", modes([](FailureModes& m) { m.strayRate = 1; }),
         [](const std::string& first, const DeviceFrame&) {
             // Its position equals the number of stray bytes in front of the frame, expected to be
             // one to four.
             const std::size_t start = first.find('!');  // never among the stray bytes
             EXPECT_GE(start, 1u);
             EXPECT_LE(start, 4u);
             const std::string frame = first.substr(start);
             EXPECT_TRUE(frame.starts_with("!01000200CD0FB5"));
             // One start character, two of address, four of sequence, eight of payload, four of
             // CRC and the closing carriage return make 20.
             EXPECT_EQ(frame.size(), 20u) << "one frame after them";
         }},
        {"the previous frame again", modes([](FailureModes& m) { m.repeatPreviousRate = 1; }),
         [](const std::string& first, const DeviceFrame& previous) {
             // The raw text of a received frame lacks its carriage return, so it is added here and
             // skipped again in the next check by the "+ 1".
             ASSERT_TRUE(first.starts_with(previous.raw + "\r"));
             EXPECT_TRUE(first.substr(previous.raw.size() + 1).starts_with("!01000200CD0FB5"));
         }},
        {"lower-case hex", modes([](FailureModes& m) { m.lowerCaseHex = true; }),
         [](const std::string& first, const DeviceFrame&) {
             EXPECT_TRUE(first.starts_with("!01000200cd0fb5"));
             // The last five characters are the four CRC digits and the carriage return. The
             // prefix check above covers the payload; this one makes sure the CRC is in lower case
             // too.
             EXPECT_EQ(first.substr(first.size() - 5).find_first_of("ABCDEF"), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDevice();
        const auto previous = client.transact("?IF", 1);
        ASSERT_TRUE(previous.has_value());
        // Set after the first query, so that query is answered normally and becomes the known
        // previous frame.
        device->setFailureModes(c.modes);
        client.send("?VI", 2);
        // Reads raw bytes instead of a frame. Receiving a whole frame would put the pieces
        // together and hide where the first write ended.
        const std::string first = client.readSome();
        ASSERT_FALSE(first.empty());
        c.check(first, *previous);
    }
}

TEST_F(VirtualDeviceTcp, AnswersInPiecesArriveWholeAndInOrder)
{
    struct Case
    {
        const char* name;
        int pieceSize;
        int byteBaud;
    };
    // Two ways of splitting an answer: by a fixed piece size, or byte by byte at a line speed.
    // Zero switches the respective way off.
    const Case cases[] = {{"pieces", 4, 0}, {"bytes", 0, 1'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptions options = tcpOptions();
        options.failures.pieceSize = c.pieceSize;
        options.failures.pieceGapMs = 1;
        options.failures.byteBaud = c.byteBaud;
        // About half of the answers get stray bytes in front, so the client also has to find the
        // start of a frame while it arrives in parts.
        options.failures.strayRate = 0.5;
        startDevice(options);
        // Three answers due at once: each goes out in its pieces before the next begins.
        client.sendRaw(codec::buildRequestFrame('%', 1, "?IF", 1)->bytes +
                       codec::buildRequestFrame('%', 1, "?VI", 2)->bytes +
                       codec::buildRequestFrame('%', 1, "?DS", 3)->bytes);
        const std::string expected[] = {"6240-RGB SW G01     ", "00CD0FB5", "01"};
        for (std::uint16_t sequence = 1; sequence <= 3; ++sequence) {
            const auto frame = client.receive();
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(frame->sequence, sequence);
            EXPECT_TRUE(frame->crcValid());
            EXPECT_EQ(frame->payload, expected[sequence - 1]);
        }
        // Each of the three answers logs its pieces, in both cases. This guards against the test
        // passing with answers that were sent whole.
        EXPECT_TRUE(logShows("pieces", 3));
    }
}

TEST_F(VirtualDeviceTcp, AnswerOverrideSendsAWellFormedFrame)
{
    startDevice();
    struct Case
    {
        std::string prefix;
        std::string payload;
        std::string request;
        // The start character of the request; the download uses '#', the others '%'.
        char start;
    };
    const Case cases[] = {
        {"?SD", "X", "?SD" + id8(pid::kTargetTemperature) + "4" + std::string(15, '0'), '#'},
        {"?PX", "0000", "?PX02" + id8(pid::kFirmwareVersion) + id8(pid::kBuildNumber), '%'},
        {"PS", "", "PS" + id8(pid::kTargetTemperature) + codec::floatHex(44.0f), '%'},  // as long as an ack
    };
    std::uint16_t sequence = 0x2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        FailureModes modes;
        modes.answerForRequest = c.prefix;
        modes.answerPayload = c.payload;
        device->setFailureModes(modes);
        const auto frame = client.transact(c.request, ++sequence, 1, c.start);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->sequence, sequence);
        EXPECT_EQ(frame->address, 1);
        // Seven characters come before the payload (start, address, sequence) and four of CRC
        // after it, hence size minus 11. Payload "X" gives a raw frame of 12.
        EXPECT_EQ(frame->raw.substr(7, frame->raw.size() - 11), c.payload);
        // Computed over everything before the CRC digits. For the empty payload this matters most:
        // the frame is as long as an acknowledgement, yet it carries its own CRC and not the
        // request's.
        EXPECT_EQ(frame->crc, codec::crc16(std::string_view(frame->raw).substr(0, frame->raw.size() - 4)));
    }
    EXPECT_EQ(device->parameterValue(pid::kTargetTemperature), 25.0) << "overridden, not carried out";
    EXPECT_EQ(client.transact("?IF", ++sequence)->payload, "6240-RGB SW G01     ")
        << "other requests as usual";

    FailureModes both;
    both.answerForRequest = "?VI";
    both.answerPayload = "0001";
    // Both modes match the same request, so the answer shows which of them is consulted first.
    both.errorForRequest = "?VI";
    both.errorCode = 0x05;
    device->setFailureModes(both);
    EXPECT_EQ(client.transact("?VI", ++sequence)->payload, "+05") << "the error answer wins";
}

TEST_F(VirtualDeviceTcp, SingleSettingDownloadAcceptsAndRefuses)
{
    startDevice();
    const std::uint32_t value = 0x41F00000;  // 30.0
    // The checksum runs over 32-bit words in a fixed order: id, instance, value, each character of
    // the identification as a word, then 205 and 4021. Another order gives another result and the
    // device would refuse the line.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint32_t word : {pid::kTargetTemperature, 1u, value}) {
        crc = soltara::CRC32Calc(crc, word);
    }
    for (char c : std::string("6240-RGB SW G01     ")) {
        // The cast keeps a character from being sign-extended when it is widened to a word.
        crc = soltara::CRC32Calc(crc, static_cast<std::uint8_t>(c));
    }
    // The inner call runs first, so 205 goes in before 4021.
    crc = soltara::CRC32Calc(soltara::CRC32Calc(crc, 205), 4021);
    const std::string line = id8(pid::kTargetTemperature) + codec::ulHex(value) + codec::ulHex(crc);

    std::string wrong = line;
    // The line has 10 + 8 + 8 = 26 characters, so index 25 is the last digit of the checksum.
    // Either branch changes it, whatever it was.
    wrong[25] = wrong[25] == '0' ? '1' : '0';
    // The damaged line goes first, while the value is still 25.0; after an accepted download an
    // unchanged value would prove nothing.
    EXPECT_EQ(client.transact("?SD" + wrong, 1, 1, '#')->payload, "1");
    EXPECT_EQ(device->parameterValue(pid::kTargetTemperature), 25.0);
    EXPECT_EQ(client.transact("?SD" + line, 2, 1, '#')->payload, "0");
    EXPECT_EQ(device->parameterValue(pid::kTargetTemperature), 30.0);
}

TEST_F(VirtualDeviceTcp, AddressSettingBroadcastMovesTheDevice)
{
    startDevice();
    // The first two numbers are the ones this device reports to ?ID, as 00000AB0 and 00003039. The
    // last two digits are the new address.
    const std::string package = "SA" + codec::slHex(2736) + codec::slHex(12345) + "00" + "05";
    client.send(package, 10, 255, '#');
    client.send("?IF", 11, 1);  // the old address
    // The probe goes to address 5, so one answer shows both that the move took effect and that
    // neither the broadcast nor the query to address 1 was answered.
    expectNothingBeforeProbe(12, 5);
    EXPECT_EQ(device->address(), 5);
}

TEST_F(VirtualDeviceTcp, OneConnectionAtATime)
{
    startDevice();
    // The system completes the connection while it waits in the listen queue, so the client counts
    // as open before the device has accepted it.
    TestClient second = TestClient::connectTcp(device->tcpPort());
    ASSERT_TRUE(second.isOpen());
    second.send("?IF", 2);
    EXPECT_TRUE(client.transact("?IF", 1).has_value());
    EXPECT_EQ(device->requestLog().filter("client connected").size(), 1);  // the second one waits
    client.close();
    // The waiting one is accepted once the first closes; what it sent meanwhile is read then.
    const auto late = second.receive();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->sequence, 2);
    EXPECT_EQ(second.transact("?VI", 3)->sequence, 3);
}

TEST_F(VirtualDeviceTcp, FailureModesWithAFixedSeed)
{
    DeviceOptions options = tcpOptions();
    options.timeScale = 0.001;  // for the held-back answer
    startDevice(options);
    const std::string set = "PS" + id8(pid::kSetCurrent) + codec::floatHex(1.0f);
    const auto with = [](auto change) {
        FailureModes modes;
        change(modes);
        return modes;
    };
    std::uint16_t sequence = 100;

    // A rate of 1 hits every answer, so these steps do not depend on the random sequence.
    device->setFailureModes(with([](FailureModes& m) { m.dropRate = 1; }));
    client.send("?IF", ++sequence);
    // Waiting for the log line keeps the next change of modes from reaching the device before this
    // request has been handled under the present ones.
    ASSERT_TRUE(logShows("dropped answer"));

    device->setFailureModes(with([](FailureModes& m) { m.corruptRate = 1; }));
    auto corrupted = client.transact("?IF", ++sequence);
    ASSERT_TRUE(corrupted.has_value());
    // Corruption may land in any part of the frame, so no single field can be expected to be
    // wrong; it is enough that they are not all intact.
    EXPECT_FALSE(corrupted->crcValid() && corrupted->sequence == sequence && corrupted->address == 1 &&
                 corrupted->payload == "6240-RGB SW G01     ");

    // Held back 1000 s of device time, 1 s at this scale: the next, prompt answer overtakes it.
    device->setFailureModes(with([](FailureModes& m) {
        m.delayRate = 1;
        m.delayMs = 1'000'000;
    }));
    const std::uint16_t held = ++sequence;
    client.send("?IF", held);
    ASSERT_TRUE(logShows("answer held back"));
    // Clears the delay for later answers. The one already held back keeps its due time, and is
    // read below after the prompt one.
    device->setFailureModes(FailureModes{});
    const std::uint16_t prompt = ++sequence;
    EXPECT_EQ(client.transact("?VI", prompt)->sequence, prompt);
    const auto late = client.receive();
    ASSERT_TRUE(late.has_value()) << "the held-back answer never came";
    EXPECT_EQ(late->sequence, held);
    EXPECT_EQ(late->payload, "6240-RGB SW G01     ");

    device->setFailureModes(with([](FailureModes& m) { m.wrongSequenceRate = 1; }));
    // Raised in a statement of its own because the next line uses the number twice.
    ++sequence;
    EXPECT_EQ(client.transact("?IF", sequence)->sequence, sequence + 1);

    device->setFailureModes(with([](FailureModes& m) { m.wrongAddressRate = 1; }));
    EXPECT_EQ(client.transact("?IF", ++sequence)->address, 2);

    device->setFailureModes(with([](FailureModes& m) { m.wrongAckCrcRate = 1; }));
    const std::uint16_t crc = client.send(set, ++sequence);
    const auto ack = client.receive();
    ASSERT_TRUE(ack && ack->isAck());
    // The set itself is carried out although its acknowledgement is wrong. The 1.0 it writes is
    // what the refused set of 2.0 further down must leave in place.
    EXPECT_NE(ack->crc, crc);
    EXPECT_EQ(client.transact("?IF", ++sequence)->payload, "6240-RGB SW G01     ");  // answers are untouched

    device->setFailureModes(with([](FailureModes& m) {
        m.errorForRequest = "PS";
        m.errorCode = 0x2A;
    }));
    EXPECT_EQ(client.transact("PS" + id8(pid::kSetCurrent) + codec::floatHex(2.0f), ++sequence)->payload,
              "+2A");
    EXPECT_EQ(device->parameterValue(pid::kSetCurrent), 1.0);  // refused, not carried out

    // The count starts when the modes are set: many requests were handled before, yet two more are
    // answered and the third is not.
    device->setFailureModes(with([](FailureModes& m) { m.silentAfter = 2; }));
    EXPECT_TRUE(client.transact("?IF", ++sequence).has_value());
    EXPECT_TRUE(client.transact("?IF", ++sequence).has_value());
    client.send("?IF", ++sequence);
    ASSERT_TRUE(logShows("silent"));
    device->setFailureModes(FailureModes{});
    expectNothingBeforeProbe(++sequence);
}

TEST_F(VirtualDeviceTcp, DropPatternIsReproducibleBySeed)
{
    // The pattern is read from the device's log, so that a slow machine cannot turn a late answer
    // into a dropped one.
    const auto pattern = [this](std::uint32_t seed) {
        DeviceOptions options = tcpOptions();
        options.seed = seed;
        options.failures.dropRate = 0.5;
        options.failures.corruptRate = 0.2;
        startDevice(options);
        for (std::uint16_t i = 0; i < 24; ++i) {
            client.send("?VI", i);
        }
        std::string outcomes;
        EXPECT_TRUE(waitUntil([&] {
            // The log is read from its beginning on each poll, so what the previous poll collected
            // must go first.
            outcomes.clear();
            for (const QString& line : device->requestLog()) {
                if (line.contains(" > ")) {
                    outcomes += 'A';
                } else if (line.contains("dropped answer")) {
                    outcomes += '-';
                }
            }
            return outcomes.size() >= 24;
        })) << outcomes;
        // Every answer the log shows arrives, and no other: the probe's answer comes next.
        const auto sent = std::count(outcomes.begin(), outcomes.end(), 'A');
        for (std::ptrdiff_t i = 0; i < sent; ++i) {
            EXPECT_TRUE(client.receive().has_value()) << "answer " << i << " of " << sent;
        }
        // Without this the probe could itself be dropped or corrupted. Its sequence, 100, lies
        // outside the 0 to 23 used above.
        device->setFailureModes(FailureModes{});
        expectNothingBeforeProbe(100);
        client.close();
        device.reset();
        return outcomes;
    };
    const std::string first = pattern(11);
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(pattern(11), first);
    // Both seeds are fixed, so this comparison has the same outcome on every run and is not left
    // to chance.
    EXPECT_NE(pattern(12), first);
    // A pattern of one kind only would be the same for a repeated seed without showing anything,
    // so both outcomes have to occur.
    EXPECT_NE(first.find('-'), std::string::npos);
    EXPECT_NE(first.find('A'), std::string::npos);
}

TEST_F(VirtualDeviceTcp, CloseAfterNRequestsThenAcceptsTheNextConnection)
{
    DeviceOptions options = tcpOptions();
    options.failures.closeAfter = 2;
    startDevice(options);
    EXPECT_TRUE(client.transact("?IF", 1).has_value());
    EXPECT_TRUE(client.transact("?IF", 2).has_value());  // the second answer still arrives
    EXPECT_TRUE(client.waitForHangUp());

    TestClient again = TestClient::connectTcp(device->tcpPort());
    // The count belongs to the connection: the new client gets two answers of its own before it is
    // hung up on.
    EXPECT_TRUE(again.transact("?IF", 3).has_value());
    EXPECT_TRUE(again.transact("?IF", 4).has_value());
    EXPECT_TRUE(again.waitForHangUp());
}

TEST_F(VirtualDeviceTcp, TimingEmulationSendsAnswersWholeOneAfterTheOther)
{
    DeviceOptions options = tcpOptions();
    options.baud = 115200;
    options.latencyMs = 2;
    startDevice(options);
    // A long answer first: were the answers not queued on the one emulated line, the short ones
    // behind it would overtake it. (How long they take is bench_sim_throughput's figure.)
    std::string bulk = "?PX14";
    std::string values;
    for (int i = 0; i < 20; ++i) {
        bulk += id8(pid::kFirmwareVersion);
        values += "000000CD";
    }
    client.sendRaw(codec::buildRequestFrame('%', 1, bulk, 1)->bytes +
                   codec::buildRequestFrame('%', 1, "?IF", 2)->bytes +
                   codec::buildRequestFrame('%', 1, "?VI", 3)->bytes);
    const std::string expected[] = {values, "6240-RGB SW G01     ", "00CD0FB5"};
    for (std::uint16_t sequence = 1; sequence <= 3; ++sequence) {
        SCOPED_TRACE(sequence);
        const auto frame = client.receive();
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->sequence, sequence);
        EXPECT_TRUE(frame->crcValid());
        EXPECT_EQ(frame->payload, expected[sequence - 1]);
    }
    EXPECT_EQ(device->lineSpeed(), 115200u);
}

TEST_F(VirtualDeviceTcp, PlantIsVisibleOverTheLink)
{
    startDevice();
    // Both sets wait for their acknowledgements, so the target and the output are in place before
    // the plant is moved on.
    client.transact("PS" + id8(pid::kTargetTemperature) + codec::floatHex(35.0f), 1);
    client.transact("PS" + id8(pid::kOutputEnable) + codec::ulHex(1), 2);
    // Moves the simulated plant ahead directly, so the temperature can settle without the test
    // waiting for it.
    device->advancePlant(600);
    const auto frame = client.transact("?PR" + id8(pid::kObjectTemperature), 3);
    ASSERT_TRUE(frame.has_value());
    EXPECT_NEAR(codec::HexToFloat(frame->payload.c_str()), 35.0, 0.2);
    EXPECT_EQ(client.transact("?PR" + id8(pid::kStabilityState), 4)->payload, "00000002");
}

TEST_F(VirtualDeviceTcp, LogFileGetsEveryLine)
{
    QTemporaryDir dir;
    DeviceOptions options = tcpOptions();
    options.logFile = dir.filePath("device.log");
    startDevice(options);
    ASSERT_TRUE(client.transact("?IF", 1).has_value());
    // Ends the device's use of the file before it is read. The temporary folder is a local of this
    // test while the device belongs to the fixture and outlives it, so the device must be done
    // with the folder by then.
    device->stop();
    QFile file(options.logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("< %010001?IF5800"));
    EXPECT_TRUE(text.contains("> !0100016240-RGB SW G01     "));
}

// The device thread goes on appending while a test reads the log. A reader's list that shared the
// log's storage would let the device grow that storage in place once the reader lets go of it,
// with nothing ordering the reader's last look before the device's write.
TEST_F(VirtualDeviceTcp, ARequestLogReadSharesNoStorageWithTheDevice)
{
    startDevice();
    ASSERT_TRUE(client.transact("?IF", 1).has_value());
    const QStringList first = device->requestLog();
    // A list is detached when nothing else refers to its storage, so this shows directly that the
    // device handed out a copy of its own.
    EXPECT_TRUE(first.isDetached());
    ASSERT_TRUE(client.transact("?IF", 2).has_value());
    ASSERT_TRUE(logShows(QStringLiteral("?IF"), 2));
    const QStringList second = device->requestLog();
    EXPECT_TRUE(second.isDetached());
    EXPECT_GT(second.size(), first.size()) << "the first read stays as it was";
    // The log grows at its end, so the earlier read must be an unchanged beginning of the later
    // one.
    EXPECT_EQ(second.mid(0, first.size()), first);
}
