/*
 * Shows channel 1's table status and hint in the state and turns start and cancel requests into
 * parameter writes. `readStatus` remembers the status it read and clears `commandSent`, which a
 * successful start or cancel command sets; `statusMayChange` judges by these two whether another
 * read can bring news. The hint needs no device access, as it compares texts of the configuration.
 * The start fields are parsed only when a start request is carried out.
 */
#include "lut/lut_channel.h"

#include <stdexcept>

#include "common/number_format.h"
#include "common/request_flag.h"
#include "lut/lookup_table_state.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"

namespace soltara::lut {
namespace {

constexpr std::int32_t kChannel1 = 1;

// Table status values that the device leaves on its own.
constexpr std::int32_t kAnalysing = 2;
constexpr std::int32_t kExecuting = 4;

// The output settings a table needs, as the window shows them.
constexpr char kOutputEnable[] = "label_PAR_TEC_EN1";
constexpr char kOutputStageInput[] = "label_PAR_TEC1_MODE";

// Throws when the entry is missing. The constructor asks for both names once and drops the result,
// just to get that exception early.
QString shownValue(const presentation::ParameterSet& configuration, const char* name)
{
    const presentation::ParameterEntry* entry = configuration.find(QLatin1String(name));
    if (!entry) {
        throw std::logic_error(std::string("no configuration entry ") + name);
    }
    return entry->shown;
}

}  // namespace

// The C locale keeps the accepted spelling independent of the user's regional settings. The result
// is empty when the text does not parse as an int32.
std::optional<std::int32_t> wholeNumber(const QString& text)
{
    return numfmt::parseRegionalInt32(text, QLocale::c());
}

LutChannelControl::LutChannelControl(LookupTableState& featureState,
                                     params::ParameterCommands& parameterCommands,
                                     const presentation::ParameterSet& deviceConfiguration,
                                     LookupTableRequests& pendingRequests,
                                     std::function<void(const QString&)> errorMessage)
    : state(featureState),
      parameters(parameterCommands),
      requests(pendingRequests),
      LUT_ErrorMsg(std::move(errorMessage)),
      configuration(deviceConfiguration)
{
    // Missing ones fail at start-up.
    shownValue(configuration, kOutputEnable);
    shownValue(configuration, kOutputStageInput);
}

void LutChannelControl::LUT_StatusCH1()
{
    showHint();
    readStatus();
}

// The second check overwrites the first: with both settings wrong the user sees the control input
// hint, and the 'Output Enable' hint follows once that one is corrected. With both right an empty
// text clears the old hint.
void LutChannelControl::showHint()
{
    QString hint;
    if (shownValue(configuration, kOutputEnable) != QLatin1String("Live OFF/ON")) {
        hint = QStringLiteral("Please set 'Output Enable' to 'Live OFF/ON'");
    }
    if (shownValue(configuration, kOutputStageInput) != QLatin1String("Temperature Controller")) {
        hint =
            QStringLiteral("Please set 'Output Stage Control Input Selection' to 'Temperature Controller'");
    }
    state.setHint(hint);
}

void LutChannelControl::readStatus()
{
    // An unread status is shown as status 0, "Not Initialized", which stations take as no usable
    // table; the link has already reported why.
    const auto read = LUT_ReadInt(vexa_id::kStatus, kChannel1);
    const std::int32_t status = read ? *read : 0;
    // Recorded before the line is read, because that read may return early. With status 4
    // `statusMayChange` then stays true, so a failed line read does not stop the polling of a
    // caller that goes by it.
    lastStatus = status;
    commandSent = false;
    std::int32_t index = 0;
    if (status == kExecuting) {
        const auto line = LUT_ReadInt(vexa_id::kRecordIndex, kChannel1);
        if (!line) {
            return;  // a line is never guessed: the status keeps what it showed until a read brings it
        }
        index = *line;
    }
    state.setTableStatus(statusText(status, index));
}

// Before the first read `lastStatus` is empty and equals neither value, so the answer is then
// `commandSent` alone.
bool LutChannelControl::statusMayChange() const
{
    return commandSent || lastStatus == kAnalysing || lastStatus == kExecuting;
}

QString LutChannelControl::statusText(std::int32_t status, std::int32_t recordIndex)
{
    switch (status) {
        case 0:
            return QStringLiteral("Not Initialized");
        case 1:
            return QStringLiteral("Table Data not valid");
        case 2:
            return QStringLiteral("Analyzing Data Table");
        case 3:
            return QStringLiteral("Ready (Data Table OK)");
        case 4:
            // The device counts records from 0; the file's first instruction is on line 2.
            return QStringLiteral("Executing Line %1").arg(static_cast<qint64>(recordIndex) + 2);
        case 5:
            return QStringLiteral("Max nr of Sub Tables execeeded");
        case 6:
            return QStringLiteral("Sub Table ID not found!");
        default:
            return QStringLiteral("Unknown Status Nr. %1").arg(status);
    }
}

// A start is handled before a cancel, so with both pending the cancel reaches the device last. An
// unusable field uses up the start request, reports the first bad field and returns; a pending
// cancel then waits for the next call.
void LutChannelControl::LUT_EventsCH1()
{
    if (takeRequest(requests.start)) {
        const auto tableId = wholeNumber(state.tableToExecute());
        if (!tableId) {
            LUT_ErrorMsg(QStringLiteral("CH1 Table ID to execute is out of Range"));
            return;
        }
        const auto executions = wholeNumber(state.executions());
        if (!executions) {
            LUT_ErrorMsg(QStringLiteral("CH1 Nor of Executions is out of Range"));
            return;
        }
        start(*tableId, *executions);
    }
    // The request is taken before the write, so a failed cancel is not repeated by itself.
    // `commandSent` is set only after a successful write.
    if (takeRequest(requests.cancel) && LUT_WriteInt(vexa_id::kCancel, kChannel1, 1).ok()) {
        commandSent = true;
    }
}

// The table ID and the number of executions must be in the device before the start command, since
// that command carries neither of them.
void LutChannelControl::start(std::int32_t tableId, std::int32_t executions)
{
    // A start command after a failed write would run stale values.
    if (!LUT_WriteInt(vexa_id::kTableId, kChannel1, tableId).ok() ||
        !LUT_WriteInt(vexa_id::kExecutions, kChannel1, executions).ok()) {
        return;
    }
    // Makes `statusMayChange` true even if the last status read was 3, so the effect of the start
    // gets noticed.
    if (LUT_WriteInt(vexa_id::kStart, kChannel1, 1).ok()) {
        commandSent = true;
    }
}

link::Result<std::int32_t> LutChannelControl::LUT_ReadInt(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.readVexaInt(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst));
}

link::Result<float> LutChannelControl::LUT_ReadFloat(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.readVexaFloat(static_cast<std::uint32_t>(ParamId),
                                    static_cast<std::uint32_t>(ParamInst));
}

link::WriteResult LutChannelControl::LUT_WriteInt(std::int32_t ParamId, std::int32_t ParamInst,
                                                  std::int32_t Value)
{
    return parameters.writeVexa(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst),
                                Value);
}

}  // namespace soltara::lut
