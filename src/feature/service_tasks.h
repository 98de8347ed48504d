#pragma once

#include <functional>
#include <vector>

#include "common/required_slots.h"

namespace soltara::feature {

/// What a pass polls beside a firmware update: a transfer goes as fast as the device answers only
/// when the other tasks wait.
enum class PassPolls { Everything, MonitorOnly, Nothing };

/// The device tasks of the service cycle. The feature modules fill the slots, the cycle fills its
/// own (marked below); the pass schedule (app/pass_schedule.cpp) puts the steps in their order and says
/// when each runs. The window checks at start-up that no slot is left empty (requireComplete).
struct ServiceTasks
{
    // The cycle's own steps.
    /// The link manager's step of the transport in use.
    std::function<void()> LinkManagement;
    /// A reset asked for while no device answers is dropped, not kept for the next device.
    std::function<void()> DropResetWithoutDevice;
    /// Carries out a requested reset, unless a long operation runs.
    std::function<void()> ResetRequest;
    /// "Read Config" and "Write Config".
    std::function<void()> ServiceEvents;
    /// The Control tab's actions and the single dump line, in their order.
    std::function<void()> ControlEvents;

    std::function<void()> FTDI_ComManagement;
    std::function<void()> ETH_ComManagement;
    // The walks over the parameter set.
    std::function<void()> ValidatePending;
    std::function<void()> PollMonitored;
    std::function<void()> ReadConfiguration;
    /// The closing step of a walk, then the write of every pending value.
    std::function<void()> WritePending;
    std::function<void()> ReadLimits;
    std::function<void()> BootloaderRun;
    /// Asked after BootloaderRun: what the rest of the pass may poll.
    std::function<PassPolls()> BootloaderPassPolls;
    std::function<void()> CommSetTimeoutShort;
    std::function<void()> ResetTheDevice;
    std::function<void()> ServiceSpecialFunctions;
    std::function<void()> AutoTune_Run;
    std::function<void()> LUT_Run;
    /// Each pass that ends without the service link: the table's requests are not kept for later.
    std::function<void()> LUT_LinkDown;
    std::function<void()> GetFlashStatus;
    std::function<void()> FastGraph_Run;
    std::function<void()> Control_ReadParameter;
    std::function<void()> Control_SetAsFloatParameter;
    std::function<void()> Control_SetAsintParameter;
    std::function<void()> Control_SendReset;
    std::function<void()> Control_ReadLimit;
    std::function<void()> Send_vexapar_FileString;
    std::function<void()> Debug_WriteMonitorDataToFile;
    std::function<void()> DSO_Run;
    std::function<void()> SetStateInfo;
    std::function<void()> DuViTCP_Run;

    // The two timers beside the cycle; they never touch the device.
    std::function<void()> GraphFunctions_Run;
    std::function<void()> CSV_SaveMonitorData_Run;

    std::vector<SlotState> slotStates() const;
    /// Throws MissingSlotError naming the tasks that are empty.
    void requireComplete() const { requireFilled("service task", slotStates()); }
};

/// Start-up, start-of-service and closing steps that the features provide.
struct StartupHooks
{
    std::function<void()> BootloaderPresetHexFile;
    /// Applies the communication settings: reads address and transport from the controls, resets the
    /// link, runs timer_com at 500 ms and composes the title.
    std::function<void()> ChangeServiceCommunication;
    std::function<void()> ChartInit;
    std::function<void()> PAR_LimitStoreInitialize;
    /// Closing: reset and close an open USB device.
    std::function<void()> CloseUsbDevice;
    /// Closing: the open log files, with everything written.
    std::function<void()> CloseLogFiles;
    /// The USB link manager's step that offers the address setting once a device is open.
    std::function<void()> SetAddressFeature;

    // The start-of-service steps that the features add to a new connection, in their order around
    // reading the limits and the configuration (runServiceStart).
    /// Forgets the tuning requests and results of the device before.
    std::function<void()> AutoTune_NewConnection;
    std::function<void()> ExpObjectRCurrent_Run;
    std::function<void()> ExpTempLoadDefault_FillDropdown;
    std::function<void()> UpdateUniqueId;
    /// Drops the pending writes when the new connection's device is another than the last one.
    std::function<void()> GuardPendingWrites;
    /// Enables "Export Config" and "Create File", which need a device's values.
    std::function<void()> EnableConfigFileButtons;

    std::vector<SlotState> slotStates() const;
    /// Throws MissingSlotError naming the hooks that are empty.
    void requireComplete() const { requireFilled("start-up hook", slotStates()); }
};

/// The start-of-service steps of a new connection: the measurement choices, the limits, the whole
/// configuration, the unique id, the buttons that need a device's values.
void runServiceStart(const ServiceTasks& tasks, const StartupHooks& hooks);

}  // namespace soltara::feature
