#pragma once

#include "lut/lookup_table_requests.h"

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "link/result.h"

namespace soltara {}  // namespace soltara
namespace soltara::params {
class ParameterCommands;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::lut {

/// VexaCom parameters of channel 1's table execution.
namespace vexa_id {
inline constexpr std::int32_t kStart = 52000;
inline constexpr std::int32_t kCancel = 52001;
inline constexpr std::int32_t kStatus = 52002;
inline constexpr std::int32_t kRecordIndex = 52003;
inline constexpr std::int32_t kTableId = 52010;
inline constexpr std::int32_t kExecutions = 52012;
}  // namespace vexa_id

/// A whole number as the start fields take it: decimal, optional sign and surrounding blanks, int32.
std::optional<std::int32_t> wholeNumber(const QString& text);

class LookupTableState;

/// Execution control of channel 1's table: the device's table status and the line it executes, the
/// hints about the output settings a table needs, and the start and cancel requests. It shows them
/// in the feature's state and takes the start fields from there.
class LutChannelControl
{
public:
    /// Throws when `configuration` lacks the output settings the hint is made from.
    LutChannelControl(LookupTableState& state, params::ParameterCommands& parameters,
                      const presentation::ParameterSet& configuration, LookupTableRequests& requests,
                      std::function<void(const QString&)> errorMessage);

    /// Refreshes the hint and the table status.
    void LUT_StatusCH1();
    /// The hint alone: it comes from the configuration as last shown, not from the device.
    void showHint();
    /// Reads the table status (and the line it executes) and shows it.
    void readStatus();
    /// Whether the device's table status can change without us: a table is analysed or runs, or a
    /// start or cancel went out since the last read.
    bool statusMayChange() const;
    /// Carries out pending "Start" and "Cancel" requests.
    void LUT_EventsCH1();

    link::Result<std::int32_t> LUT_ReadInt(std::int32_t ParamId, std::int32_t ParamInst);
    link::Result<float> LUT_ReadFloat(std::int32_t ParamId, std::int32_t ParamInst);
    link::WriteResult LUT_WriteInt(std::int32_t ParamId, std::int32_t ParamInst, std::int32_t Value);

    /// The text of table status `status`; `recordIndex` is used by "Executing Line".
    static QString statusText(std::int32_t status, std::int32_t recordIndex);

private:
    /// Writes the start values and the start command, stopping at the first failed write.
    void start(std::int32_t tableId, std::int32_t executions);

    LookupTableState& state;
    params::ParameterCommands& parameters;
    LookupTableRequests& requests;
    std::function<void(const QString&)> LUT_ErrorMsg;
    const presentation::ParameterSet& configuration;
    std::optional<std::int32_t> lastStatus;
    bool commandSent = false;
};

}  // namespace soltara::lut
