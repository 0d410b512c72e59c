#pragma once

#include "client/input/qiInputController.h"

// A pad of the console's maker: triggers for the pedals, the left stick
// steers and pitches, the right stick looks.
class qcXboxController : public qiInputController {
    FC_DECLARE_CLASS(qcXboxController);

public:
    qcXboxController();

    const qsControllerTables* GetClassTables() const override { return &GetTables(); }

    // The class's tables, built on first use.
    static const qsControllerTables& GetTables();
};
