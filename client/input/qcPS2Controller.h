#pragma once

#include "client/input/qiInputController.h"

// The other maker's pad on its adapter: its own control names ("cross",
// "l2" ...), no pitch, and a dead zone of 0.025 set on the device by every
// configuration.
class qcPS2Controller : public qiInputController {
    FC_DECLARE_CLASS(qcPS2Controller);

public:
    qcPS2Controller();

    void AttachDevice(FiInputController* entry) override;
    void SelectConfiguration(u32 index) override;
    const qsControlBinding& GetConfigurationBinding(u32 configuration, u32 binding) const override;
    u32 GetConfigurationCount() const override;
    const qsControllerConfiguration& GetConfiguration(u32 index) const override;

    // The class's tables, built on first use.
    static const qsControllerTables& GetTables();
};
