#include "feature/service_tasks.h"

namespace soltara::feature {

// A feature's slots turn required when its module lands.
std::vector<SlotState> ServiceTasks::slotStates() const
{
    using T = ServiceTasks;
    return {
        slotState<&T::FTDI_ComManagement>(*this, "FTDI_ComManagement", true),
        slotState<&T::ETH_ComManagement>(*this, "ETH_ComManagement", true),
        slotState<&T::PAR_Config>(*this, "PAR_Config", true),
        slotState<&T::BootloaderRun>(*this, "BootloaderRun", true),
        slotState<&T::BootloaderPassPolls>(*this, "BootloaderPassPolls", true),
        slotState<&T::CommSetTimeoutShort>(*this, "CommSetTimeoutShort", true),
        slotState<&T::ResetTheDevice>(*this, "ResetTheDevice", true),
        slotState<&T::ServiceSpecialFunctions>(*this, "ServiceSpecialFunctions", true),
        slotState<&T::AutoTune_Run>(*this, "AutoTune_Run", true),
        slotState<&T::LUT_Run>(*this, "LUT_Run", true),
        slotState<&T::LUT_LinkDown>(*this, "LUT_LinkDown", true),
        slotState<&T::GetFlashStatus>(*this, "GetFlashStatus", true),
        slotState<&T::FastGraph_Run>(*this, "FastGraph_Run", true),
        slotState<&T::Control_ReadParameter>(*this, "Control_ReadParameter", true),
        slotState<&T::Control_SetAsFloatParameter>(*this, "Control_SetAsFloatParameter", true),
        slotState<&T::Control_SetAsintParameter>(*this, "Control_SetAsintParameter", true),
        slotState<&T::Control_SendReset>(*this, "Control_SendReset", true),
        slotState<&T::Control_ReadLimit>(*this, "Control_ReadLimit", true),
        slotState<&T::Send_vexapar_FileString>(*this, "Send_vexapar_FileString", true),
        slotState<&T::Debug_WriteMonitorDataToFile>(*this, "Debug_WriteMonitorDataToFile", true),
        slotState<&T::DSO_Run>(*this, "DSO_Run", true),
        slotState<&T::SetStateInfo>(*this, "SetStateInfo", true),
        slotState<&T::DuViTCP_Run>(*this, "DuViTCP_Run", true),
        slotState<&T::GraphFunctions_Run>(*this, "GraphFunctions_Run", true),
        slotState<&T::CSV_SaveMonitorData_Run>(*this, "CSV_SaveMonitorData_Run", true),
    };
}

std::vector<SlotState> StartupHooks::slotStates() const
{
    using H = StartupHooks;
    return {
        slotState<&H::BootloaderPresetHexFile>(*this, "BootloaderPresetHexFile", true),
        slotState<&H::ChangeServiceCommunication>(*this, "ChangeServiceCommunication", true),
        slotState<&H::ChartInit>(*this, "ChartInit", true),
        slotState<&H::PAR_LimitStoreInitialize>(*this, "PAR_LimitStoreInitialize", true),
        slotState<&H::CloseUsbDevice>(*this, "CloseUsbDevice", true),
        slotState<&H::CloseLogFiles>(*this, "CloseLogFiles", true),
        slotState<&H::SetAddressFeature>(*this, "SetAddressFeature", true),
        slotState<&H::AutoTune_NewConnection>(*this, "AutoTune_NewConnection", true),
        slotState<&H::ExpObjectRCurrent_Run>(*this, "ExpObjectRCurrent_Run", true),
        slotState<&H::ExpTempLoadDefault_FillDropdown>(*this, "ExpTempLoadDefault_FillDropdown", true),
        slotState<&H::UpdateUniqueId>(*this, "UpdateUniqueId", true),
        slotState<&H::GuardPendingWrites>(*this, "GuardPendingWrites", true),
        slotState<&H::EnableConfigFileButtons>(*this, "EnableConfigFileButtons", true),
    };
}

void runServiceStart(const ServiceTasks& tasks, const StartupHooks& hooks)
{
    hooks.AutoTune_NewConnection();
    hooks.ExpObjectRCurrent_Run();
    hooks.ExpTempLoadDefault_FillDropdown();
    tasks.PAR_Config(presentation::BindingWalk::Limits);
    tasks.PAR_Config(presentation::BindingWalk::Read);
    hooks.GuardPendingWrites();
    hooks.UpdateUniqueId();
    hooks.EnableConfigFileButtons();
}

}  // namespace soltara::feature
