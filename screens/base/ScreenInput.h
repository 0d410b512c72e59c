#pragma once

#include "client/input/qiInputController.h"
#include "gui/qsLocalPlayer.h"
#include "services/input/FiInputController.h"

// What the screens read of a controller's record: its accept button's
// state (the state the widgets are handed) and the port it is plugged into.
inline const FsInputControlState* AcceptState(const qsLocalPlayer* record)
{
    return record != nullptr ? &record->yoke.menu_a : nullptr;
}

// -1 without a controller.
inline s32 RecordPort(const qsLocalPlayer* record)
{
    if (record == nullptr || record->controller == nullptr || record->controller->device == nullptr) {
        return -1;
    }
    return static_cast<s32>(record->controller->device->GetPort());
}
