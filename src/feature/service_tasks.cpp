/*
 * Lists the slots of both structs with their names, so that requireComplete can say which are
 * empty, and runs the steps that begin service on a new connection. The lists are for that check
 * only; their order does not decide when a task runs. runServiceStart does fix an order, mixing
 * hooks with two of the cycle's own tasks, and it calls the slots without testing them, so both
 * structs must be complete before it is used.
 */
#include "feature/service_tasks.h"

namespace soltara::feature {

// Written by hand: a slot added to the struct but not here would escape the start-up check and
// fail only when called. Renaming a member breaks the build at its line, but the string beside it
// must be changed by hand to keep the error message right.
std::vector<SlotState> ServiceTasks::slotStates() const
{
    using T = ServiceTasks;
    return {
        slotState<&T::FTDI_ComManagement>(*this, "FTDI_ComManagement"),
        slotState<&T::ETH_ComManagement>(*this, "ETH_ComManagement"),
        slotState<&T::LinkManagement>(*this, "LinkManagement"),
        slotState<&T::DropResetWithoutDevice>(*this, "DropResetWithoutDevice"),
        slotState<&T::ResetRequest>(*this, "ResetRequest"),
        slotState<&T::ServiceEvents>(*this, "ServiceEvents"),
        slotState<&T::ControlEvents>(*this, "ControlEvents"),
        slotState<&T::ValidatePending>(*this, "ValidatePending"),
        slotState<&T::PollMonitored>(*this, "PollMonitored"),
        slotState<&T::ReadConfiguration>(*this, "ReadConfiguration"),
        slotState<&T::WritePending>(*this, "WritePending"),
        slotState<&T::ReadLimits>(*this, "ReadLimits"),
        slotState<&T::BootloaderRun>(*this, "BootloaderRun"),
        slotState<&T::BootloaderPassPolls>(*this, "BootloaderPassPolls"),
        slotState<&T::CommSetTimeoutShort>(*this, "CommSetTimeoutShort"),
        slotState<&T::ResetTheDevice>(*this, "ResetTheDevice"),
        slotState<&T::ServiceSpecialFunctions>(*this, "ServiceSpecialFunctions"),
        slotState<&T::AutoTune_Run>(*this, "AutoTune_Run"),
        slotState<&T::LUT_Run>(*this, "LUT_Run"),
        slotState<&T::LUT_LinkDown>(*this, "LUT_LinkDown"),
        slotState<&T::GetFlashStatus>(*this, "GetFlashStatus"),
        slotState<&T::FastGraph_Run>(*this, "FastGraph_Run"),
        slotState<&T::Control_ReadParameter>(*this, "Control_ReadParameter"),
        slotState<&T::Control_SetAsFloatParameter>(*this, "Control_SetAsFloatParameter"),
        slotState<&T::Control_SetAsintParameter>(*this, "Control_SetAsintParameter"),
        slotState<&T::Control_SendReset>(*this, "Control_SendReset"),
        slotState<&T::Control_ReadLimit>(*this, "Control_ReadLimit"),
        slotState<&T::Send_vexapar_FileString>(*this, "Send_vexapar_FileString"),
        slotState<&T::Debug_WriteMonitorDataToFile>(*this, "Debug_WriteMonitorDataToFile"),
        slotState<&T::DSO_Run>(*this, "DSO_Run"),
        slotState<&T::SetStateInfo>(*this, "SetStateInfo"),
        slotState<&T::DuViTCP_Run>(*this, "DuViTCP_Run"),
        slotState<&T::GraphFunctions_Run>(*this, "GraphFunctions_Run"),
        slotState<&T::CSV_SaveMonitorData_Run>(*this, "CSV_SaveMonitorData_Run"),
    };
}

// The same rule holds for the hooks: each new one needs its line here to be covered by
// requireComplete.
std::vector<SlotState> StartupHooks::slotStates() const
{
    using H = StartupHooks;
    return {
        slotState<&H::BootloaderPresetHexFile>(*this, "BootloaderPresetHexFile"),
        slotState<&H::ChangeServiceCommunication>(*this, "ChangeServiceCommunication"),
        slotState<&H::ChartInit>(*this, "ChartInit"),
        slotState<&H::PAR_LimitStoreInitialize>(*this, "PAR_LimitStoreInitialize"),
        slotState<&H::CloseUsbDevice>(*this, "CloseUsbDevice"),
        slotState<&H::CloseLogFiles>(*this, "CloseLogFiles"),
        slotState<&H::SetAddressFeature>(*this, "SetAddressFeature"),
        slotState<&H::AutoTune_NewConnection>(*this, "AutoTune_NewConnection"),
        slotState<&H::ExpObjectRCurrent_Run>(*this, "ExpObjectRCurrent_Run"),
        slotState<&H::ExpTempLoadDefault_FillDropdown>(*this, "ExpTempLoadDefault_FillDropdown"),
        slotState<&H::UpdateUniqueId>(*this, "UpdateUniqueId"),
        slotState<&H::GuardPendingWrites>(*this, "GuardPendingWrites"),
        slotState<&H::EnableConfigFileButtons>(*this, "EnableConfigFileButtons"),
    };
}

// Runs the steps one after another on the caller's thread. An empty slot throws
// std::bad_function_call, and an exception from any step skips those after it.
void runServiceStart(const ServiceTasks& tasks, const StartupHooks& hooks)
{
    // First, so that tuning requests and results of the previous device are gone before anything
    // is read from the new one.
    hooks.AutoTune_NewConnection();
    hooks.ExpObjectRCurrent_Run();
    hooks.ExpTempLoadDefault_FillDropdown();
    tasks.ReadLimits();
    tasks.ReadConfiguration();
    // Follows the reading of the configuration and precedes the end of the sequence, so writes
    // meant for another device are dropped before service start returns.
    hooks.GuardPendingWrites();
    hooks.UpdateUniqueId();
    // Last, because the buttons it enables work on values that ReadConfiguration has to fetch
    // first.
    hooks.EnableConfigFileButtons();
}

}  // namespace soltara::feature
