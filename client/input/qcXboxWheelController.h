#pragma once

#include "client/input/qiInputController.h"

// A steering wheel the device reports as one (type 5): the wheel is the
// left stick's x, the pedals the triggers.
class qcXboxWheelController : public qiInputController {
    FC_DECLARE_CLASS(qcXboxWheelController);

public:
    qcXboxWheelController();

    const qsControllerTables* GetClassTables() const override { return &GetTables(); }

    // The class's tables, built on first use.
    static const qsControllerTables& GetTables();
};
