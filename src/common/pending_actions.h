#pragma once

namespace soltara {

/// The request flags that buttons and remote commands raise and the service cycle consumes.
/// A handler only sets its flag; the owning task tests it, clears it first, then acts, so a flag
/// raised again meanwhile is served in a later pass and two clicks before a pass make one action.
struct PendingActions
{
    bool gbButton_ReadConfig_Clicked = false;
    bool gbButton_WriteConfig_Clicked = false;
    bool gbButton_Reset = false;
    bool gbButton_Bootloader = false;

    bool gbButton_ReadParameter = false;
    bool gbButton_SetAsFloatParameter = false;
    bool gbButton_SetAsintParameter = false;
    bool gbButton_SendReset = false;
    bool gbButton_ReadLimit = false;
    bool bgButton_vexapar_File_String = false;

    bool gbButton_ATune_Start = false;
    bool gbButton_ATune_Stop = false;
    bool gbButton_ATune_CopyValues = false;

    bool gbButton_LUT1_Start = false;
    bool gbButton_LUT1_Cancel = false;
    bool gbButton_LUT_Download = false;

    bool gbButton_SetAddressAction = false;
    bool bgButton_FastChart_GetData = false;
    bool gbButton_AdsSelfTest1_Start = false;

    /// Clears a set flag and reports whether it was set: the consuming side of every flag.
    static bool take(bool& flag)
    {
        const bool wasSet = flag;
        flag = false;
        return wasSet;
    }
};

}  // namespace soltara
