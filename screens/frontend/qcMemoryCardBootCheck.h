#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class qcOverlayMenu;

// A memory-card notice with yes and no, made by name only: the game never
// shows it; it exists so that the class can be created.
class qcMemoryCardBootCheck : public FiObject {
    FC_DECLARE_CLASS(qcMemoryCardBootCheck);

public:
    qcMemoryCardBootCheck();
    qcMemoryCardBootCheck(const qcMemoryCardBootCheck&) = delete;
    qcMemoryCardBootCheck& operator=(const qcMemoryCardBootCheck&) = delete;
    ~qcMemoryCardBootCheck() override;

    qcOverlayMenu* menu = nullptr;
    s32 yes_id = -1;
    s32 no_id = -1;
};
