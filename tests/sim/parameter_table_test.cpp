// The device's own table against the program's binding table: every bound parameter exists, with
// the type the program's display rules imply and writable exactly where the window has an entry.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/device_parameters.h"
#include "sim/lookup_table_unit.h"
#include "sim/parameter_store.h"
#include "sim/vexa_com_commands.h"

using namespace soltara::sim;

namespace {

// One-letter names keep the rows of the table below short enough to stand three to a line.
constexpr ValueType F = ValueType::Float;
constexpr ValueType I = ValueType::Integer;

struct Bound
{
    // The id without its instance; serviceKey() joins the two for the lookup.
    std::uint32_t id;
    // Counts from 1. Parameters that exist once use 1, and those kept per channel have rows for 1
    // to 3.
    std::uint8_t instance;
    ValueType type;
    // True asks for read and write access, false for anything but that, so a parameter that is
    // writable without need fails as well.
    bool writable;
};

// (id, instance, type, has an entry) of every parameter the binding table reads or writes.
constexpr Bound kBound[] = {
    {0x01020047, 1, F, false}, {0x01020091, 1, F, false}, {0x01020028, 1, F, false},
    {0x01020026, 1, F, false}, {0x01020014, 1, F, false}, {0x01020016, 1, F, false},
    {0x01020037, 1, F, false}, {0x01020039, 1, F, false}, {0x01020024, 1, F, false},
    {0x0102001E, 1, I, false}, {0x010200B5, 1, F, false}, {0x0102003B, 1, F, false},
    {0x010200A7, 1, F, false}, {0x02010002, 1, I, true},  {0x01010020, 1, I, false},
    {0x02010005, 1, I, true},  {0x01010021, 1, I, false}, {0x02010000, 1, I, true},
    {0x02010001, 1, I, true},  {0x01010019, 1, F, false}, {0x0101001A, 1, F, false},
    {0x0101001B, 1, F, false}, {0x01010018, 1, F, false}, {0x01010098, 1, F, false},
    {0x010100A9, 1, F, false}, {0x010100AA, 1, F, false}, {0x0101001D, 1, I, false},
    {0x01010022, 1, I, false}, {0x01010023, 1, I, false}, {0x0102000A, 1, F, false},
    {0x0102000C, 1, F, false}, {0x0102000E, 1, F, false}, {0x0101002A, 1, I, false},
    {0x0101002B, 1, I, false}, {0x0102002C, 1, I, false}, {0x010200AF, 1, F, false},
    {0x000300AA, 1, F, true},  {0x000300AA, 2, F, true},  {0x000300AA, 3, F, true},
    {0x000100AD, 1, I, true},  {0x000100AE, 1, I, true},  {0x00020000, 1, I, true},
    {0x00020002, 1, I, true},  {0x00020004, 1, F, true},  {0x00020006, 1, F, true},
    {0x00020008, 1, F, true},  {0x0002000A, 1, F, true},  {0x0002000C, 1, F, true},
    {0x0002000E, 1, F, true},  {0x0003006F, 1, I, true},  {0x00010067, 1, I, true},
    {0x00020013, 1, F, true},  {0x00020015, 1, F, true},  {0x00020019, 1, F, true},
    {0x0002001B, 1, F, true},  {0x0002001D, 1, F, true},  {0x0002001F, 1, F, true},
    {0x00020065, 1, F, true},  {0x00020021, 1, I, true},  {0x000100B4, 1, F, true},
    {0x00020023, 1, F, true},  {0x00020029, 1, F, true},  {0x0002002B, 1, I, true},
    {0x0002002D, 1, F, true},  {0x0002002F, 1, F, true},  {0x00020076, 1, F, true},
    {0x00020078, 1, F, true},  {0x00020031, 1, F, true},  {0x00020033, 1, F, true},
    {0x00020035, 1, F, true},  {0x00020037, 1, F, true},  {0x00020039, 1, F, true},
    {0x0002005B, 1, F, true},  {0x0002005D, 1, F, true},  {0x00020062, 1, F, true},
    {0x010200B7, 1, F, false}, {0x010200B9, 1, F, false}, {0x0102003D, 1, I, false},
    {0x0102003F, 1, I, false}, {0x01020041, 1, F, false}, {0x01020043, 1, F, false},
    {0x00020047, 1, F, true},  {0x00020049, 1, I, true},  {0x0002008A, 1, I, true},
    {0x0002004B, 1, I, true},  {0x00020088, 1, I, true},  {0x00020086, 1, I, true},
    {0x0202000B, 1, F, true},  {0x0202000D, 1, F, true},  {0x0202000F, 1, F, true},
    {0x02020011, 1, F, true},  {0x0002004D, 1, I, true},  {0x0002003B, 1, F, true},
    {0x0002003D, 1, F, true},  {0x0002003F, 1, F, true},  {0x00020041, 1, F, true},
    {0x00020043, 1, F, true},  {0x00020045, 1, F, true},  {0x00020080, 1, F, true},
    {0x00020082, 1, F, true},  {0x00020084, 1, F, true},  {0x0002008C, 1, I, true},
    {0x010200BB, 1, I, false}, {0x0002008E, 1, I, true},  {0x010200BD, 1, F, false},
    {0x010200BF, 1, F, false}, {0x010200C1, 1, F, false}, {0x0002006D, 1, I, true},
    {0x0002006B, 1, I, true},  {0x00020060, 1, I, true},  {0x0001005F, 1, I, true},
    {0x00010064, 1, F, true},  {0x00020068, 1, I, true},  {0x0001006A, 1, I, true},
    {0x00010090, 1, I, true},  {0x000100A9, 1, F, true},  {0x00030091, 1, I, true},
    {0x00030094, 1, F, true},  {0x00030097, 1, F, true},  {0x0003009A, 1, I, true},
    {0x0003009D, 1, F, true},  {0x000300A0, 1, I, true},  {0x000300A3, 1, I, true},
    {0x000300A6, 1, F, true},  {0x00030091, 2, I, true},  {0x00030094, 2, F, true},
    {0x00030097, 2, F, true},  {0x0003009A, 2, I, true},  {0x0003009D, 2, F, true},
    {0x000300A0, 2, I, true},  {0x000300A3, 2, I, true},  {0x000300A6, 2, F, true},
    {0x00030091, 3, I, true},  {0x00030094, 3, F, true},  {0x00030097, 3, F, true},
    {0x0003009A, 3, I, true},  {0x0003009D, 3, F, true},  {0x000300A0, 3, I, true},
    {0x000300A3, 3, I, true},  {0x000300A6, 3, F, true},  {0x010100C3, 1, F, false},
    {0x010100C5, 1, F, false}, {0x010100C4, 1, I, false}, {0x010100C6, 1, F, false},
    {0x010100C7, 1, I, false}, {0x010100C8, 1, I, false}, {0x010100C9, 1, I, false},
    {0x000100AF, 1, I, true},  {0x00010056, 1, I, true},  {0x02010003, 1, I, true},
    {0x02010004, 1, I, true},  {0x010100CA, 1, I, true},  {0x00010011, 1, I, true},
};

// The service table with the VexaCom values every device has.
struct DeviceTables
{
    explicit DeviceTables(const DeviceIdentity& identity = {})
        : store(deviceParameterDefinitions(identity)),
          plant(store),
          vexa(store),
          vexaCommands(
              FamilyContext{store, plant, vexa, "6240-RGB SW G01     ", bootloader, lookupTable, recorder})
    {}

    // The order of these members is the order in which they are built. The store has to come
    // first, because plant, vexa, lookup table and recorder are made from it, and vexaCommands
    // last, because its context names all the others.
    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    Bootloader bootloader{BootloaderOptions{}};
    // Built with its default clock and time scale: no table runs in these tests, and the unit is
    // here because the context asks for one.
    LookupTableUnit lookupTable{LookupTableOptions{}, store, vexa};
    Recorder recorder{RecorderOptions{}, store};
    VexaComCommands vexaCommands;
};

}  // namespace

TEST(DeviceParameterTable, HoldsEveryBoundParameterWithItsTypeAndAccess)
{
    // Guards against a row lost or doubled in an edit, which the loop below could not notice. A
    // change to the table has to change this number too.
    EXPECT_EQ(std::size(kBound), 153u);
    const ParameterStore store(deviceParameterDefinitions(DeviceIdentity{}));
    for (const Bound& bound : kBound) {
        // The id is printed in hex, as it is written in the table. The instance is turned into an
        // int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message()
                     << std::hex << "id 0x" << bound.id << " instance " << int(bound.instance));
        const auto definition = store.definition(serviceKey(bound.id, bound.instance));
        // The lines below read through the optional, so a missing parameter has to end the test
        // here. A wrong type or access is only noted, and the loop goes on to report the others.
        ASSERT_TRUE(definition.has_value());
        EXPECT_EQ(definition->type, bound.type);
        // Compares in both directions: a parameter that should be writable and is not fails just
        // like one that should be read-only and can be written.
        EXPECT_EQ(definition->access == Access::ReadWrite, bound.writable);
    }
}

TEST(DeviceParameterTable, HoldsTheStatusValuesTheProgramPolls)
{
    const ParameterStore store(deviceParameterDefinitions(DeviceIdentity{}));
    // The last id has no name in the pid list used here; it also stands in the table above, as a
    // writable integer.
    for (std::uint32_t id :
         {pid::kFlashStatus, pid::kStabilityState, pid::kLaserEnableStatus, pid::kLaserMode, 0x000100AFu}) {
        EXPECT_EQ(store.definition(serviceKey(id))->type, ValueType::Integer) << std::hex << id;
    }
    // The three channels are instances of one id, and each has its own limits. The maximum is
    // compared in its raw form, where the integer 1 is simply 1.
    for (std::uint8_t channel = 1; channel <= 3; ++channel) {
        EXPECT_EQ(store.limits(serviceKey(pid::kLaserDigitalEnable, channel))->maximumRaw, 1u);
    }
}

TEST(DeviceParameterTable, DefaultsLieWithinTheLimitsAndIntegersHaveWholeLimits)
{
    // Goes through the device's whole table, including parameters that no row above names.
    for (const ParameterDefinition& definition : deviceParameterDefinitions(DeviceIdentity{})) {
        SCOPED_TRACE(definition.name);
        // The two comparisons together also rule out a NaN in any of the three numbers, since
        // every comparison with NaN is false.
        EXPECT_LE(definition.minimum, definition.defaultValue);
        EXPECT_LE(definition.defaultValue, definition.maximum);
        if (definition.type == ValueType::Integer) {
            // A limit of 2.5 would be cut to 2 and fail here: an integer parameter could never
            // take such a value, so the limit would not say which number is the last one allowed.
            EXPECT_EQ(std::trunc(definition.minimum), definition.minimum);
            EXPECT_EQ(std::trunc(definition.maximum), definition.maximum);
        }
    }
}

TEST(DeviceParameterTable, IdentityEntersTheTableAndTheVexaComAliases)
{
    DeviceIdentity identity;
    // Each field gets a number of its own, so two fields swapped on their way into the table show
    // up as a wrong value.
    identity.deviceType = 7029;
    identity.hardwareVersion = 299;
    identity.serialNumber = 4711;
    identity.version = 203;
    identity.build = 77;
    identity.address = 9;
    const DeviceTables tables(identity);
    const ParameterStore& store = tables.store;
    // Type and hardware version are read through their VexaCom keys and the rest through service
    // keys, so both ways into the store are covered.
    EXPECT_EQ(store.raw(vexaKey(vid::kDeviceType)), 7029u);
    EXPECT_EQ(store.raw(vexaKey(vid::kHardwareVersion)), 299u);
    EXPECT_EQ(store.raw(serviceKey(pid::kSerialNumber)), 4711u);
    EXPECT_EQ(store.raw(serviceKey(pid::kFirmwareVersion)), 203u);
    EXPECT_EQ(store.raw(serviceKey(pid::kBuildNumber)), 77u);
    EXPECT_EQ(store.raw(serviceKey(pid::kDeviceAddress)), 9u);
}

TEST(ParameterStore, ChecksWritesAgainstAccessAndLimits)
{
    DeviceTables tables;
    ParameterStore& store = tables.store;
    // write() takes the raw 32 bits that a request carries, so a float has to be encoded first;
    // passing the number 40 itself would mean a tiny float far from 40.0.
    const auto floatBits = [](float f) { return ParameterStore::encode(ValueType::Float, f); };
    EXPECT_EQ(store.write(serviceKey(pid::kTargetTemperature), floatBits(40.0f)), WriteResult::Ok);
    // value() gives the decoded number. 40.0 has an exact float form, so the comparison needs no
    // tolerance.
    EXPECT_EQ(store.value(serviceKey(pid::kTargetTemperature)), 40.0);
    EXPECT_EQ(store.write(serviceKey(pid::kTargetTemperature), floatBits(1000.0f)), WriteResult::OutOfRange);
    // NaN is neither below the minimum nor above the maximum, so a check that only looks for these
    // two cases would let it through. It has to be refused like any other value outside the
    // limits.
    EXPECT_EQ(store.write(serviceKey(pid::kTargetTemperature), 0x7FC00000u), WriteResult::OutOfRange);  // NaN
    // The value itself is harmless, so the refusal can only come from the access.
    EXPECT_EQ(store.write(serviceKey(pid::kObjectTemperature), floatBits(1.0f)), WriteResult::ReadOnly);
    EXPECT_EQ(store.write(serviceKey(0x12345678), 0), WriteResult::UnknownId);
    // The id exists but has no second instance, and the answer must tell this apart from an id
    // that is unknown altogether.
    EXPECT_EQ(store.write(serviceKey(pid::kTargetTemperature, 2), 0), WriteResult::UnknownInstance);
    // Integer limits are compared as signed numbers: 0xFFFFFF9C is -100 and just allowed, and
    // 0xFFFFFF9B is -101 and one too low. Read as unsigned, both would be above four thousand
    // million.
    EXPECT_EQ(store.write(vexaKey(vid::kGenericInteger), 0xFFFFFF9Cu), WriteResult::Ok);  // -100, the minimum
    EXPECT_EQ(store.write(vexaKey(vid::kGenericInteger), 0xFFFFFF9Bu), WriteResult::OutOfRange);
    EXPECT_EQ(store.write(vexaKey(vid::kDeviceType), 1), WriteResult::ReadOnly);
    // The same key and value that write() refused above: force() passes over the read-only access,
    // which lets the device side set its own measured values.
    EXPECT_TRUE(store.force(serviceKey(pid::kObjectTemperature), floatBits(1.0f)));
    EXPECT_EQ(store.value(serviceKey(pid::kObjectTemperature)), 1.0);
}
