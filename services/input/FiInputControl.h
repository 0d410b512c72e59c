#pragma once

#include "core/object/FcHeapAllocated.h"
#include "services/input/FsInputControlState.h"

// One named control of a controller (a stick axis, a button, a trigger).
class FiInputControl : public FcHeapAllocated {
public:
    virtual ~FiInputControl() = default;

    // Fills the state and answers its changed flag. Reads with the same
    // frame stamp share one evaluation: the second gives the first's result
    // and changes nothing.
    virtual u8 ReadValue(FsInputControlState& out, u32 stamp) = 0;
};
