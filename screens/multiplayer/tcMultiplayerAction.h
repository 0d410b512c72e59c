#pragma once

#include "widgets/qiMenuAction.h"

// A tape entry's action that calls one method of the multiplayer screen it
// is given (each screen keeps one static object per handler).
template <typename Screen, bool (Screen::*Method)()>
class tcMultiplayerAction final : public qiMenuAction {
public:
    bool Invoke(qiScreen* screen) override
    {
        Screen* own = dynamic_cast<Screen*>(screen);
        return own != nullptr && (own->*Method)();
    }
};
