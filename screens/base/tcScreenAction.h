#pragma once

#include "widgets/qiMenuAction.h"

// The menu action that calls one method of the screen it is given: the
// screens keep one static object per handler.
template <typename Screen, bool (Screen::*Method)()>
class tcScreenAction : public qiMenuAction {
public:
    bool Invoke(qiScreen* screen) override
    {
        Screen* own = dynamic_cast<Screen*>(screen);
        return own != nullptr && (own->*Method)();
    }
};
