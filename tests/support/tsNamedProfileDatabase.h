#pragma once

// An idle progress database whose profile has the name the test sets (null:
// a profile not yet named).
#include "tests/support/tsIdleProgressDatabase.h"

class tsNamedProfileDatabase final : public tsIdleProgressDatabase {
public:
    const char* GetProfileName() const override { return name; }
    const char* name = nullptr;
};
