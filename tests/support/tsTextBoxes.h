#pragma once

#include "graphics/twod/FcTextWatch.h"

#include <string>
#include <vector>

// Every text the fonts draw, with its box: for tests that measure texts
// apart. Characters past 0x7F read as '?'.
class tsTextBoxes final : public FcTextWatch {
public:
    struct sBox {
        std::string text;
        float left, top, right, bottom;
    };
    void Drawn(const FcFont&, const u16* text, float left, float top, float right, float bottom, float) override
    {
        std::string narrow;
        for (; text != nullptr && *text != 0; ++text) {
            narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
        }
        boxes.push_back({narrow, left, top, right, bottom});
    }
    std::vector<sBox> boxes;
};
