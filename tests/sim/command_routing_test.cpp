// The seams a new command family plugs into: prefix routing and the VexaCom table.
#include <gtest/gtest.h>

#include <stdexcept>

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

/// Answers with its name and what the handler routed to it.
class EchoFamily final : public CommandFamily
{
public:
    // The prefixes a test passes here are what the handler routes by; the name only marks which
    // family gave the answer.
    EchoFamily(std::string name, std::vector<std::string> prefixes)
        : name_(std::move(name)), prefixes_(std::move(prefixes))
    {}

    std::vector<std::string> prefixes() const override { return prefixes_; }
    CommandOutcome handle(const CommandRequest& request) override
    {
        // An empty rest leaves a trailing colon, so "?LQ" alone gives "long:?LQ:" and shows that
        // it was routed with no fields.
        return CommandOutcome::answer(name_ + ":" + std::string(request.prefix) + ":" +
                                      std::string(request.fields()));
    }

private:
    std::string name_;
    std::vector<std::string> prefixes_;
};

/// A family that claims no command and brings its own VexaCom values, as a later feature would.
class CounterFamily final : public CommandFamily
{
public:
    // 2000 is 07D0 in hex, so payloads name these rows as 07D0 plus a two-digit instance, and the
    // row at kId + 1 as 07D1.
    static constexpr std::uint16_t kId = 2000;

    // The callbacks hold `this`, so the object must stay at its address and outlive any access to
    // its rows through the table.
    explicit CounterFamily(const FamilyContext& context)
    {
        context.vexa.add(VexaRow::stored(kId, 1, ValueType::Integer, 0, 10, 3, Access::ReadWrite, "Limit")
                             .onWrite([this](std::uint32_t raw) { written.push_back(raw); }));
        // Each read counts itself and returns the new count, so a test can see when the table
        // called back.
        context.vexa.add(
            VexaRow::stored(kId, 2, ValueType::Integer, 0, 1000, 0, Access::ReadOnly, "Reads").onRead([this] {
                return ++reads;
            }));
        // This row has no value of its own: a write through it lands in the target temperature
        // parameter in the store.
        context.vexa.add(
            VexaRow::sharing(kId + 1, 1, serviceKey(pid::kTargetTemperature), Access::ReadWrite));
    }

    std::vector<std::string> prefixes() const override { return {}; }
    CommandOutcome handle(const CommandRequest&) override { return {}; }

    std::vector<std::uint32_t> written;
    std::uint32_t reads = 0;
};

/// Claims a VexaCom value the VexaCom family already has.
class SquatterFamily final : public CommandFamily
{
public:
    // The row is added in the constructor, so a refused row throws from there and leaves no family
    // behind.
    SquatterFamily(const FamilyContext& context, VexaRow row) { context.vexa.add(std::move(row)); }
    std::vector<std::string> prefixes() const override { return {}; }
    CommandOutcome handle(const CommandRequest&) override { return {}; }
};

class DeviceWithFamilies : public ::testing::Test
{
protected:
    DeviceWithFamilies() : store(deviceParameterDefinitions(DeviceIdentity{})), plant(store), vexa(store) {}

    FamilyContext context()
    {
        return FamilyContext{store, plant, vexa, "6240-RGB SW G01     ", bootloader, lookupTable, recorder};
    }

    /// The device's families and `extra` in one handler.
    CommandHandler handlerWith(std::vector<std::unique_ptr<CommandFamily>> extra)
    {
        // The device families' VexaCom rows go into the fixture's one table, where a row cannot be
        // taken twice, so call this once per test.
        std::vector<std::unique_ptr<CommandFamily>> families = deviceCommandFamilies(context());
        for (auto& family : extra) {
            families.push_back(std::move(family));
        }
        return CommandHandler(std::move(families));
    }

    // Members are built in this order. The plant, the table, the lookup table unit and the
    // recorder take the store, and the lookup table unit takes `vexa` too, so a reorder could hand
    // out objects not yet built.
    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    Bootloader bootloader{BootloaderOptions{}};
    LookupTableUnit lookupTable{LookupTableOptions{}, store, vexa};
    Recorder recorder{RecorderOptions{}, store};
};

// A braced vector would copy its elements, which unique_ptr forbids, so the families are moved in
// one by one, in argument order.
template <typename... Families>
std::vector<std::unique_ptr<CommandFamily>> familiesOf(std::unique_ptr<Families>... families)
{
    std::vector<std::unique_ptr<CommandFamily>> list;
    (list.push_back(std::move(families)), ...);
    return list;
}

std::string refusal(std::uint8_t code) { return "+" + codec::ucHex(code); }

// Flattens an outcome to one string, so that answers, refusals and acknowledgements can share one
// expected column.
std::string reply(const CommandOutcome& outcome)
{
    switch (outcome.kind) {
        case Kind::Answer:
            return outcome.payload;
        case Kind::Error:
            return refusal(outcome.errorCode);
        case Kind::Acknowledge:
            return "ack";
        case Kind::None:
            break;
    }
    return "none";
}

}  // namespace

TEST_F(DeviceWithFamilies, RoutesToTheLongestClaimedPrefix)
{
    CommandHandler handler =
        handlerWith(familiesOf(std::make_unique<EchoFamily>("short", std::vector<std::string>{"?L", "?V"}),
                               std::make_unique<EchoFamily>("long", std::vector<std::string>{"?LQ"})));
    struct Case
    {
        std::string payload;
        std::string reply;
    };
    // "?LX7" does not match "?LQ", so it falls back to "?L" with "X7" left over. "?VR03E901" asks
    // for id 03E9 (1001), instance 01, and gets 1.0 as float bits. "?lq" shows that case counts.
    const Case cases[] = {
        {"?LQ0102", "long:?LQ:0102"},
        {"?LQ", "long:?LQ:"},
        {"?LX7", "short:?L:X7"},
        {"?L", "short:?L:"},
        {"?VX", "short:?V:X"},
        {"?VR03E901", "3F800000"},  // the VexaCom family's longer prefix still wins
        {"?IF", "6240-RGB SW G01     "},
        {"?lq", refusal(error_code::kUnknownCommand)},
        {"?", refusal(error_code::kUnknownCommand)},
        {"", refusal(error_code::kUnknownCommand)},
        {"QQ", refusal(error_code::kUnknownCommand)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(reply(handler.handle(c.payload, DeviceStatus::Ready)), c.reply);
    }
}

TEST_F(DeviceWithFamilies, APrefixClaimedTwiceOrEmptyIsRefusedAtConstruction)
{
    // The message has to name the clashing prefix, which EXPECT_THROW cannot check. ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        handlerWith(
            familiesOf(std::make_unique<EchoFamily>("other", std::vector<std::string>{"?LQ", "?PR"})));
        ADD_FAILURE() << "a second claim of ?PR was taken";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("\"?PR\""), std::string::npos) << error.what();
    }
    EXPECT_THROW(
        CommandHandler(familiesOf(std::make_unique<EchoFamily>("a", std::vector<std::string>{"XY"}),
                                  std::make_unique<EchoFamily>("b", std::vector<std::string>{"XY"}))),
        std::invalid_argument);
    // Every payload starts with the empty string, so such a family would swallow what should be an
    // unknown command.
    EXPECT_THROW(CommandHandler(familiesOf(std::make_unique<EchoFamily>("a", std::vector<std::string>{""}))),
                 std::invalid_argument);
}

TEST_F(DeviceWithFamilies, AFamilyExtendsTheVexaComTableWithItsOwnRows)
{
    auto owned = std::make_unique<CounterFamily>(context());
    // Moving the unique_ptr leaves the object where it is, so this reference holds for as long as
    // the handler lives.
    CounterFamily& counter = *owned;
    CommandHandler handler = handlerWith(familiesOf(std::move(owned)));
    const auto run = [&handler](const std::string& payload) {
        return reply(handler.handle(payload, DeviceStatus::Ready));
    };

    EXPECT_EQ(run("?VR07D001"), "00000003");
    EXPECT_EQ(run("?VL07D001"), "01" + codec::ulHex(0) + codec::ulHex(10));
    EXPECT_EQ(run("VS07D001" + codec::ulHex(7)), "ack");
    // 11 is past the limit of 10. The refusal must keep the stored 7 and must not reach the
    // onWrite callback.
    EXPECT_EQ(run("VS07D001" + codec::ulHex(11)), refusal(error_code::kOutOfRange));
    EXPECT_EQ(run("?VR07D001"), "00000007");
    EXPECT_EQ(counter.written, std::vector<std::uint32_t>{7});  // only the write that was taken

    EXPECT_EQ(run("?VR07D002"), "00000001");
    // Characters 30 to 37 carry the current value: 2, because the read above already returned 1.
    EXPECT_EQ(run("?VM07D002").substr(30, 8), "00000002");  // the description reads through it too
    EXPECT_EQ(run("VS07D002" + codec::ulHex(0)), refusal(error_code::kReadOnly));
    // Id 2000 exists, so the refusal has to blame the instance and not the id.
    EXPECT_EQ(run("?VR07D003"), refusal(error_code::kUnknownInstance));

    EXPECT_EQ(run("VS07D101" + codec::floatHex(30.0f)), "ack");
    EXPECT_EQ(store.value(serviceKey(pid::kTargetTemperature)), 30.0);
    EXPECT_EQ(run("?VR03E801"), "00000000");  // the VexaCom family's own rows are untouched
}

TEST_F(DeviceWithFamilies, AVexaComRowTakenTwiceOrSharingNothingIsRefused)
{
    // Held to the end of the test, because rows can call back into the family that added them.
    const std::vector<std::unique_ptr<CommandFamily>> device = deviceCommandFamilies(context());
    EXPECT_THROW(SquatterFamily(context(), VexaRow::stored(vid::kGenericInteger, 1, ValueType::Integer, 0, 1,
                                                           0, Access::ReadWrite, "again")),
                 std::invalid_argument);
    EXPECT_THROW(
        SquatterFamily(context(), VexaRow::sharing(vid::kSerialNumber, 1, serviceKey(pid::kDeviceAddress),
                                                   Access::ReadOnly)),
        std::invalid_argument);
    // Id 3000 is free, so the parameter key missing from the store is the ground for this refusal.
    EXPECT_THROW(
        SquatterFamily(context(), VexaRow::sharing(3000, 1, serviceKey(0x0BADBEEF), Access::ReadOnly)),
        std::invalid_argument);
    // A refused row must leave nothing behind: the device's values still answer, and 3000 stays an
    // unknown id.
    EXPECT_EQ(vexa.read(vid::kGenericInteger, 1), 0u);
    EXPECT_EQ(vexa.read(vid::kSerialNumber, 1), 12345u);
    EXPECT_EQ(vexa.lookup(3000, 1), Lookup::UnknownId);
}
