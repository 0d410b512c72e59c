#pragma once

#include "client/input/qiInputController.h"

// A steering wheel the device reports as one (type 5): the wheel is the
// left stick's x, the pedals the triggers.
class qcXboxWheelController : public qiInputController {
    FC_DECLARE_CLASS(qcXboxWheelController);

public:
    qcXboxWheelController();

    void AttachDevice(FiInputController* entry) override;
    void SelectConfiguration(u32 index) override;
    const qsControlBinding& GetConfigurationBinding(u32 configuration, u32 binding) const override;
    u32 GetConfigurationCount() const override;
    const qsControllerConfiguration& GetConfiguration(u32 index) const override;

    // The class's tables, built on first use.
    static const qsControllerTables& GetTables();
};
