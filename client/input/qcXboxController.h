#pragma once

#include "client/input/qiInputController.h"

// A pad of the console's maker: triggers for the pedals, the left stick
// steers and pitches, the right stick looks.
class qcXboxController : public qiInputController {
    FC_DECLARE_CLASS(qcXboxController);

public:
    qcXboxController();

    void AttachDevice(FiInputController* entry) override;
    void SelectConfiguration(u32 index) override;
    const qsControlBinding& GetConfigurationBinding(u32 configuration, u32 binding) const override;
    u32 GetConfigurationCount() const override;
    const qsControllerConfiguration& GetConfiguration(u32 index) const override;

    // The class's tables, built on first use.
    static const qsControllerTables& GetTables();
};
