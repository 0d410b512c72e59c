/*
 * Draws the top bar of a front-end screen and follows the progress of the silent sign-in. The
 * sign-in state is one static record shared by all title widgets: SetSignInNotice restarts it,
 * Update moves it between its status values, and the drawing functions only read it. Visibility
 * and fading come from the time since the latest change, so the status vanishes without anything
 * resetting it. Render measures the title before drawing the band, since the band's length depends
 * on that width.
 */
#include "widgets/bars/qcTitleWidget.h"

#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiSprites.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qiScreen.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"

#include <algorithm>

FC_DEFINE_CLASS(qcTitleWidget, qiWidget, GetGameModule) {}

namespace {

constexpr u32 kOutlineIcon = 21;
constexpr u32 kOnlineIcon = 111;
constexpr float kAmber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};

u32 Now()
{
    return FcFrameClock::Global().application_total;
}

// The smaller of the times since the last sign-in and the last notice.
u32 SinceLastChange()
{
    const qcTitleWidget::sSignIn& s = qcTitleWidget::SignIn();
    const u32 now = Now();
    // Unsigned differences stay right when the clock wraps. With now at 10000, a sign-in at 7000
    // and a notice at 4000, the result is min(3000, 6000) = 3000.
    return std::min(now - s.signed_in_time, now - s.notice_time);
}

FcUnicodeString Localised(const char* key)
{
    return FcUnicodeString::FromString(GetLocalisedStringRegistry().Lookup(key));
}

// The GUI texture of the current game mode. The GUI manager does not keep a
// game type yet: quick race until it does.

}  // namespace

u32 qcTitleWidget::GetGameModeIcon(const qiScreen* screen)
{
    // The main menu writes the game type, which is the icon's texture
    // number; before it has chosen one, texture 0.
    const qcGUI* gui = screen != nullptr ? screen->p_gui : nullptr;
    return gui != nullptr && gui->game_type > 0 ? static_cast<u32>(gui->game_type) : 0u;
}

namespace {

void HalfIconSize(u32 icon, float& w, float& h)
{
    const qcGUIMediaManager* media = GetGUIMediaManager();
    const FiTextureImage* t = media != nullptr ? media->GetTexture(icon) : nullptr;
    // A missing texture gives a size of 0, so the layout code needs no null test of its own and
    // the icon takes no room.
    w = t != nullptr ? static_cast<float>(t->GetWidth()) * 0.5f : 0.0f;
    h = t != nullptr ? static_cast<float>(t->GetHeight()) * 0.5f : 0.0f;
}

bool SignInScreenInHistory(const qiScreen* screen)
{
    if (screen == nullptr || screen->p_gui == nullptr) {
        return false;
    }
    return screen->p_gui->IsInHistory(qcGUI::kScreenOnlineLogon);
}

} // namespace

qcTitleWidget::sSignIn& qcTitleWidget::SignIn()
{
    static sSignIn s_state;
    return s_state;
}

qcTitleWidget::qcTitleWidget()
{
    const qsScreenMetrics& m = qsScreenMetrics::Get();
    x = static_cast<float>(m.title_x);
    y = static_cast<float>(m.title_y);
    start[0] = end[0] = m.title_x;
    start[1] = end[1] = m.title_y;
    height = m.title_height;
    texture = LoadResource(FiTextureImage::GetStaticClass(), kTextureName);
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
}

void qcTitleWidget::SetSignInNotice(bool signingIn)
{
    sSignIn& s = SignIn();
    s.signing_in = signingIn;
    // With the sign-in time at 0, the notice time decides how long ago the last change was.
    s.signed_in_time = 0;
    s.notice_time = Now();
}

bool qcTitleWidget::IsSignInNoticeShowing()
{
    return SignIn().signing_in || SinceLastChange() < kNoticeTime;
}

void qcTitleWidget::Update(float, int, float)
{
    sSignIn& s = SignIn();
    const qiClientOnlineManager* online = GetClientOnlineManager();
    const bool signedIn = online != nullptr && online->IsSilentlySignedIn();
    if (s.signing_in) {
        s.sign_in_status = kSigningIn;
        // Without an online manager the status is taken as 2, so the wait ends as not signed in
        // instead of going on.
        const u32 status = online != nullptr ? online->GetSilentSignInState()->flags : 2;
        // Tested before the status, so a completed sign-in wins even when the flags are 2 to 4.
        if (signedIn) {
            s.signed_in_time = Now();
            s.signing_in = false;
            s.sign_in_status = kJustSignedIn;
        } else if (status >= 2 && status <= 4) {
            s.sign_in_status = kNotSignedIn;
            s.signing_in = false;
            s.signed_in_time = 0;
        }
        return;
    }
    if (signedIn) {
        // The just-signed-in text holds up to and including 2000 ms; from 2001 ms the player's
        // name takes over.
        if (Now() - s.signed_in_time > kJustSignedInTime) {
            s.sign_in_status = kSignedIn;
        }
    } else {
        // No time is touched here, so losing the sign-in changes the text but does not bring a
        // hidden status back.
        s.sign_in_status = kNotSignedIn;
    }
}

void qcTitleWidget::DrawBand(float fade)
{
    // With a safe left edge of 32 and a title 200 wide, m is 46 and E is 276: the stretched part
    // covers 0 to 276 and the end piece 276 to 308.
    const float m = static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left) + 14.0f;
    const float E = m + text_width + 30.0f;
    const float bottom = y + static_cast<float>(height);
    const int stretched[4] = {0, 1, 0, 1};
    const int asStored[4] = {0, 1, 2, 3};
    DrawTextureQuad(0.0f, y, E, bottom, stretched, fade, 1.0f, 1.0f, 1.0f, nullptr);
    DrawTextureQuad(E, y, E + 32.0f, bottom, asStored, fade, 1.0f, 1.0f, 1.0f, nullptr);
}

void qcTitleWidget::Render(float, int, float fade)
{
    if (show_title) {
        FcFont* f2 = GetGameFonts().Get(2);
        FcUnicodeString shown;
        GetLocalisedStringRegistry().LookupWide(shown, text);
        float h = 0.0f;
        // Reset first, so that without a font the band shrinks to its fixed margins; DrawBand
        // reads this value.
        text_width = 0.0f;
        if (f2 != nullptr) {
            f2->MeasureText(shown.GetChars(), text_width, h);
        }
        DrawBand(fade);
        const float m = static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left) + 14.0f;
        qcGUIMediaManager* media = GetGUIMediaManager();
        const u32 icon = GetGameModeIcon(p_screen);
        float iw = 0.0f;
        float ih = 0.0f;
        HalfIconSize(icon, iw, ih);
        if (media != nullptr) {
            media->DrawPanel(x, y + 8.0f, m, 19.0f, fade);
            media->DrawIcon(icon, m, y + 8.0f, iw, ih, fade, 1.0f, 1.0f, 1.0f, 0);
            DrawFadedQuad(0, media->GetTexture(kOutlineIcon), m, y + 8.0f, iw, ih, fade, kAmber[0], kAmber[1],
                          kAmber[2]);
        }
        if (f2 != nullptr) {
            f2->colour[3] = fade;
            f2->DrawTextW(m + iw + 10.0f, y + 1.0f, shown.GetChars(), 0);
        }
    }
    if (!SignInScreenInHistory(p_screen)) {
        DrawSignInStatus(fade);
    }
}

float qcTitleWidget::StatusAlpha(float fade)
{
    const sSignIn& s = SignIn();
    const u32 d = SinceLastChange();
    if (!s.signing_in && d >= kShowTime) {
        return 0.0f;
    }
    if (!s.signing_in && d > kShowTime - kFadeTime) {
        // The factor is 1 / kFadeTime and must change with it. At d = 3750, 250 ms remain and 250
        // x 0.002 = 0.5, half the fade; at 3500 it would be 1, so the fade starts without a jump.
        return fade * static_cast<float>(kShowTime - d) * 0.002f;
    }
    return fade;
}

FcUnicodeString qcTitleWidget::StatusText()
{
    switch (SignIn().sign_in_status) {
    case kNotSignedIn:
        return Localised("live_aware_not_signed_in");
    case kJustSignedIn:
        return Localised("live_aware_signed_in");
    case kSignedIn:
        if (const qiClientOnlineManager* online = GetClientOnlineManager()) {
            for (const qsOnlinePlayerInfo& p : *online->GetLoggedOnPlayers()) {
                // The first player whose flags are not 2 supplies the name; with none, the text is
                // empty.
                if (p.flags != 2) {
                    return FcUnicodeString::FromString(p.name);
                }
            }
        }
        return FcUnicodeString();
    case kSigningIn:
        return Localised("online_session_signin");
    default:
        return FcUnicodeString();
    }
}

void qcTitleWidget::DrawSignInStatus(float fade)
{
    const float a = StatusAlpha(fade);
    const FcUnicodeString shown = StatusText();
    FcFont* f3 = GetGameFonts().Get(3);
    const bool visible = SignIn().signing_in || SinceLastChange() < kShowTime;
    if (!show_status || !visible) {
        return;
    }
    float w = 0.0f;
    float h = 0.0f;
    if (f3 != nullptr) {
        f3->MeasureText(shown.GetChars(), w, h);
    }
    float iw = 0.0f;
    float ih = 0.0f;
    HalfIconSize(GetGameModeIcon(p_screen), iw, ih);
    const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
    const float R = static_cast<float>(mode.safe_right) - 14.0f;
    // Laid out from the right. With R = 626, a text 100 wide and an icon 16 wide, X is 462: the
    // text runs from 494 to 594 and the icon starts at 610.
    const float X = R - w - 48.0f - iw;
    const float bottom = y + static_cast<float>(height);
    // The corner pairs are swapped, which mirrors the end piece so that it closes the band on its
    // left side.
    const int mirrored[4] = {2, 3, 0, 1};
    const int stretched[4] = {0, 1, 0, 1};
    DrawTextureQuad(X, y, X + 32.0f, bottom, mirrored, a, 1.0f, 1.0f, 1.0f, nullptr);
    DrawTextureQuad(X + 32.0f, y, static_cast<float>(mode.width), bottom, stretched, a, 1.0f, 1.0f, 1.0f, nullptr);
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        DrawFadedQuad(0, media->GetTexture(kOnlineIcon), R - iw, y + 8.0f, iw, ih, a, 1.0f, 1.0f, 1.0f);
        DrawFadedQuad(0, media->GetTexture(kOutlineIcon), R - iw, y + 8.0f, iw, ih, a, kAmber[0], kAmber[1],
                      kAmber[2]);
    }
    if (f3 != nullptr) {
        f3->colour[3] = a;
        // Centres the text in a height of 36: a text 20 high starts 8 below y.
        f3->DrawTextW(X + 32.0f, y + (36.0f - h) * 0.5f, shown.GetChars(), 0);
    }
}
