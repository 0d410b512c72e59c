#pragma once

#include "gui/qiWidget.h"

// The bar across the top of a front-end screen: the game mode's icon and the
// screen's title on the left and, for a while after something happens to
// the automatic sign-in, its status on the right. The status is one for the
// whole program, advanced by every title widget's Update.
class qiScreen;

class qcTitleWidget : public qiWidget {
    FC_DECLARE_CLASS(qcTitleWidget);

public:
    static constexpr const char* kTextureName = "graphics/gui/title_back.fab";
    // sign_in_status values.
    static constexpr u32 kNotSignedIn = 0;
    static constexpr u32 kJustSignedIn = 1;
    static constexpr u32 kSignedIn = 2;
    static constexpr u32 kSigningIn = 3;
    // Milliseconds: the status shows this long after the last change, the
    // last kFadeTime of it fading; the overlay's rows stay lowered longer.
    static constexpr u32 kShowTime = 4000;
    static constexpr u32 kFadeTime = 500;
    static constexpr u32 kNoticeTime = 10000;
    static constexpr u32 kJustSignedInTime = 2000;

    qcTitleWidget();
    qcTitleWidget(const qcTitleWidget&) = default;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;

    static void BeginSignInNotice() { SetSignInNotice(true); }
    static void SetSignInNotice(bool signingIn);
    static bool IsSignInNoticeShowing();
    void DrawBand(float fade);
    void DrawSignInStatus(float fade);
    // The status text's opacity at the given fade (0 when it is not shown).
    static float StatusAlpha(float fade);
    // The text DrawSignInStatus shows for the current status.
    static FcUnicodeString StatusText();
    // The GUI texture of the game-mode icon: the screen's GUI game type
    // (23 quick race, 24 championship, 25 time trial), 0 before one is
    // chosen or without a GUI.
    static u32 GetGameModeIcon(const qiScreen* screen);

    float text_width = 0.0f;
    bool show_title = true;
    bool show_status = true;

    // The shared sign-in state; times are the application clock's ms.
    struct sSignIn {
        bool signing_in = false;
        u32 signed_in_time = 0;
        u32 notice_time = 0;
        u32 sign_in_status = kNotSignedIn;
    };
    static sSignIn& SignIn();
};
