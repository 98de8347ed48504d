/*
 * Builds the list of parameter definitions a simulated device starts from. Two constant tables
 * hold ids, types, limits, defaults, access and names. deviceParameterDefinitions takes over the
 * first as it stands, expands the second once per laser channel, and then replaces the defaults
 * that depend on the given DeviceIdentity. That last step finds entries by key, so it has to
 * follow the filling. The tables are constant and the result is a new vector, so calls for
 * different devices do not influence each other. A separate function turns the control speed
 * setting into a loop rate.
 */
#include "sim/device_parameters.h"

#include <array>
#include <limits>

namespace soltara::sim {
namespace {

constexpr ValueType F = ValueType::Float;
constexpr ValueType I = ValueType::Integer;
constexpr Access RO = Access::ReadOnly;
constexpr Access RW = Access::ReadWrite;
// Limits are stored as double for both value types. A double represents each 32-bit integer
// exactly, so 2147483647 passes through this conversion without rounding and stays the largest
// value an int32 can take.
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

// One table line. The initializers below are positional, so inserting or moving a field changes
// the meaning of the values in both tables. For example {0x00010011, 1, I, 0, 254, 1, RW, ...}
// reads as id, instance 1, integer, limits 0 to 254, default 1, writable. It holds only plain
// values and a pointer, which lets the tables be constexpr.
struct Row
{
    std::uint32_t id;
    // Service rows carry 1 here and it goes into the key unchanged. Laser channel rows carry 0,
    // which is not used: the builder passes the channel number in its place.
    std::uint8_t instance;
    ValueType type;
    double minimum;
    double maximum;
    // Used as it stands, except in the rows that the end of deviceParameterDefinitions overwrites
    // from the identity.
    double defaultValue;
    Access access;
    // Points to a string literal in both tables. Literals live as long as the program, so the
    // pointer remains valid in the definitions built from the row.
    const char* name;
};

// Service parameters. Choices are integers 0..items-1; whole-number displays and scaled integers
// (versions in hundredths, the watchdog in tenths of a second) are integers; everything else is a
// float. Measured values are read-only; their limits are the measuring range.
constexpr Row kServiceRows[] = {
    // CH1 measured values
    {0x01020047, 1, F, -273.15, 500, 25, RO, "Object Temperature [°C]"},
    {0x01020091, 1, F, -273.15, 500, 25, RO, "Target Object Temperature [°C]"},
    {0x01020028, 1, F, -273.15, 500, 25, RO, "(Ramp) Nominal Object Temperature [°C]"},
    {0x01020026, 1, F, -30, 30, 0, RO, "Thermal Power Model Current [A]"},
    {0x01020014, 1, F, -30, 30, 0, RO, "Actual Output Current [A]"},
    {0x01020016, 1, F, -50, 50, 0, RO, "Actual Output Voltage [V]"},
    {0x01020037, 1, F, -100, 100, -100, RO, "PID Lower Limitation [%]"},
    {0x01020039, 1, F, -100, 100, 100, RO, "PID Upper Limitation [%]"},
    {0x01020024, 1, F, -100, 100, 0, RO, "PID Control Variable [%]"},
    {0x0102001E, 1, I, 0, 8388607, 0, RO, "Object Sensor Raw ADC Value [..]"},
    {0x010200B5, 1, F, -5, 5, 0, RO, "Object Differential Voltage [V]"},
    {0x0102003B, 1, F, 0, 10000000, 10000, RO, "Object Sensor Resistance [Ω]"},
    {0x010200A7, 1, F, -273.15, 500, 25, RO, "Object Sensor Temperature [°C]"},
    {0x01020073, 1, I, 0, 2, 0, RO, "Temperature stability state (0 off, 1 not stable, 2 stable)"},
    // identification and firmware
    {0x02010002, 1, I, 0, 99999, 2736, RW, "Device Type*"},
    {0x01010020, 1, I, 0, 9999, 205, RO, "Firmware Version [..]"},
    {0x02010005, 1, I, 0, 9999, 200, RW, "Min Firmware Version"},
    {0x01010021, 1, I, 0, 65535, 4021, RO, "Firmware Build Number [..]"},
    {0x02010000, 1, I, 0, 9999, 110, RW, "Hardware Version*"},
    {0x02010001, 1, I, 0, kIntMax, 12345, RW, "Serial Number*"},
    {0x02010003, 1, I, 0, 1000, 100, RW, "Output Power Limitation"},
    {0x02010004, 1, I, 0, 1, 0, RW, "Input Voltage Range* (27V, 38V)"},
    {0x010100CA, 1, I, 0, 1, 0, RW, "Ignore Branch ID (No, Yes)"},
    {0x00010056, 1, I, 0, 2, 0, RW, "Hardware Test* (Disabled, IO Test, LDD Test)"},
    {0x00010011, 1, I, 0, 254, 1, RW, "Device Address [..]"},
    // device supervision
    {0x01010019, 1, F, 0, 60, 24, RO, "Driver Input Voltage [V]"},
    {0x0101001A, 1, F, 0, 20, 10, RO, "Medium Internal Supply [V]"},
    {0x0101001B, 1, F, 0, 5, 3.3, RO, "3.3V Internal Supply [V]"},
    {0x01010018, 1, F, -55, 150, 30, RO, "Device Temperature [°C]"},
    {0x01010098, 1, F, -30, 30, 0, RO, "Actual Output Current (CH1 + CH2) [A]"},
    {0x010100A9, 1, F, 0, 30, 10, RO, "Maximum Output Current [A]"},
    {0x010100AA, 1, F, 0, 150, 85, RO, "Maximum Device Temperature [°C]"},
    {0x0101001D, 1, I, 0, 255, 0, RO, "Error Number [..]"},
    {0x01010022, 1, I, 0, 255, 0, RO, "Error Instance [..]"},
    {0x01010023, 1, I, 0, kIntMax, 0, RO, "Error Parameter [..]"},
    {0x01010095, 1, I, 0, 1, 0, RO, "Flash status (1 busy)"},
    {0x0102000A, 1, F, -50, 50, 12, RO, "U1A [V]"},
    {0x0102000C, 1, F, -30, 30, 0, RO, "I1A [A]"},
    {0x0102000E, 1, F, -50, 50, 12, RO, "U1B [V]"},
    {0x0101002A, 1, I, 0, 1000000, 180, RO, "Main Process Execution Time Max [us]"},
    {0x0101002B, 1, I, 0, 1000000, 120, RO, "Main Process Execution Time AVG [us]"},
    {0x0102002C, 1, I, -1000, 1000, 0, RO, "SymCorr [PWM]"},
    {0x010200AF, 1, F, 0, 10, 0.1, RO, "CH1 temperature control period [s]"},
    // CH1 output stage
    {0x00020000, 1, I, 0, 2, 2, RW, "CH1 Output Stage Control Input Selection"},
    {0x00020002, 1, I, 0, 3, 0, RW, "Output Enable"},
    {0x00020004, 1, F, -20, 20, 0, RW, "Set Current** [A]"},
    {0x00020006, 1, F, -30, 30, 0, RW, "Set Voltage   [V]"},
    {0x00020008, 1, F, 0, 20, 2, RW, "Current Limitation [A]"},
    {0x0002000A, 1, F, 0, 30, 12, RW, "Voltage Limitation [V]"},
    {0x0002000C, 1, F, 0, 25, 3, RW, "Current Error Threshold [A]"},
    {0x0002000E, 1, F, 0, 35, 15, RW, "Voltage Error Threshold [V]"},
    {0x0003006F, 1, I, 1200, 1000000, 57600, RW, "Base Baud Rate* [..]"},
    {0x00010067, 1, I, 0, 36000, 0, RW, "Timeout [s] (tenths)"},
    // CH1 temperature controller
    {0x00020013, 1, F, -100, 200, 25, RW, "Target Object Temp [°C]"},
    {0x00020015, 1, F, 0, 200, 1, RW, "Proximity Width [°C]"},
    {0x00020019, 1, F, 0, 100, 1, RW, "Coarse Temp Ramp [°C/s]"},
    {0x0002001B, 1, F, 0, 1000, 10, RW, "Kp [%/°C]"},
    {0x0002001D, 1, F, 0, 1000, 30, RW, "Ti [s]"},
    {0x0002001F, 1, F, 0, 100, 0, RW, "Td [s]"},
    {0x00020065, 1, F, 0, 1, 0, RW, "D Part Damping PT1 [..]"},
    {0x00020021, 1, I, 0, 2, 0, RW, "CH1 Modelization for Thermal Power Control"},
    {0x000100B4, 1, F, -100, 100, 0, RW, "X [A/W]"},
    {0x00020023, 1, F, 0, 20, 6, RW, "Maximal Current Imax [A]"},
    {0x00020029, 1, F, 0, 200, 70, RW, "Delta Temp dTmax [°C]"},
    {0x0002002B, 1, I, 0, 1, 0, RW, "Positive Current is (Cooling, Heating)"},
    {0x0002002D, 1, F, 0, 1000, 1, RW, "Resistance [Ω]"},
    {0x0002002F, 1, F, 0, 20, 1, RW, "Maximal Current [A]"},
    {0x00020076, 1, F, -100, 200, 20, RW, "Lower Boundary [°C]"},
    {0x00020078, 1, F, -100, 200, 30, RW, "Upper Boundary [°C]"},
    // CH1 object temperature measurement
    {0x00020031, 1, F, -100, 100, 0, RW, "Temperature Offset [°C]"},
    {0x00020033, 1, F, 0, 10, 1, RW, "Temperature Gain [°C/°C]"},
    {0x00020035, 1, F, -273.15, 500, -10, RW, "Lower Error Threshold [°C]"},
    {0x00020037, 1, F, -273.15, 500, 80, RW, "Upper Error Threshold [°C]"},
    {0x00020039, 1, F, 0, 1000, 10, RW, "Max Temp Change [°C/s]"},
    {0x0002005B, 1, F, 0, 100, 0.1, RW, "Temperature Deviation [°C]"},
    {0x0002005D, 1, F, 0, 10000, 10, RW, "Min Time in Window [s]"},
    {0x00020062, 1, F, 0, 100000, 600, RW, "Max Stabilization Time [s]"},
    {0x010200B7, 1, F, -5, 5, 0, RO, "Lowest Voltage [V]"},
    {0x010200B9, 1, F, -5, 5, 2.048, RO, "Highest Voltage [V]"},
    {0x0102003D, 1, I, 0, kIntMax, 0, RO, "Lowest Resistance [Ω]"},
    {0x0102003F, 1, I, 0, kIntMax, 10000000, RO, "Highest Resistance [Ω]"},
    {0x01020041, 1, F, -273.15, 500, 200, RO, "Temperature at lowest ADC [°C]"},
    {0x01020043, 1, F, -273.15, 500, -60, RO, "Temperature at highest ADC [°C]"},
    {0x00020047, 1, F, -100, 200, 25, RW, "Fixed Temperature [°C]"},
    {0x00020049, 1, I, 0, 9, 0, RW, "PGA Gain* (1 .. 1 or 8 or 32)"},
    {0x0002008A, 1, I, 0, 1, 0, RW, "PGA Bypass* (Disabled, Enabled)"},
    {0x0002004B, 1, I, 0, 7, 2, RW, "Current Source* (OFF .. 1500uA)"},
    {0x00020088, 1, I, 0, 6, 0, RW, "Current Source 2 Out* (OFF .. REFN0)"},
    {0x00020086, 1, I, 0, 1, 0, RW, "Measurement Type* (Resistance, Voltage)"},
    {0x0202000B, 1, F, 0, 10000000, 56000, RW, "ADC Rs [Ω]"},
    {0x0202000D, 1, F, -1000000, 1000000, 0, RW, "ADC Calibration Offset"},
    {0x0202000F, 1, F, 0, 10, 1, RW, "ADC Calibration Gain"},
    {0x02020011, 1, F, 0, 10000000, 0, RW, "ADC Rp [Ω]"},
    {0x0002004D, 1, I, 0, 3, 0, RW, "Sensor Type Selection (NTC, Pt100, Pt1000, Voltage)"},
    {0x0002003B, 1, F, -273.15, 500, 0, RW, "Lower Point Temperature [°C]"},
    {0x0002003D, 1, F, 0, 100000000, 32650, RW, "Lower Point Resistance [Ω]"},
    {0x0002003F, 1, F, -273.15, 500, 25, RW, "Middle Point Temperature [°C]"},
    {0x00020041, 1, F, 0, 100000000, 10000, RW, "Middle Point Resistance [Ω]"},
    {0x00020043, 1, F, -273.15, 500, 50, RW, "Upper Point Temperature [°C]"},
    {0x00020045, 1, F, 0, 100000000, 3602, RW, "Upper Point Resistance [Ω]"},
    {0x00020080, 1, F, -273.15, 500, 25, RW, "Reference Temp [°C]"},
    {0x00020082, 1, F, -10, 10, 0, RW, "Reference Voltage [V]"},
    {0x00020084, 1, F, -10, 10, 0.01, RW, "Temperature Slope [V/°C]"},
    // ADS self check
    {0x0002008C, 1, I, 0, 86400, 0, RW, "Periodic Check (0=off) [s]"},
    {0x010200BB, 1, I, 0, 1, 0, RO, "Trigger Self Check [..]"},
    {0x0002008E, 1, I, 0, 1, 0, RW, "Throw Error on IRs fail (No, Yes)"},
    {0x010200BD, 1, F, 0, 10, 0, RO, "AVDD Voltage [V]"},
    {0x010200BF, 1, F, 0, 0.01, 0, RO, "IRs (Current in Rs) [A]"},
    {0x010200C1, 1, F, 0, 5, 0, RO, "VRef (ADS Reference Voltage) [V]"},
    // CH1 misc settings
    {0x0002006D, 1, I, 0, 2, 0, RW, "Observe Mode (Automatic, Disabled, Enabled)"},
    {0x0002006B, 1, I, 0, 2, 0, RW, "Control Speed* (10Hz, 80Hz/90Hz, 1Hz)"},
    {0x00020060, 1, I, 0, 2, 0, RW, "Source Selection (Internal, External, CH2)"},
    {0x0001005F, 1, I, 0, 1, 0, RW, "Save Data to Flash (Enabled, Disabled)"},
    {0x00010064, 1, F, 0, 3600, 0, RW, "Delay till Reset [s]"},
    {0x00020068, 1, I, 0, 100000, 1, RW, "Error Delay [ms]*"},
    {0x0001006A, 1, I, 0, 1, 0, RW, "Device temperature Mode (Standard, Extended)"},
    // laser diode driver
    {0x00010090, 1, I, 0, 1, 1, RW, "Modulation Mode (Analog, Digital)"},
    {0x000100A9, 1, F, 0, 100, 20, RW, "LDD Power Supplies Power Limit [W]"},
    {0x000100AD, 1, I, 1, 100000, 10, RW, "On Time [ms]"},
    {0x000100AE, 1, I, 1, 100000, 10, RW, "Off Time [ms]"},
    {0x000100AF, 1, I, 0, 1, 0, RW, "Pulse Enable (Off, On)"},
    {0x010100C3, 1, F, 0, 50, 0, RO, "Total LD Power Supplies Current [A]"},
    {0x010100C5, 1, F, 0, 500, 0, RO, "Total LD Power Supplies Power [W]"},
    {0x010100C4, 1, I, 0, 1, 0, RO, "Laser On/Off Status"},
    {0x010100C6, 1, F, 0, 10000000, 0, RO, "Hour Meter [h]"},
    {0x010100C7, 1, I, 0, kIntMax, 0, RO, "LHM Current Count"},
    {0x010100C8, 1, I, 0, kIntMax, 0, RO, "LHM Snakes"},
    {0x010100C9, 1, I, 0, 1, 1, RO, "LHM Enable Flag"},
};

// Laser channels 1 (blue), 2 (green), 3 (red) share their ids.
constexpr Row kLaserChannelRows[] = {
    {0x00030091, 0, I, 0, 1023, 512, RW, "Cal OS [code]"},
    {0x00030094, 0, F, 0, 5, 0.5, RW, "Cal OS [DAC V]"},
    {0x00030097, 0, F, -1, 1, 0, RW, "Cal OS [amp OS V]"},
    {0x0003009A, 0, I, 0, 255, 128, RW, "Cal Gain [code]"},
    {0x0003009D, 0, F, 0, 100000, 10000, RW, "Cal Gain [Ohm]"},
    {0x000300A0, 0, I, 0, 1, 0, RW, "Digital Enable (Off, On)"},
    {0x000300A3, 0, I, 0, 4095, 0, RW, "Digital Input [code]"},
    {0x000300A6, 0, F, 0, 5, 0, RW, "Digital Input [V]"},
    {0x000300AA, 0, F, 0, 100, 0, RW, "Power Value [%]"},
};

// The instance is a parameter of its own rather than taken from the row, so that one laser row can
// serve several channels. The remaining fields are passed on unchanged, in the positional order
// ParameterDefinition expects.
ParameterDefinition toDefinition(const Row& row, std::uint8_t instance)
{
    // Id and instance are merged into one key here. Later lookups compare that key, so rows that
    // share an id stay apart as long as their instances differ.
    return ParameterDefinition{serviceKey(row.id, instance),
                               row.type,
                               row.minimum,
                               row.maximum,
                               row.defaultValue,
                               row.access,
                               row.name};
}

}  // namespace

// The result holds the service rows in table order, followed by the laser rows grouped by channel:
// nine rows for channel 1, the same nine for channel 2, then for channel 3, which makes 27 laser
// definitions. The vector is returned by value and belongs to the caller.
std::vector<ParameterDefinition> deviceParameterDefinitions(const DeviceIdentity& identity)
{
    std::vector<ParameterDefinition> definitions;
    for (const Row& row : kServiceRows) {
        definitions.push_back(toDefinition(row, row.instance));
    }
    // Instances count from 1. The row with id 0x000300AA, for instance, yields three definitions
    // with instances 1, 2 and 3 and otherwise equal contents. A further channel needs only a
    // higher bound here, not more table rows.
    for (std::uint8_t channel = 1; channel <= 3; ++channel) {
        for (const Row& row : kLaserChannelRows) {
            definitions.push_back(toDefinition(row, channel));
        }
    }

    // Replaces the default of a definition already in the vector, found by a linear search over
    // its keys. An id that matches nothing changes nothing and gives no error, so a mistyped id
    // would go unnoticed. The vector is captured by reference, since the change must reach the
    // list that is returned.
    const auto setDefault = [&definitions](std::uint32_t id, double value) {
        for (ParameterDefinition& definition : definitions) {
            // The key is built from the id alone and the instance is left to serviceKey's own
            // default argument, so this helper cannot single out a particular laser channel.
            if (definition.key == serviceKey(id)) {
                definition.defaultValue = value;
            }
        }
    };
    // From here on the identity wins over the table: the defaults written in these seven rows do
    // not reach the caller, and a different standard value belongs in DeviceIdentity. Read-only
    // access plays no part, because it is the default that changes; firmware version and build
    // number are read-only rows and get their device's values this way.
    setDefault(pid::kDeviceTypeService, identity.deviceType);
    setDefault(pid::kFirmwareVersion, identity.version);
    setDefault(pid::kBuildNumber, identity.build);
    setDefault(pid::kHardwareVersionService, identity.hardwareVersion);
    setDefault(pid::kSerialNumber, identity.serialNumber);
    setDefault(pid::kDeviceAddress, identity.address);
    setDefault(pid::kBaseBaudRate, identity.baseBaudRate);
    return definitions;
}

// Only the fast setting depends on the device type: (1, 3857) gives 90 and (1, 2736) gives 80,
// while (2, 3857) gives 1 like any other type.
int controlRateHz(int controlSpeed, std::uint32_t deviceType)
{
    switch (controlSpeed) {
        case 1:
            return deviceType == 3857 ? 90 : 80;
        case 2:
            return 1;
        // Takes setting 0 and also values outside 0 to 2, so the function returns a positive rate
        // for any input and a caller may divide by it.
        default:
            return 10;
    }
}

}  // namespace soltara::sim
