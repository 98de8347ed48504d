/*
 * Turns text commands from remote clients into entries of the parameter set, readings of shown
 * values or direct device reads, and every branch of the handlers sends one reply through the
 * dispatcher. Setting and getting go through two fixed tables that map a path to an entry name, so
 * neither talks to the device here. A set only leaves a pending value or a start request for other
 * code to carry out, so its "OK" means accepted, not written. Reading by number bypasses the
 * tables and waits for the device's own answer.
 */
#include "feature/parameter_remote_commands.h"

#include <bit>

#include "common/pending_actions.h"
#include "feature/command_dispatcher.h"
#include "params/control_tool.h"
#include "params/parameter_payloads.h"
#include "presentation/parameter_set.h"
#include "presentation/parameter_walks.h"

namespace soltara::feature {
namespace {

// Kept out of kSetTargets because it starts an action: there is no entry behind it that could hold
// a value.
constexpr char kSelfCheckTrigger[] = "Expert.ADS Self Check.CH1 Settings.Set Trigger";

// Paths of "Set Parameter" and their entry controls ("textBox_..." or "comboBox_...").
constexpr const char* kSetTargets[][2] = {
    {"Temperature Control.CH1 Nominal Temperature.Target Object Temp", "textBox_PAR_TEMP1_REGUL_NOM"},
    {"Operation.CH1 Output Stage Enable.Output Enable", "comboBox_PAR_TEC_EN1"},
    {"Operation.CH1 Output Stage.Set Current", "textBox_PAR_TEC1_Set_I"},
    {"Operation.CH1 Output Stage.Set Voltage", "textBox_PAR_TEC1_Set_U"},
    {"Expert.Temperature Measurement.CH1 Object.PGA Gain", "comboBox_TempMeasCh1PGAGain"},
    {"Expert.Temperature Measurement.CH1 Object.PGA Bypass", "comboBox_PAR_TOBJ_PGA_BYPASS1"},
    {"Expert.Temperature Measurement.CH1 Object.Current Source", "comboBox_TempMeasCh1_ISource"},
    {"Expert.Temperature Measurement.CH1 Object.Current Source 2 Out", "comboBox_PAR_TOBJ_IOUT21"},
    {"Expert.Temperature Measurement.CH1 Object.Measurement Type", "comboBox_PAR_TOBJ_MEAS_TYPE1"},
    {"Expert.Temperature Measurement.CH1 Object.ADC Rs", "textBox_PAR_VEXA_TOBJ_RV1"},
    {"Expert.Temperature Measurement.CH1 Object.ADC Rp", "textBox_PAR_TOBJ_RP1"},
    {"Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset", "textBox_PAR_TO1_ADCADJ_A0"},
    {"Expert.Temperature Measurement.CH1 Object.ADC Calibration Gain", "textBox_PAR_TO1_ADCADJ_A1"},
    {"Expert.Misc.CH1 Output Stage Controller Limit.Error Delay", "textBox_PAR_SUPPLY_LIM_ERR_TIME1"},
    {"VEXA.System Settings.Hardware Version", "textBox_PAR_VER_HW_VERSION"},
    {"VEXA.System Settings.Serial Number", "textBox_PAR_VER_HW_SERNR"},
    {"VEXA.System Settings.Device Type", "textBox_PAR_DEVICE_TYPE"},
    {"VEXA.System Settings.Input Voltage Range", "comboBox_PAR_IN_VOLT_RANGE"},
    {"VEXA.Hardware Tests", "comboBox_PAR_HW_TEST_MODE"},
    {"VEXA.Limitations.Min Firmware Version", "textBox_PAR_MIN_FW_VERSION"},
    {"LDD OffsetVoltageGreen", "textBox_PAR_LDD_CAL_OS_VOS2"},
    {"LDD OffsetVoltageRed", "textBox_PAR_LDD_CAL_OS_VOS3"},
    {"LDD OffsetVoltageBlue", "textBox_PAR_LDD_CAL_OS_VOS1"},
    {"LDD EnableGreen", "comboBox_PAR_LDD_DIG_EN2"},
    {"LDD EnableRed", "comboBox_PAR_LDD_DIG_EN3"},
    {"LDD EnableBlue", "comboBox_PAR_LDD_DIG_EN1"},
    {"LDD GainResistorGreen", "textBox_PAR_LDD_CAL_G_RES2"},
    {"LDD GainResistorRed", "textBox_PAR_LDD_CAL_G_RES3"},
    {"LDD GainResistorBlue", "textBox_PAR_LDD_CAL_G_RES1"},
    {"LDD DigitalInputVoltageGreen", "textBox_PAR_LDD_DIG_VAL_VOLT2"},
    {"LDD DigitalInputVoltageRed", "textBox_PAR_LDD_DIG_VAL_VOLT3"},
    {"LDD DigitalInputVoltageBlue", "textBox_PAR_LDD_DIG_VAL_VOLT1"},
    {"LDD ModulationMode", "comboBox_PAR_LDD_MODE"},
};

// Paths of "Get Parameter" and the entries (or reported values) whose full values they return.
constexpr const char* kGetSources[][2] = {
    {"Device Status", "label_DriverStatus"},
    {"Monitor.CH1 Temperature Measurement.Object Temperature", "label_PAR_OBJ1_TEMPERATURE"},
    {"Monitor.CH1 Temperature Measurement.Object Sensor Raw ADC Value", "label_MoniTempObj1_ADC"},
    {"Monitor.CH1 Output Stage Monitoring.Acutal Output Current", "label_PAR_TEC1_Act_I"},
    {"Monitor.CH1 Output Stage Monitoring.Acutal Output Voltage", "label_PAR_TEC1_Act_U"},
    {"Monitor.Firmware and Hardware Versions.Firmware Version", "label_uc_Version"},
    {"Monitor.Firmware and Hardware Versions.Firmware Build Number", "label_uc_BuildNumber"},
    {"Monitor.Firmware and Hardware Versions.Hardware Version", "labelM_PAR_VER_HW_VERSION"},
    {"Monitor.Firmware and Hardware Versions.Serial Number", "labelM_PAR_VER_HW_SERNR"},
    {"Monitor.Power Supplies and Temperature.Driver Input Voltage", "label_MPWR"},
    {"Monitor.Power Supplies and Temperature.5V / 10V Internal Supply", "label_M10V"},
    {"Monitor.Power Supplies and Temperature.3.3V Internal Supply", "label_M33V"},
    {"Monitor.Power Supplies and Temperature.Base Plate Temperature", "label_MoniBasePlateTemp"},
    {"Monitor.Error Status.Error Number", "label_CurrentErrorNumber"},
    {"Monitor.Error Status.Error Instance", "label_PAR_ERROR_INSTANCE"},
    {"Monitor.Error Status.Error Parameter", "label_PAR_ERROR_PARAMETER"},
    {"Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset", "label_PAR_TO1_ADCADJ_A0"},
    {"Expert.Temperature Measurement.CH1 Object.ADC Calibration Gain", "label_PAR_TO1_ADCADJ_A1"},
    {"Expert.ADS Self Check.CH1 Results.AVDD", "label_PAR_ADS_SELFT_AVDD1"},
    {"Expert.ADS Self Check.CH1 Results.VREF", "label_PAR_ADS_SELFT_VREF1"},
    {"Expert.ADS Self Check.CH1 Results.IRs", "label_PAR_ADS_SELFT_IRS1"},
    {"Debug.Output Stage.U1A", "label_PAR_DEBUG_U1A"},
    {"Debug.Output Stage.I1A", "label_PAR_DEBUG_I1A"},
    {"Debug.Output Stage.U1B", "label_PAR_DEBUG_U1B"},
    {"Debug.Output Stage.Common Load Symmetry Correction A", "label_PAR_SYM_CORR1"},
    {"Monitor.UniqueId", "label_UniqueId"},
    {"Monitor.Ldd Output Stage Monitoring.Ldd Output Current", "label_PAR_LDD_I"},
    {"Monitor.Ldd Output Stage Monitoring.Ldd Output Power", "label_PAR_LDD_PWR"},
};

// Returns the second column of the first row whose path equals the request, or nullptr for an
// unknown path, which callers must test. The comparison is exact and case-sensitive, so changing
// one character of a path changes what clients have to send. N is deduced from the table, so rows
// can be added without touching a count.
template <std::size_t N>
const char* lookUp(const char* const (&table)[N][2], const QString& path)
{
    for (const auto& row : table) {
        if (path == QLatin1String(row[0])) {
            return row[1];
        }
    }
    return nullptr;
}

// Parses one request field as a 32-bit unsigned number, or gives nothing when the field is absent,
// is not a number or does not fit, as with 4294967296.
std::optional<std::uint32_t> unsignedField(const QStringList& fields, int index)
{
    bool ok = false;
    // QStringList::value gives an empty string past the end where operator[] would be out of
    // bounds, so a short request reaches the check below instead of reading outside the list.
    const std::uint32_t value = fields.value(index).toUInt(&ok);
    return ok && index < fields.size() ? std::optional<std::uint32_t>(value) : std::nullopt;
}

}  // namespace

// The registered handlers capture this, so the object must stay alive and at the same address for
// as long as the dispatcher can call them.
ParameterRemoteCommands::ParameterRemoteCommands(CommandDispatcher& commands, PendingActions& pending,
                                                 params::ControlTool& parameterTool,
                                                 presentation::ParameterSet& parameterSet,
                                                 presentation::ParameterWalks& parameterWalks)
    : dispatcher(commands), actions(pending), tool(parameterTool), set(parameterSet), walks(parameterWalks)
{
    // The 2 is the number of fields wanted after the command name; TCPIF_SetParameter relies on it
    // and reads fields[1] and fields[2] without a check of its own.
    dispatcher.add(QStringLiteral("Set Parameter"),
                   {2, QStringLiteral("Set Parameter needs a path and a value")},
                   [this](const QStringList& f) { TCPIF_SetParameter(f); });
    dispatcher.add(QStringLiteral("Get Parameter"), {1, QStringLiteral("Get Parameter needs a path")},
                   [this](const QStringList& f) { TCPIF_GetParameter(f); });
    // Registered without a field count, because unsignedField treats an absent field like a
    // malformed one and the handler answers both alike.
    dispatcher.add(QStringLiteral("Read VexaComParameter"),
                   [this](const QStringList& f) { TCPIF_ReadVexaComParameter(f); });
}

void ParameterRemoteCommands::TCPIF_SetParameter(const QStringList& fields)
{
    const QString& path = fields[1];
    QString value = fields[2];
    // The request framing cannot carry ">" itself.
    value.replace(QStringLiteral("$3E"), QStringLiteral(">"));
    // Tested before the table lookup, which would refuse this path. The value is not looked at,
    // and the "OK" confirms only that the start was requested, not that the self check has run.
    if (path == QLatin1String(kSelfCheckTrigger)) {
        actions.gbButton_AdsSelfTest1_Start = true;
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
        return;
    }
    const char* target = lookUp(kSetTargets, path);
    if (!target) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("Error Parameter not supported"));
        return;
    }
    // The table holds plain names that are resolved against the set at run time, so a row naming
    // an entry that does not exist still compiles and shows up only as the exception reply below.
    const auto index = set.indexOf(QLatin1String(target));
    // The entry's own kind picks the setter, not the "textBox_" or "comboBox_" prefix in the
    // table.
    if (!index) {
        dispatcher.DuViTCP_AddTxMessage(reply::exception(QStringLiteral("no entry for ") + path));
    } else if (set.at(*index).binding->kind == presentation::EntryKind::Choice) {
        DuViTCP_SetComboBox(*index, value);
    } else {
        DuViTCP_SetTextBox(*index, value);
    }
}

void ParameterRemoteCommands::DuViTCP_SetTextBox(std::size_t index, const QString& Value)
{
    set.setPendingText(index, Value);
    // Has to come after the new text is stored and before the result is read: the validation state
    // tested next would otherwise still belong to the earlier text.
    walks.validatePending();
    // Only OutOfRange is refused; any other validation state is answered with "OK". The entered
    // text is not withdrawn here when it is refused.
    const bool outOfRange = set.at(index).validation == presentation::Validation::OutOfRange;
    dispatcher.DuViTCP_AddTxMessage(outOfRange ? QStringLiteral("Error value out of Range")
                                               : QStringLiteral("OK"));
}

void ParameterRemoteCommands::DuViTCP_SetComboBox(std::size_t index, const QString& Value)
{
    // The item is chosen and checked in one call, so no validation walk is needed: a false result
    // means the value was not available among the entry's items.
    dispatcher.DuViTCP_AddTxMessage(set.choosePendingItem(index, Value)
                                        ? QStringLiteral("OK")
                                        : QStringLiteral("Error value not available"));
}

void ParameterRemoteCommands::TCPIF_GetParameter(const QStringList& fields)
{
    // Uses its own table, so the same path can lead to another entry than in a set. "ADC
    // Calibration Gain" is set through textBox_PAR_TO1_ADCADJ_A1 but read from
    // label_PAR_TO1_ADCADJ_A1, so a get does not read back the pending text.
    const char* source = lookUp(kGetSources, fields[1]);
    if (!source) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("Error Parameter not supported"));
        return;
    }
    // The value in full precision; one never read has none.
    const QString name = QLatin1String(source);
    const presentation::ParameterEntry* entry = set.find(name);
    // A name that is an entry of the set wins; other names are looked up among the reported
    // values.
    dispatcher.DuViTCP_AddTxMessage(entry ? entry->fullValue : set.reported(name));
}

void ParameterRemoteCommands::TCPIF_ReadVexaComParameter(const QStringList& fields)
{
    const auto id = unsignedField(fields, 1);
    const auto instance = unsignedField(fields, 2);
    // Tests whether the numbers are present, not whether they are nonzero, so id 0 and instance 0
    // pass.
    if (!id || !instance) {
        dispatcher.DuViTCP_AddTxMessage(
            reply::exception(QStringLiteral("parameter id and instance must be numbers")));
        return;
    }
    // Refused rather than cut to the low bits the request carries: 65537 would read id 1.
    if (*id > params::ControlTool::kMaxVexaId || *instance > params::ControlTool::kMaxInstance) {
        dispatcher.DuViTCP_AddTxMessage(
            reply::exception(QStringLiteral("parameter id must be 0 to 65535, instance 0 to 255")));
        return;
    }
    // Both numbers are within the request's ranges from here on; a caller that enters at this
    // method directly has to ensure that itself.
    DuViTCP_ReadVexaComPar(*id, *instance);
}

// Asks the device for the parameter's description and replies with the value it contains,
// formatted by the type the description states. A failed request is answered with the failure's
// text.
void ParameterRemoteCommands::DuViTCP_ReadVexaComPar(std::uint32_t ParamId, std::uint32_t ParamInst)
{
    const auto answer = tool.Control_ReadMetaData(ParamId, ParamInst, 39);
    if (!answer) {
        dispatcher.DuViTCP_AddTxMessage(reply::exception(answer.failure().text()));
        return;
    }
    // A short or garbled description is no value: "01" alone would read as the integer 0.
    const auto description = params::answer::vexaDescription(*answer);
    if (!description) {
        dispatcher.DuViTCP_AddTxMessage(reply::exception(QStringLiteral("malformed answer from the device")));
        return;
    }
    // Type 0 carries the bits of a float, so they are reinterpreted, not converted: 0x3F800000 is
    // sent as 1.000000E+00, where a numeric conversion would give 1065353216.
    if (description->type == 0) {
        dispatcher.DuViTCP_AddTxMessage(
            QString::asprintf("%E", static_cast<double>(std::bit_cast<float>(description->value))));
    } else if (description->type == 1) {
        // Type 1 is a signed integer held in unsigned bits; the cast restores the sign, so
        // 0xFFFFFFFF is sent as -1.
        dispatcher.DuViTCP_AddTxMessage(QString::number(static_cast<std::int32_t>(description->value)));
    } else {
        // The bits of other types cannot be interpreted here, so the type is refused and no number
        // is sent that a client could take for the value.
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("Error Parameter Type not supported"));
    }
}

}  // namespace soltara::feature
