#include "app/pass_schedule.h"

#include <array>

namespace soltara {
namespace {

using T = feature::ServiceTasks;
using L = NeedsLink;
using P = NeedsPolls;

// The link first, the typed values checked before anything is written,
// the firmware transfer before the polls it may hold back, the remote replies last so that they tell
// what this pass did.
const std::array<PassStep, 18> kSchedule{{
    {"LinkManagement", &T::LinkManagement, L::Any, P::Any},
    {"ValidatePending", &T::ValidatePending, L::Any, P::Any},
    {"DropResetWithoutDevice", &T::DropResetWithoutDevice, L::Any, P::Any},
    {"BootloaderRun", &T::BootloaderRun, L::ServiceOrBootloader, P::Any},
    {"ResetRequest", &T::ResetRequest, L::ServiceOrBootloader, P::Any},
    {"PollMonitored", &T::PollMonitored, L::ServicePolling, P::Monitoring},
    {"ServiceEvents", &T::ServiceEvents, L::ServicePolling, P::Any},
    {"ServiceSpecialFunctions", &T::ServiceSpecialFunctions, L::ServicePolling, P::Monitoring},
    {"AutoTune_Run", &T::AutoTune_Run, L::ServicePolling, P::Everything},
    {"LUT_Run", &T::LUT_Run, L::ServicePolling, P::Everything},
    {"GetFlashStatus", &T::GetFlashStatus, L::ServicePolling, P::Everything},
    {"FastGraph_Run", &T::FastGraph_Run, L::ServicePolling, P::Any},
    {"ControlEvents", &T::ControlEvents, L::Service, P::Any},
    {"Debug_WriteMonitorDataToFile", &T::Debug_WriteMonitorDataToFile, L::Service, P::Any},
    {"LUT_LinkDown", &T::LUT_LinkDown, L::NoService, P::Any},
    {"DSO_Run", &T::DSO_Run, L::Any, P::Everything},
    {"SetStateInfo", &T::SetStateInfo, L::Any, P::Any},
    {"DuViTCP_Run", &T::DuViTCP_Run, L::Any, P::Any},
}};

}  // namespace

std::span<const PassStep> passSchedule() { return kSchedule; }

}  // namespace soltara
