#pragma once

#include "client/input/qiInputController.h"

// The other maker's pad on its adapter: its own control names ("cross",
// "l2" ...), no pitch, and a dead zone of 0.025 set on the device by every
// configuration.
class qcPS2Controller : public qiInputController {
    FC_DECLARE_CLASS(qcPS2Controller);

public:
    qcPS2Controller();

    void SelectConfiguration(u32 index) override;
    const qsControllerTables* GetClassTables() const override { return &GetTables(); }

    // The class's tables, built on first use.
    static const qsControllerTables& GetTables();
};
