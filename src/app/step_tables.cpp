#include "app/step_tables.h"

#include <algorithm>
#include <array>
#include <vector>

namespace soltara {
namespace {

using L = NeedsLink;
using P = NeedsPolls;

// The link first, the typed values checked before anything is written,
// the firmware transfer before the polls it may hold back, the remote replies last so that they tell
// what this pass did.
constexpr std::array<PassStep, 18> kSchedule{{
    {"LinkManagement", L::Any, P::Any},
    {"ValidatePending", L::Any, P::Any},
    {"DropResetWithoutDevice", L::Any, P::Any},
    {kFirmwareTransferStep, L::ServiceOrBootloader, P::Any},
    {"ResetRequest", L::ServiceOrBootloader, P::Any},
    {"PollMonitored", L::ServicePolling, P::Monitoring},
    {"ServiceEvents", L::ServicePolling, P::Any},
    {"ServiceSpecialFunctions", L::ServicePolling, P::Monitoring},
    {"AutoTune_Run", L::ServicePolling, P::Everything},
    {"LUT_Run", L::ServicePolling, P::Everything},
    {"GetFlashStatus", L::ServicePolling, P::Everything},
    {"FastGraph_Run", L::ServicePolling, P::Any},
    {"ControlEvents", L::Service, P::Any},
    {"Debug_WriteMonitorDataToFile", L::Service, P::Any},
    {"LUT_LinkDown", L::NoService, P::Any},
    {"DSO_Run", L::Any, P::Everything},
    {"SetStateInfo", L::Any, P::Any},
    {"DuViTCP_Run", L::Any, P::Any},
}};

constexpr std::array<std::string_view, 8> kServiceStart{
    // Forgets the tuning requests and results of the device before.
    "AutoTune_NewConnection",
    // The measurement choices of the device's variant.
    "ExpObjectRCurrent_Run",
    "ExpTempLoadDefault_FillDropdown",
    "ReadLimits",
    "ReadConfiguration",
    // Drops the pending writes when the device is another than the last one.
    "GuardPendingWrites",
    "UpdateUniqueId",
    // "Export Config" and "Create File" need a device's values.
    "EnableConfigFileButtons",
};

constexpr std::array<std::string_view, 1> kBeforeCommandLine{"BootloaderPresetHexFile"};
constexpr std::array<std::string_view, 2> kAfterCommandLine{"ChartInit", "PAR_LimitStoreInitialize"};
constexpr std::array<std::string_view, 2> kClosing{"CloseLogFiles", "CloseUsbDevice"};

// Run by name outside the tables.
constexpr std::array<std::string_view, 15> kCalledByName{
    // The two timers beside the cycle; they never touch the device.
    "GraphFunctions_Run",
    "CSV_SaveMonitorData_Run",
    // The link manager's step of the transport in use, and the reset (LinkManagement, ResetRequest).
    "FTDI_ComManagement",
    "ETH_ComManagement",
    "CommSetTimeoutShort",
    "ResetTheDevice",
    // "Write Config" (ServiceEvents): the closing step of a walk, then the write of every pending value.
    "WritePending",
    // The Control tab's actions and the single dump line, in their order (ControlEvents).
    "Control_ReadParameter",
    "Control_SetAsFloatParameter",
    "Control_SetAsintParameter",
    "Control_SendReset",
    "Control_ReadLimit",
    "Send_vexapar_FileString",
    // Applies the communication settings: reads address and transport from the controls, resets the
    // link, runs the passes at 500 ms and composes the title.
    "ChangeServiceCommunication",
    // The USB link manager's step that offers the address setting once a device is open.
    "SetAddressFeature",
};

}  // namespace

std::span<const PassStep> passSchedule() { return kSchedule; }
std::span<const std::string_view> serviceStartSteps() { return kServiceStart; }
std::span<const std::string_view> beforeCommandLineSteps() { return kBeforeCommandLine; }
std::span<const std::string_view> afterCommandLineSteps() { return kAfterCommandLine; }
std::span<const std::string_view> closingSteps() { return kClosing; }

std::span<const std::string_view> allSteps()
{
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> names;
        for (const PassStep& step : kSchedule) {
            names.push_back(step.name);
        }
        for (const auto& table : {std::span<const std::string_view>(kServiceStart),
                                  std::span<const std::string_view>(kBeforeCommandLine),
                                  std::span<const std::string_view>(kAfterCommandLine),
                                  std::span<const std::string_view>(kClosing),
                                  std::span<const std::string_view>(kCalledByName)}) {
            for (const std::string_view name : table) {
                // ReadConfiguration is in a table and called by name ("Read Config").
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    names.push_back(name);
                }
            }
        }
        return names;
    }();
    return all;
}

}  // namespace soltara
