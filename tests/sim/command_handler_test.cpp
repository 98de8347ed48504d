/*
 * Passes bare payloads, without a frame, to a CommandHandler built over a virtual device, then
 * checks the outcome's kind with its payload or error code. A payload is a short command followed
 * by fixed-width upper-case hex fields. Plant and VexaTable are built on the one parameter store,
 * so the effect of a request can also be checked there or by reading back with another command.
 * Time does not pass by itself: one test steps the plant to let a save finish.
 */
#include <gtest/gtest.h>

#include "common/crc32.h"
#include "link/frame_codec.h"
#include "sim/command_handler.h"
#include "sim/device_commands.h"
#include "sim/device_parameters.h"
#include "sim/lookup_table_unit.h"
#include "sim/request_codec.h"

using namespace soltara::sim;
namespace codec = soltara::link;
using Kind = CommandOutcome::Kind;

namespace {

class CommandHandlerTest : public ::testing::Test
{
protected:
    CommandHandlerTest()
        : store(deviceParameterDefinitions(DeviceIdentity{})),
          plant(store),
          vexa(store),
          handler(deviceCommandFamilies(
              FamilyContext{store, plant, vexa, "6240-RGB SW G01     ", bootloader, lookupTable, recorder}))
    {}

    CommandOutcome run(const std::string& payload, DeviceStatus status = DeviceStatus::Ready)
    {
        return handler.handle(payload, status);
    }

    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    Bootloader bootloader{BootloaderOptions{}};
    LookupTableUnit lookupTable{LookupTableOptions{}, store, vexa};
    Recorder recorder{RecorderOptions{}, store};
    // Declared last because members are built in this order and the families need the parts above;
    // bootloader, lookupTable and recorder are ready by then through their own initialisers.
    CommandHandler handler;
};

// Eight digits of id and two of instance: id8(0x000300AA, 3) gives 000300AA03.
std::string id8(std::uint32_t id, std::uint8_t instance = 1)
{
    return codec::ulHex(id) + codec::ucHex(instance);
}

// The CRC of a settings line, computed from its definition rather than through the device's code.
std::uint32_t lineCrc(std::uint32_t id, std::uint32_t instance, std::uint32_t value,
                      std::string_view identification, std::uint32_t version, std::uint32_t build)
{
    // Each call takes the result of the one before, so the order of the fields is part of the
    // checksum.
    std::uint32_t crc = soltara::CRC32Calc(0xFFFFFFFFu, id);
    crc = soltara::CRC32Calc(crc, instance);
    crc = soltara::CRC32Calc(crc, value);
    for (char c : identification) {
        crc = soltara::CRC32Calc(crc, static_cast<std::uint8_t>(c));
    }
    crc = soltara::CRC32Calc(crc, version);
    return soltara::CRC32Calc(crc, build);
}

}  // namespace

TEST_F(CommandHandlerTest, AnswersTheQueries)
{
    struct Case
    {
        std::string payload;
        std::string answer;
    };
    // An empty answer stands for an error. ?PL and ?VL answer a type byte and the two limits: 00
    // with C2C80000 and 42C80000 is a float from -100 to 100, 01 with 0 and 3 an integer. ?VR
    // takes a four-digit id, so 03E8 is 1000, and ?PX starts with a count of two digits.
    const Case cases[] = {
        {"?IF", "6240-RGB SW G01     "},
        {"?VI", "00CD0FB5"},  // version 205, build 4021
        {"?ID", "00000AB000003039006E0FB5"},
        {"?PR" + id8(pid::kFirmwareVersion), "000000CD"},
        {"?pr" + id8(pid::kFirmwareVersion), ""},  // lower-case command: unknown
        {"?PR" + id8(0x000300AA, 3), "00000000"},
        {"?PL" + id8(pid::kPidLowerLimit), "00C2C8000042C80000"},
        {"?PL" + id8(pid::kOutputEnable), "010000000000000003"},
        {"?VL03E801", "01FFFFFF9C00000064"},
        {"?VR03E901", "3F800000"},
        {"?VR006401", "00000AB0"},  // device type 2736
        {"?PX01" + id8(pid::kFirmwareVersion), "000000CD"},
        {"?PX02" + id8(pid::kFirmwareVersion) + id8(pid::kBuildNumber), "000000CD00000FB5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const CommandOutcome outcome = run(c.payload);
        if (c.answer.empty()) {
            EXPECT_EQ(outcome.kind, Kind::Error);
            continue;
        }
        EXPECT_EQ(outcome.kind, Kind::Answer);
        EXPECT_EQ(outcome.payload, c.answer);
    }
}

TEST_F(CommandHandlerTest, ReportsTheStatusItIsGiven)
{
    EXPECT_EQ(run("?DS", DeviceStatus::Init).payload, "00");
    EXPECT_EQ(run("?DS", DeviceStatus::Run).payload, "02");
    EXPECT_EQ(run("?DS", DeviceStatus::Error).payload, "03");
}

TEST_F(CommandHandlerTest, BulkReadOfFiftyParametersInRequestOrder)
{
    const auto keys = store.serviceKeys();
    ASSERT_GE(keys.size(), 50u);
    // The count is hex: 32 announces 50 parameters.
    std::string payload = "?PX32";
    std::string expected;
    for (std::size_t i = 0; i < 50; ++i) {
        // Runs from key 49 down to key 0, so an answer in the store's own order would not match.
        payload += id8(keys[49 - i].id, keys[49 - i].instance);
        expected += codec::ulHex(*store.raw(keys[49 - i]));
    }
    const CommandOutcome outcome = run(payload);
    ASSERT_EQ(outcome.kind, Kind::Answer);
    EXPECT_EQ(outcome.payload, expected);
    EXPECT_EQ(outcome.payload.size(), 400u);

    // Characters 3 and 4 are the count; the payload must hold just as many ids as it announces.
    payload.replace(3, 2, "33");  // 51 announced, 50 present
    EXPECT_EQ(run(payload).errorCode, error_code::kMalformedPayload);
}

TEST_F(CommandHandlerTest, RefusesWithErrorCodes)
{
    struct Case
    {
        std::string payload;
        std::uint8_t code;
    };
    // One unknown id makes the whole ?PX fail, with no partial answer. Integers are refused one
    // step past their limit, 4 for a maximum of 3 and 101 for one of 100; 270F is the id 9999, and
    // a count of 0 is malformed.
    const Case cases[] = {
        {"XY", error_code::kUnknownCommand},
        {"?ZZ", error_code::kUnknownCommand},
        {"?IFX", error_code::kMalformedPayload},
        {"?PR0102004", error_code::kMalformedPayload},
        {"?PR01020047G1", error_code::kMalformedPayload},
        {"?PX00", error_code::kMalformedPayload},
        {"?PR" + id8(0x0BADBEEF), error_code::kUnknownParameter},
        {"?PR" + id8(pid::kTargetTemperature, 2), error_code::kUnknownInstance},
        {"?PX02" + id8(pid::kFirmwareVersion) + id8(0x0BADBEEF), error_code::kUnknownParameter},
        {"PS" + id8(pid::kObjectTemperature) + "00000000", error_code::kReadOnly},
        {"PS" + id8(pid::kOutputEnable) + "00000004", error_code::kOutOfRange},
        {"PS" + id8(pid::kTargetTemperature) + codec::floatHex(250.0f), error_code::kOutOfRange},
        {"VS03E801" + codec::slHex(101), error_code::kOutOfRange},
        {"?VR270F01", error_code::kUnknownParameter},
        {"CS00000000", error_code::kOutOfRange},
        {"RSX", error_code::kMalformedPayload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const CommandOutcome outcome = run(c.payload);
        EXPECT_EQ(outcome.kind, Kind::Error);
        EXPECT_EQ(outcome.errorCode, c.code);
    }
    // The refused write of 250 left the start value in place.
    EXPECT_EQ(store.value(serviceKey(pid::kTargetTemperature)), 25.0);
}

TEST_F(CommandHandlerTest, WritesAreAcknowledgedAndTakeEffect)
{
    EXPECT_EQ(run("PS" + id8(pid::kTargetTemperature) + codec::floatHex(-12.5f)).kind, Kind::Acknowledge);
    EXPECT_EQ(store.value(serviceKey(pid::kTargetTemperature)), -12.5);
    EXPECT_EQ(run("PS" + id8(0x000300AA, 2) + codec::floatHex(42.0f)).kind, Kind::Acknowledge);
    EXPECT_EQ(store.value(serviceKey(0x000300AA, 2)), 42.0);
    // -100 is the lower limit itself and is still accepted; it reads back as the two's complement
    // FFFFFF9C.
    EXPECT_EQ(run("VS03E801" + codec::slHex(-100)).kind, Kind::Acknowledge);
    EXPECT_EQ(run("?VR03E801").payload, "FFFFFF9C");
    EXPECT_EQ(store.value(serviceKey(pid::kFlashStatus)), 1.0);  // busy saving
    // The plant's step ends the busy time, so the status above has to be read first. The extra
    // 0.05 s goes clearly past the end.
    plant.step(PlantModel::kFlashBusySeconds + 0.05);
    EXPECT_EQ(store.value(serviceKey(pid::kFlashStatus)), 0.0);
}

TEST_F(CommandHandlerTest, SpeedResetAndIgnoredProbe)
{
    const CommandOutcome speed = run("CS" + codec::ulHex(1000000));
    EXPECT_EQ(speed.kind, Kind::Acknowledge);
    EXPECT_EQ(speed.newSpeed, 1000000u);
    const CommandOutcome reset = run("RS");
    EXPECT_EQ(reset.kind, Kind::Acknowledge);
    EXPECT_TRUE(reset.reset);
    // No answer and no error either, unlike ?ZZ, which gets the unknown command code.
    EXPECT_EQ(run("?BI").kind, Kind::None);
}

TEST_F(CommandHandlerTest, DescriptionHasTypeAtZeroAndValueAtThirty)
{
    ASSERT_EQ(run("VS03E801" + codec::slHex(-7)).kind, Kind::Acknowledge);
    const std::string description = run("?VM03E801").payload;
    ASSERT_GE(description.size(), 39u);
    EXPECT_EQ(description.substr(0, 2), "01");
    EXPECT_EQ(description.substr(30, 8), "FFFFFFF9");
    // 1001 is a float, hence type 00; 1000 above is an integer with type 01.
    EXPECT_EQ(run("?VM03E901").payload.substr(0, 2), "00");
}

TEST_F(CommandHandlerTest, SelfCheckTriggerRefreshesTheResults)
{
    EXPECT_EQ(store.value(serviceKey(pid::kSelfCheckAvdd)), 0.0);
    // The write itself runs the check, with no plant step between, so the results can be read
    // right after it.
    ASSERT_EQ(run("VS17A301" + codec::ulHex(1)).kind, Kind::Acknowledge);  // 6051
    const double first = store.value(serviceKey(pid::kSelfCheckIrs));
    EXPECT_NEAR(store.value(serviceKey(pid::kSelfCheckAvdd)), 3.3, 0.01);
    EXPECT_NEAR(first, 50e-6, 1e-6);
    EXPECT_EQ(run("?VR17A301").payload, "00000000");  // the trigger clears once the check ran
    ASSERT_EQ(run("VS17A301" + codec::ulHex(1)).kind, Kind::Acknowledge);
    // A second check must not repeat the first reading exactly; the tolerance above leaves room
    // for that.
    EXPECT_NE(store.value(serviceKey(pid::kSelfCheckIrs)), first);
}

TEST_F(CommandHandlerTest, SingleSettingDownloadChecksTheLineCrc)
{
    const std::string identification = "6240-RGB SW G01     ";
    // The build goes into the checksum only, not into the line: id and instance take 10
    // characters, value 8 and checksum 8, so 26 in all.
    const auto line = [&](std::uint32_t id, std::uint32_t value, std::uint32_t build) {
        return id8(id) + codec::ulHex(value) +
               codec::ulHex(lineCrc(id, 1, value, identification, 205, build));
    };
    const std::uint32_t fortyDegrees = 0x42200000;

    EXPECT_EQ(run("?SD" + line(pid::kTargetTemperature, fortyDegrees, 4022)).payload, "1");  // other build
    std::string tampered = line(pid::kTargetTemperature, fortyDegrees, 4021);
    // Character 17 is the last digit of the value: 42200000 becomes 42200001, and the checksum no
    // longer fits.
    tampered[17] = '1';
    EXPECT_EQ(run("?SD" + tampered).payload, "1");
    EXPECT_EQ(run("?SD" + line(pid::kTargetTemperature, fortyDegrees, 4021) + "0").payload, "1");
    EXPECT_EQ(run("?SDhello").payload, "1");
    EXPECT_EQ(store.value(serviceKey(pid::kTargetTemperature)), 25.0);

    EXPECT_EQ(run("?SD" + line(pid::kTargetTemperature, fortyDegrees, 4021)).payload, "0");
    EXPECT_EQ(store.value(serviceKey(pid::kTargetTemperature)), 40.0);
    EXPECT_EQ(run("?SD" + line(pid::kOutputEnable, 9, 4021)).payload, "2");  // valid line, value out of range
}

TEST_F(CommandHandlerTest, AddressSettingTakesEffectOnlyForTheNamedDevice)
{
    // type 2736, serial 12345, option 0, new address 5
    EXPECT_EQ(run("SA" + codec::slHex(2736) + codec::slHex(999) + "0005").kind, Kind::Acknowledge);
    // A serial other than the device's is acknowledged too, so only the address shows that the
    // request was passed over.
    EXPECT_EQ(store.value(serviceKey(pid::kDeviceAddress)), 1.0);
    EXPECT_EQ(run("SA" + codec::slHex(2736) + codec::slHex(12345) + "0005").kind, Kind::Acknowledge);
    EXPECT_EQ(store.value(serviceKey(pid::kDeviceAddress)), 5.0);
    // Only two digits follow the serial: the option is there, the new address is missing.
    EXPECT_EQ(run("SA" + codec::slHex(2736) + codec::slHex(12345) + "00").errorCode,
              error_code::kMalformedPayload);
}
