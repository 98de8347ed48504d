/*
 * Offers the simulated device its parameter list, its control loop rate and named ids for single
 * parameters. A caller fills a DeviceIdentity, hands it to deviceParameterDefinitions and later
 * refers to entries of the returned list through the constants in pid. Those constants repeat ids
 * that the table in the source file spells out as literals. The compiler does not tie the two
 * together, so a changed id has to be changed in both places.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "sim/parameter_store.h"

// The virtual device's service parameter table: every parameter the program binds and the status
// values it polls. The VexaCom values are the command families' (see VexaTable).
namespace soltara::sim {

/// What makes one device differ from another of the same firmware.
struct DeviceIdentity
{
    int address = 1;
    // In hundredths, so 205 means 2.05; hardwareVersion below is scaled the same way, 110 being
    // 1.10.
    int version = 205;
    int build = 4021;
    // Also decides the fast loop rate when passed to controlRateHz, not just the value reported as
    // the device type.
    std::uint32_t deviceType = 2736;
    int hardwareVersion = 110;
    // Signed 32-bit, in line with the table, whose upper limit for this parameter is 2147483647.
    std::int32_t serialNumber = 12345;
    std::uint32_t baseBaudRate = 57600;
};

// Builds a new list on each call, with the fields of identity already entered as defaults.
// Changing the identity afterwards has no effect on a list returned earlier.
std::vector<ParameterDefinition> deviceParameterDefinitions(const DeviceIdentity& identity);

/// The temperature control loop's rate for the control speed setting (0 "10Hz", 1 "80Hz/90Hz",
/// 2 "1Hz"): the fast setting runs at 90 Hz on device type 3857, at 80 Hz on the others.
int controlRateHz(int controlSpeed, std::uint32_t deviceType);

/// Ids the device's own behaviour refers to.
namespace pid {
// measured values and status
constexpr std::uint32_t kObjectTemperature = 0x01020047;
constexpr std::uint32_t kTargetObjectTemperature = 0x01020091;
constexpr std::uint32_t kRampNominalTemperature = 0x01020028;
constexpr std::uint32_t kModelCurrent = 0x01020026;
constexpr std::uint32_t kActualCurrent = 0x01020014;
constexpr std::uint32_t kActualVoltage = 0x01020016;
constexpr std::uint32_t kPidLowerLimit = 0x01020037;
constexpr std::uint32_t kPidUpperLimit = 0x01020039;
constexpr std::uint32_t kControlVariable = 0x01020024;
constexpr std::uint32_t kObjectAdcRaw = 0x0102001E;
constexpr std::uint32_t kObjectVoltage = 0x010200B5;
constexpr std::uint32_t kObjectResistance = 0x0102003B;
constexpr std::uint32_t kObjectSensorTemperature = 0x010200A7;
constexpr std::uint32_t kDeviceTypeService = 0x02010002;
constexpr std::uint32_t kFirmwareVersion = 0x01010020;
constexpr std::uint32_t kBuildNumber = 0x01010021;
constexpr std::uint32_t kHardwareVersionService = 0x02010000;
constexpr std::uint32_t kSerialNumber = 0x02010001;
constexpr std::uint32_t kInputVoltage = 0x01010019;
constexpr std::uint32_t kMediumSupply = 0x0101001A;
constexpr std::uint32_t kSupply33 = 0x0101001B;
constexpr std::uint32_t kDeviceTemperature = 0x01010018;
constexpr std::uint32_t kOutputCurrentSum = 0x01010098;
constexpr std::uint32_t kErrorNumber = 0x0101001D;
constexpr std::uint32_t kErrorInstance = 0x01010022;
constexpr std::uint32_t kErrorParameter = 0x01010023;
constexpr std::uint32_t kDebugU1A = 0x0102000A;
constexpr std::uint32_t kDebugI1A = 0x0102000C;
constexpr std::uint32_t kDebugU1B = 0x0102000E;
// The table's default of 0.1 s agrees with the 10 Hz that controlRateHz returns for the default
// control speed, 0.
constexpr std::uint32_t kControlPeriod = 0x010200AF;
constexpr std::uint32_t kSelfCheckTrigger = 0x010200BB;
constexpr std::uint32_t kSelfCheckAvdd = 0x010200BD;
constexpr std::uint32_t kSelfCheckIrs = 0x010200BF;
constexpr std::uint32_t kSelfCheckVref = 0x010200C1;
constexpr std::uint32_t kLaserCurrent = 0x010100C3;
constexpr std::uint32_t kLaserEnableStatus = 0x010100C4;
constexpr std::uint32_t kLaserPower = 0x010100C5;
constexpr std::uint32_t kHourMeter = 0x010100C6;
constexpr std::uint32_t kHourMeterCount = 0x010100C7;
constexpr std::uint32_t kHourMeterSnakes = 0x010100C8;
constexpr std::uint32_t kFlashStatus = 0x01010095;
constexpr std::uint32_t kStabilityState = 0x01020073;
// settings
constexpr std::uint32_t kOutputMode = 0x00020000;
constexpr std::uint32_t kOutputEnable = 0x00020002;
constexpr std::uint32_t kSetCurrent = 0x00020004;
constexpr std::uint32_t kSetVoltage = 0x00020006;
constexpr std::uint32_t kCurrentLimit = 0x00020008;
constexpr std::uint32_t kVoltageLimit = 0x0002000A;
constexpr std::uint32_t kBaseBaudRate = 0x0003006F;
constexpr std::uint32_t kTargetTemperature = 0x00020013;
constexpr std::uint32_t kCoarseRamp = 0x00020019;
constexpr std::uint32_t kKp = 0x0002001B;
constexpr std::uint32_t kTi = 0x0002001D;
constexpr std::uint32_t kTd = 0x0002001F;
// A choice, not a sign: 0 means that positive current cools, 1 that it heats.
constexpr std::uint32_t kPeltierPolarity = 0x0002002B;
constexpr std::uint32_t kTemperatureOffset = 0x00020031;
constexpr std::uint32_t kTemperatureGain = 0x00020033;
constexpr std::uint32_t kStabilityDeviation = 0x0002005B;
constexpr std::uint32_t kStabilityMinTime = 0x0002005D;
constexpr std::uint32_t kSensorRs = 0x0202000B;
constexpr std::uint32_t kControlSpeed = 0x0002006B;
constexpr std::uint32_t kFixedTemperature = 0x00020047;  ///< the heat sink's, in the plant
// The choices are listed as Enabled, Disabled, so the sense is inverted: 0 saves to flash and 1
// turns saving off.
constexpr std::uint32_t kFlashSaveOff = 0x0001005F;
constexpr std::uint32_t kLaserMode = 0x00010090;
constexpr std::uint32_t kLaserPowerLimit = 0x000100A9;
// Shared by the three laser channels, as is kLaserPowerPercent. The id alone does not name one
// parameter; a key needs the channel, 1 to 3, as its instance.
constexpr std::uint32_t kLaserDigitalEnable = 0x000300A0;
constexpr std::uint32_t kLaserPowerPercent = 0x000300AA;
constexpr std::uint32_t kDeviceAddress = 0x00010011;
}  // namespace pid

namespace vid {
// A separate set of 16-bit ids, not interchangeable with those in pid. Some names occur in both:
// kSerialNumber is 102 here and 0x02010001 there, so keep the namespace in front when using them.
constexpr std::uint16_t kDeviceType = 100;
constexpr std::uint16_t kHardwareVersion = 101;
constexpr std::uint16_t kSerialNumber = 102;
constexpr std::uint16_t kGenericInteger = 1000;
constexpr std::uint16_t kGenericFloat = 1001;
constexpr std::uint16_t kSelfCheckTrigger = 6051;
}  // namespace vid

}  // namespace soltara::sim
