#pragma once

#include "screens/base/qcScreenBase.h"

// The stand-in of a screen not built yet: it says "still to come", and A
// or B goes back to the screen before it (or, with no screen before, to the
// main menu), so that no push lands on an empty slot.
class qcStillToComeScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcStillToComeScreen);

public:
    static constexpr const char* kText = "still to come";

    void Update(float dt, int state, float fade) override {}
    void Render(float dt, int state, float fade) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;

    // The slot it stands in for.
    u32 slot = 0;

private:
    void GoBack();
};
