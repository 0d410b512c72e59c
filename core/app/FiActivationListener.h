#pragma once

#include "core/CoreTypes.h"

// Told when the application's window gains or loses the display.
class FiActivationListener {
public:
    virtual ~FiActivationListener() = default;
    virtual bool IsActive() = 0;
    virtual bool IsActiveAgain() = 0;
    virtual void Activate(u32 argument) = 0;
    virtual void Deactivate(u32 argument) = 0;
};
