#pragma once

class qiScreen;

// What a list row, a tape entry or a keyboard's done key does: the screens
// supply one static object per screen method, which calls that method on
// the screen it is given. Widgets never own or free them.
class qiMenuAction {
public:
    virtual ~qiMenuAction() = default;
    virtual bool Invoke(qiScreen* screen) = 0;
};
