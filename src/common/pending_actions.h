#pragma once

#include "common/request_flag.h"

namespace soltara {

/// The request flags that more than one part of the program raises, consumes or drops: the
/// configuration buttons, the reset, the Control tab's actions and the self-check trigger (a new
/// device's guard drops the writing ones). A feature keeps the flags only it uses itself. Each is
/// consumed with takeRequest.
struct PendingActions
{
    bool gbButton_ReadConfig_Clicked = false;
    bool gbButton_WriteConfig_Clicked = false;
    bool gbButton_Reset = false;

    bool gbButton_ReadParameter = false;
    bool gbButton_SetAsFloatParameter = false;
    bool gbButton_SetAsintParameter = false;
    bool gbButton_SendReset = false;
    bool gbButton_ReadLimit = false;
    bool bgButton_vexapar_File_String = false;

    bool gbButton_AdsSelfTest1_Start = false;
};

}  // namespace soltara
