#pragma once

// What the widget tests share: the game fonts loaded from the generated
// content, a screen to own widgets, a done action that counts its calls,
// and the shared screen metrics put back after a test.
#include "tests/sim/ContentVolumeSupport.h"

#include "graphics/twod/FcFont.h"
#include "gui/qiScreen.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/resource/FcResourceClass.h"
#include "widgets/qiMenuAction.h"

#include <gtest/gtest.h>

// The four game fonts of the generated content, released afterwards.
class tsGameFontsScope {
public:
    tsGameFontsScope() : m_content(GeneratedContentFolder())
    {
        LoadGameFonts(GetGameFonts());
        for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
            EXPECT_NE(GetGameFonts().Get(i), nullptr) << "game font " << i;
        }
    }
    ~tsGameFontsScope()
    {
        ReleaseGameFonts(GetGameFonts());
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
    }
    tsGameFontsScope(const tsGameFontsScope&) = delete;
    tsGameFontsScope& operator=(const tsGameFontsScope&) = delete;

private:
    ScopedContentVolume m_content;
};

class tsScreen : public qiScreen {
public:
    FiObject* Clone() const override { return nullptr; }
};

// A done action: counts its calls, remembers the screen and answers as told.
class tsDoneAction : public qiMenuAction {
public:
    bool Invoke(qiScreen* screen) override
    {
        ++calls;
        last_screen = screen;
        return answer;
    }
    int calls = 0;
    qiScreen* last_screen = nullptr;
    bool answer = true;
};

// Puts the shared metrics back after a test that sets them.
class tsMetricsScope {
public:
    tsMetricsScope() : m_saved(qsScreenMetrics::Get()) {}
    ~tsMetricsScope() { qsScreenMetrics::Get() = m_saved; }

private:
    qsScreenMetrics m_saved;
};
