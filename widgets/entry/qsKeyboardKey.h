#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// One key of the single-page on-screen keyboard.
struct qsKeyboardKey {
    // Codes from 0x10000 up are the keyboard's own actions; below that the
    // low byte is the character the key inserts.
    static constexpr s32 kDelete = 0x10000;
    static constexpr s32 kCursorLeft = 0x10002;
    static constexpr s32 kCursorRight = 0x10003;
    static constexpr s32 kDone = 0x10004;

    s32 code = 0;
    s32 width = 0;
    // Empty for character keys, which show their character.
    FcString label;
};
