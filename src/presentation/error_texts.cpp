/*
 * Translates a device error number into the description shown to the user. The table maps
 * inclusive number ranges to texts, and `GetErrorText` scans it from the top and returns the first
 * match, or "..." when no range holds the number. The lookup keeps no state and changes nothing,
 * so it can be called at every poll, as `BindingWalk::PAR_Config` does to fill both description
 * labels. Adding an error number means adding a row; the array takes its size from the rows.
 */
#include "presentation/error_texts.h"

#include <array>

namespace soltara::presentation {
namespace {

// One row of the table. Most rows cover a single number and repeat it in both bounds, such as {11,
// 11}; a row with different bounds gives all its numbers the same text, such as {1, 10} for the
// processor errors or {20, 21} for the parameter system. Rows are listed in ascending order and do
// not overlap. Keep it so: with overlapping rows the upper one would win and the lower one would
// never be shown for the shared numbers.
struct ErrorText
{
    // Lowest number of the range, itself included. It must not be greater than `last`, or the row
    // can never match.
    int first;
    // Highest number of the range, itself included: {20, 21} covers 20 and 21, while 22 has a row
    // of its own.
    int last;
    // UTF-8 text with line breaks as \n; the part before the first break usually names the error
    // group. Long texts are split into adjacent literals that the compiler joins without a
    // separator, so the space at the end of a piece is needed: without it "saved " and "prior"
    // would run together.
    const char* text;
};

// The device's error numbers and their descriptions; ranges share one text.
constexpr std::array kErrorTexts = std::to_array<ErrorText>({
    {0, 0, "No Error"},
    {1, 10, "Processor Error:\nMCU system malfunction"},
    {11, 11, "KRN-5150 Emergency Stop"},
    {12, 12, "KRN-5150 HMI Free Timeout"},
    {20, 21, "Parameter Error:\nInternal parameter system malfunction"},
    {22, 22,
     "Parameter Error:\nParameter set corrupt (Configuration flash empty or defect)\n\nLoad .ini file saved "
     "prior to FW update, or Default.ini"},
    {23, 23,
     "Parameter Error:\nParameter set incompatible with current firmware version\n\nLoad .ini file saved "
     "prior to FW update, or Default.ini"},
    {24, 24, "Parameter Error:\nFirmware does not recognize valid device"},
    {25, 25, "Parameter Error:\nInternal parameter system malfunction (Access to a non-existing instance)"},
    {26, 26, "Parameter Error:\nInternal limit system malfunction"},
    {27, 27, "Parameter Error:\nParameter write or read wrong datatype function used"},
    {28, 28, "Parameter Error:\nParameter write value out of range"},
    {29, 29, "Parameter Error:\nParameter save to flash called from interrupt."},
    {30, 30, "Power Supply Error:\nInput voltage net < Hard Limit"},
    {31, 31, "Power Supply Error:\nInput voltage net > Hard Limit"},
    {32, 32, "Power Supply Error:\nInternal Medium Voltage power net < Hard Limit"},
    {33, 33, "Power Supply Error:\nInternal Medium Voltage power net > Hard Limit"},
    {36, 36, "Power Supply Error:\nInternal 3.3V power net < Hard Limit"},
    {37, 37, "Power Supply Error:\nInternal 3.3V power net > Hard Limit"},
    {50, 50, "Flash Error:\nOn-board flash failure\nWrite Timeout"},
    {51, 51, "Flash Error:\nOn-board flash failure\nErase Timeout"},
    {52, 52, "Flash Error:\nOn-board flash failure\nInvalid Address"},
    {53, 53, "UART Error:\nSend buffer overflow error"},
    {60, 60, "Temperature Error:\nDevice running too hot"},
    {61, 61, "External Hardware Error:\nCommunication error with I/O hardware during factory test"},
    {100, 100,
     "TEC Power Output Error:\nOvercurrent (positive) at OUT+\n[Channel CHx according to "
     "instance]\n\nCurrent > 'Current Error Threshold' [user set]"},
    {101, 101,
     "TEC Power Output Error:\nOvercurrent (negative) at OUT+\n[Channel CHx according to "
     "instance]\n\n|Current| > 'Current Error Threshold' [user set]"},
    {102, 102,
     "TEC Power Output Error:\nOvercurrent (positive) at OUT-\n[Channel CHx according to "
     "instance]\n\nCurrent > 'Current Error Threshold' [user set]"},
    {103, 103,
     "TEC Power Output Error:\nOvercurrent (negative) at OUT-\n[Channel CHx according to "
     "instance]\n\n|Current| > 'Current Error Threshold' [user set]"},
    {104, 104,
     "TEC Power Output Error:\nOvervoltage at OUT+\n[Channel CHx according to instance]\n\nVoltage > "
     "'Voltage Error Threshold' [user set]"},
    {105, 105,
     "TEC Power Output Error:\nOvervoltage at OUT-\n[Channel CHx according to instance]\n\nVoltage > "
     "'Voltage Error Threshold' [user set]"},
    {106, 106,
     "TEC Power Output Error:\nResidual current too high. The Current difference between OUT+ and OUT- is "
     "too big.\nLAbs(I+ - I-) > Imax *0.1\n\nCheck output cables for insulation defects"},
    {107, 107, "TEC Power Output Error:\nOverall current monitoring\nFast switch off (reacts within 10 us)"},
    {108, 108,
     "TEC Power Output Error:\nOutput Stage is in saturation for more than 1ms (by default)\n\nCheck input "
     "current is sufficient and Vout not set too close to Vin. Try to reduce the 'Current Limitation' or "
     "'Voltage Limitation' in the Operation tab!"},
    {109, 109,
     "TEC Power Output Error:\nCurrents through Drivers OUT+ and OUT- too unequal\n[Channel CHx according to "
     "instance]\n\nLeak current at output, faulty current detection"},
    {110, 110, "TEC Power Output Error:\nAllowed total output power reached\n\nReduce Output Power"},
    {120, 120,
     "Current Measurement Error:\nOffset during initialization of OUT+ current monitor too high\n[Channel "
     "CHx according to instance]"},
    {121, 121,
     "Current Measurement Error:\nOffset during initialization of OUT+ current monitor too low\n[Channel CHx "
     "according to instance]"},
    {122, 122,
     "Current Measurement Error:\nOffset during initialization of OUT- current monitor too high\n[Channel "
     "CHx according to instance]"},
    {123, 123,
     "Current Measurement Error:\nOffset during initialization of OUT- current monitor too low\n[Channel CHx "
     "according to instance]"},
    {130, 130, "Object Temperature Measurement Circuit Initialization failure:\nWrong detected ready signal"},
    {131, 131, "Object Temperature Measurement Circuit failure:\nConfiguration read back failed"},
    {132, 132,
     "Object Temperature Measurement Error:\nExternal ADC supply voltage out of range\n(-5% < AVDD < +5%)"},
    {133, 133,
     "Object Temperature Measurement Error:\n23bit ADC raw value below safety margin\n(< 500000 [6%])"},
    {134, 134,
     "Object Temperature Measurement Error:\n23bit ADC raw value above safety margin\n(> 8350000 "
     "[99.5%]).\nOr the measured resistance is > 1MOhm."},
    {137, 137,
     "Object Temperature Measurement Error:\nMeasured object temperature < 'Lower Error Threshold' [user "
     "set]"},
    {138, 138,
     "Object Temperature Measurement Error:\nMeasured object temperature > 'Upper Error Threshold' [user "
     "set]"},
    {139, 139,
     "Object Temperature Measurement Error:\nChange in measured object temperature too fast (outpacing "
     "thermal inertia)\n\n(Value > 'Max Temp Change' [user set])"},
    {140, 140, "Sink Temperature Measurement Error:\n12bit ADC raw value below safety margin\n(< 40 [1%])"},
    {141, 141,
     "Sink Temperature Measurement Error:\n12bit ADC raw value above safety margin\n(> 4050 [99%])"},
    {142, 142,
     "Sink Temperature Measurement Error:\nMeasured sink temperature < 'Lower Error Threshold' [user set]"},
    {143, 143,
     "Sink Temperature Measurement Error:\nMeasured sink temperature > 'Upper Error Threshold' [user set]"},
    {144, 144,
     "Sink Temperature Measurement Error:\nChange in measured sink temperature too fast (outpacing thermal "
     "inertia)\n\n(Value > 'Max Temp Change' [user set])"},
    {150, 150, "Object Temperature Measurement Circuit failure:\nReady signal is out of synchronization"},
    {151, 151, "Object Temperature Measurement Circuit failure:\nSeveral times the same ADC value read"},
    {152, 152, "Object Temperature Measurement Circuit failure:\nADS Self Check failed\nIRs out of range"},
    {153, 153, "Object Temperature Measurement Circuit failure:\nADS Self Check failed\nVRef out of range"},
    {160, 160,
     "InterBoard Connection Error:\n[4620-based Master only]\nNo slave device detected via IBC\n\nNo device, "
     "no cable?"},
    {161, 161, "InterBoard Connection Error:\n[4620-based Master only]\nDetected slave is not a TEC-4620"},
    {162, 162,
     "InterBoard Connection Error:\n[4620-based Master only]\nMaster and slave have different FW version"},
    {163, 163,
     "InterBoard Connection Error:\n[4620-based Master only]\nMaster and slave have different FW build"},
    {164, 164,
     "InterBoard Connection Error:\n[4620-based Master only]\nMore than 3 Communication errors per parameter "
     "set (time out, checksum, address, acknowledge,…)\n\nKeep IBC cable short"},
    {165, 165,
     "InterBoard Connection Error:\n[4620-based Slave only] (and only visible when slave being "
     "monitored):\nSlave is in error mode due to error occurred in master device\n\nPlease diagnose master"},
    {170, 170, "Auto Tune Progress Error:\nLess than 3% of progress advancement in 5/60 minutes"},
    {171, 171,
     "Auto Tune Error:\nAuto tuning failures at three consecutive attempts due to more than 40% discrepancy "
     "in temperature"},
    {172, 172,
     "Auto Tune Error:\nAuto tuning failures at three consecutive attempts due to more than 40% discrepancy "
     "in waveform period"},
    {173, 173,
     "Auto Tune Error:\nThe Temperature Controller is in its limitation or is not running.\n\nMake sure the "
     "Temperature Controller is Running and the Temperature has equalized before you start the Auto Tuning."},
    {175, 175,
     "Fan Control Error:\nFan Speed Regulation runs in limitation\nActual Fan Speed < 60% of Nominal Fan "
     "Speed\nwhile 12s"},
    {176, 176, "Fan Control Error:\nFan is blocked\nNo rotation while 10s"},
    {180, 180, "Lookup Table Error:\nUnknown Instruction"},
    {181, 181, "Lookup Table Error:\nMisuse of an Instruction"},
    {182, 182, "Temperature Stability not reached in specified time."},
    {183, 183, "Communication Watchdog"},
    {184, 184, "Display Format Argument String Syntax Error"},
    {185, 185, "LDD Power over limit"},
    {186, 186, "LDD Potentiometer SPI readback failed"},
    {187, 187, "LDD DAC SPI readback failed"},
});

}  // namespace

// Accepts any number, negative ones included, and returns a text that is never empty. The caller
// in the poll passes 0 when the number label holds no integer, which gives "No Error" here.
QString GetErrorText(std::int32_t ErrorNumber)
{
    // A plain scan is enough for a table this short, and it copes with the gaps between the
    // ranges. An index by number would not work, because the numbers are not contiguous: after 33
    // comes 36, and after 61 comes 100.
    for (const auto& entry : kErrorTexts) {
        // Both bounds belong to the range. For number 7 the row {0, 0} fails on its upper bound
        // and {1, 10} matches; for 35 the rows up to 33 fail on the upper bound and those from 36
        // on the lower one.
        if (ErrorNumber >= entry.first && ErrorNumber <= entry.last) {
            // The decoding has to be UTF-8, since the text for 164 contains an ellipsis character
            // that a Latin-1 conversion would garble.
            return QString::fromUtf8(entry.text);
        }
    }
    // Reached for numbers in a gap, such as 34 or 174, for negative numbers and for those above
    // 187. The placeholder differs from "No Error", so a number without a description does not
    // look like a device without an error.
    return QStringLiteral("...");
}

}  // namespace soltara::presentation
