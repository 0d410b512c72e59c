#include "gui/qcGUI.h"

#include "gui/qcGUIMediaManager.h"

#include <cmath>
#include <string>

FC_DEFINE_CLASS(qcGUI, FiObject, GetGameModule) {}

void qcGUI::Update(float dt)
{
    update_time += dt;
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->AdvanceClocks(dt);
    }
    if (transition == kFadingOut) {
        // Without screens a fade ends at once.
        transition = kFadingIn;
    } else if (transition == kFadingIn) {
        transition = kShown;
    }
}

void qcGUI::Render(float)
{
    ++render_count;
}

void qcGUI::PushScreen(u32 screen, bool immediate)
{
    if (GetTopScreen() == static_cast<s32>(screen)) {
        return;
    }
    history.Add(screen);
    transition = immediate ? kFadingIn : kFadingOut;
}

const u32* qcGUI::BackToScreen(u32 screen, bool immediate)
{
    for (u32 i = history.count; i-- > 0;) {
        if (history[i] == screen) {
            history.count = i + 1;
            transition = immediate ? kFadingIn : kFadingOut;
            return &history[i];
        }
    }
    return nullptr;
}

bool qcGUI::FindLockedController()
{
    locked_controller = nullptr;
    return false;
}

