// The title bar's shared sign-in status: the timeline after a sign-in, the
// failed attempt, the notice the overlay rows make room for, and the
// sign-in screen in the history hiding it.
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/widgets/NavTestSupport.h"

#include "widgets/bars/qcTitleWidget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps the low byte of each character; the texts compared here are plain ASCII.
std::string Narrow(const FcUnicodeString& s)
{
    std::string out;
    for (u32 i = 0; i < s.GetLength(); ++i) {
        out += static_cast<char>(s.GetChars()[i]);
    }
    return out;
}

// Puts the shared sign-in state back.
class tcSignInScope {
public:
    // The state is shared by all title bars. The initializer copies it before the body resets it,
    // so a test starts from the defaults and the destructor can put the old state back.
    tcSignInScope() : m_saved(qcTitleWidget::SignIn()) { qcTitleWidget::SignIn() = qcTitleWidget::sSignIn(); }
    ~tcSignInScope() { qcTitleWidget::SignIn() = m_saved; }

private:
    qcTitleWidget::sSignIn m_saved;
};

} // namespace

TEST(TitleWidget, SignInTimeline)
{
    tcNavMetrics metrics;
    tcSignInScope signIn;
    tcClockScope clock;
    tcScriptedOnline online;
    tcOnlineScope installed(&online);
    qsOnlinePlayerInfo away;
    away.name = "Away";
    away.flags = 2;
    qsOnlinePlayerInfo here;
    here.name = "Racer";
    // Away has flags 2 and comes first in the list. The timeline expects "Racer", so the bar has
    // to pass over this player and not simply take the first name.
    online.players.Add(away);
    online.players.Add(here);
    qcTitleWidget title;
    qcTitleWidget other; // a second bar advances the same state

    // The clock is set before the notice begins, so that the times in the table count from 100000.
    clock.Set(100000);
    qcTitleWidget::BeginSignInNotice();
    // The sign-in succeeds 3 s later.
    const struct {
        u32 ms;          // since the notice began
        bool signed_in;  // what the service says
        u32 status;
        float alpha;     // of the status at fade 1
        bool notice;     // IsSignInNoticeShowing
        const char* text;
    } timeline[] = {
        {0, false, 3, 1.0f, true, "online_session_signin"},
        {2999, false, 3, 1.0f, true, "online_session_signin"},
        {3000, true, 1, 1.0f, true, "live_aware_signed_in"},
        {5000, true, 1, 1.0f, true, "live_aware_signed_in"},
        {5001, true, 2, 1.0f, true, "Racer"},
        {6500, true, 2, 1.0f, true, "Racer"},
        {6750, true, 2, 0.5f, true, "Racer"},
        {7000, true, 2, 0.0f, true, "Racer"},
        {12999, true, 2, 0.0f, true, "Racer"},
        {13000, true, 2, 0.0f, false, "Racer"},
    };
    for (const auto& t : timeline) {
        // Time and the service's answer are set before the updates, which read both to move the
        // status on.
        clock.Set(100000 + t.ms);
        online.signed_in = t.signed_in;
        title.Update(0.016f, 1, 1.0f);
        // Updating a second bar in the same frame must not push the shared state further than one
        // bar would.
        other.Update(0.016f, 1, 1.0f);
        EXPECT_EQ(qcTitleWidget::SignIn().sign_in_status, t.status) << t.ms;
        EXPECT_NEAR(qcTitleWidget::StatusAlpha(1.0f), t.alpha, 1e-4f) << t.ms;
        EXPECT_EQ(qcTitleWidget::IsSignInNoticeShowing(), t.notice) << t.ms;
        EXPECT_EQ(Narrow(qcTitleWidget::StatusText()), t.text) << t.ms;
    }
    // The time is taken in the first update that finds the player signed in, 100000 + 3000, and
    // the later rows leave it alone.
    EXPECT_EQ(qcTitleWidget::SignIn().signed_in_time, 103000u);
    // Signing out drops the status at once.
    online.signed_in = false;
    title.Update(0.016f, 1, 1.0f);
    EXPECT_EQ(qcTitleWidget::SignIn().sign_in_status, qcTitleWidget::kNotSignedIn);
}

TEST(TitleWidget, AFailedAttemptEndsTheNoticeAsNotSignedIn)
{
    tcNavMetrics metrics;
    tcSignInScope signIn;
    tcClockScope clock;
    tcScriptedOnline online;
    tcOnlineScope installed(&online);
    qcTitleWidget title;
    // Three different results of the service each end the attempt in the same way.
    for (const u32 status : {2u, 3u, 4u}) {
        clock.Set(5000);
        qcTitleWidget::BeginSignInNotice();
        // Has to come before the update: the round before left a final result here, which would
        // end the new attempt at once.
        online.state.flags = 1; // still trying
        title.Update(0.016f, 1, 1.0f);
        EXPECT_TRUE(qcTitleWidget::SignIn().signing_in);
        online.state.flags = status;
        clock.Set(6000);
        title.Update(0.016f, 1, 1.0f);
        EXPECT_FALSE(qcTitleWidget::SignIn().signing_in) << status;
        EXPECT_EQ(qcTitleWidget::SignIn().sign_in_status, qcTitleWidget::kNotSignedIn) << status;
        EXPECT_EQ(Narrow(qcTitleWidget::StatusText()), "live_aware_not_signed_in");
    }
}

TEST(TitleWidget, WithoutAnOnlineManagerItAnswersNotSignedIn)
{
    tcNavMetrics metrics;
    tcSignInScope signIn;
    tcClockScope clock;
    // Installs no manager at all for the length of the test.
    tcOnlineScope none(nullptr);
    qcTitleWidget title;
    clock.Set(1000);
    qcTitleWidget::BeginSignInNotice();
    // One update is enough to end the attempt; with nobody to ask, it must not go on waiting.
    title.Update(0.016f, 1, 1.0f);
    EXPECT_FALSE(qcTitleWidget::SignIn().signing_in);
    EXPECT_EQ(qcTitleWidget::SignIn().sign_in_status, qcTitleWidget::kNotSignedIn);
}

TEST(TitleWidget, NothingOfTheStatusIsDrawnWhileTheSignInScreenIsInTheHistory)
{
    tcNavMetrics metrics;
    tcNavFonts fonts;
    tcSignInScope signIn;
    tcClockScope clock;
    tcScreenWithGui host;
    qcTitleWidget title;
    title.p_screen = &host.screen;
    // With the title off, a glyph in the font's queue can only belong to the status.
    title.show_title = false;
    clock.Set(2000);
    qcTitleWidget::SetSignInNotice(false);
    FcFont* font = fonts.Font();
    font->Flush();
    title.Render(0.016f, 1, 1.0f);
    // Shows that the status is drawn under these conditions, which gives the zero counts below
    // their meaning.
    EXPECT_GT(font->GetQueuedCount(), 0u); // "live_aware_not_signed_in"
    font->Flush();
    host.gui.history.Add(qcGUI::kScreenMultiplayerSelect);
    // The sign-in screen is put between two others, so the bar has to search the whole history and
    // not just look at its last entry.
    host.gui.history.Add(qcGUI::kScreenOnlineLogon);
    host.gui.history.Add(qcGUI::kScreenLobby);
    title.Render(0.016f, 1, 1.0f);
    EXPECT_EQ(font->GetQueuedCount(), 0u);
    // Long after the notice nothing shows either.
    host.gui.history.count = 0;
    clock.Set(2000 + qcTitleWidget::kShowTime);
    title.Render(0.016f, 1, 1.0f);
    EXPECT_EQ(font->GetQueuedCount(), 0u);
}

TEST(TitleWidget, TheBandEndsPastTheTitleAndTheStatusBandReachesTheRightEdge)
{
    tcNavMetrics metrics;
    tcNavFonts fonts;
    tcSignInScope signIn;
    tcClockScope clock;
    tcPrimitiveCapture device;
    SetApplicationGraphicsDevice(&device);
    qcTitleWidget title;
    title.SetText(FcString("OPTIONS"));
    float w = 0.0f;
    float h = 0.0f;
    const FcUnicodeString shown = FcUnicodeString::FromString(FcString("OPTIONS"));
    // The width is measured with the font the bar uses, so the expected edges follow the font
    // instead of fixed numbers.
    fonts.Font()->MeasureText(shown.GetChars(), w, h);
    const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
    const float m = static_cast<float>(mode.safe_left) + 14.0f;
    const float top = static_cast<float>(mode.safe_top);

    // Long after any notice: the band alone (two quads), no status.
    clock.Set(50000);
    title.Render(0.016f, 1, 0.5f);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_FLOAT_EQ(title.text_width, w);
    // The band's body runs from the screen's left edge to 30 past the text, which starts 14 inside
    // the safe area; a text 100 wide at safe_left 0 would give 144. The end piece of 32 joins on
    // there.
    const float E = m + w + 30.0f;
    EXPECT_FLOAT_EQ(device.draws[0].vertices[0].x, 0.0f);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[0].y, top);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[1].y, top + 70.0f);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[2].x, E);
    EXPECT_FLOAT_EQ(device.draws[1].vertices[0].x, E);
    EXPECT_FLOAT_EQ(device.draws[1].vertices[2].x, E + 32.0f);
    EXPECT_FLOAT_EQ(device.draws[1].vertices[0].a, 0.5f);

    // A fresh notice adds the status band's end and body.
    qcTitleWidget::SetSignInNotice(false);
    device.draws.clear();
    // The title's glyphs from the last frame are still queued. Flushing draws them into the
    // capture, so it is cleared once more to leave bands alone in the next count.
    fonts.Font()->Flush();
    device.draws.clear();
    title.Render(0.016f, 1, 1.0f);
    // Two quads for the title's band, then the status band's end and its body. The glyphs are not
    // among them, since they wait in the font's queue.
    ASSERT_EQ(device.draws.size(), 4u);
    EXPECT_FLOAT_EQ(device.draws[3].vertices[2].x, static_cast<float>(mode.width));
    // The body starts where the end piece stops, so there is no gap between them.
    EXPECT_FLOAT_EQ(device.draws[3].vertices[0].x, device.draws[2].vertices[2].x);
    // Hidden by the screen: the band alone again.
    title.show_status = false;
    fonts.Font()->Flush();
    device.draws.clear();
    title.Render(0.016f, 1, 1.0f);
    EXPECT_EQ(device.draws.size(), 2u);
    // Glyphs still waiting are drawn while the capture is installed, before the pointer to it is
    // cleared.
    fonts.Font()->Flush();
    SetApplicationGraphicsDevice(nullptr);
}

TEST(TitleWidget, TheGameModeIconIsTheGuisGameType)
{
    tcScreenWithGui host;
    // Without a screen there is no GUI to ask, and the answer is 0, as it is for game type 0.
    EXPECT_EQ(qcTitleWidget::GetGameModeIcon(nullptr), 0u);
    // Before the main menu has chosen, texture 0.
    host.gui.game_type = 0;
    EXPECT_EQ(qcTitleWidget::GetGameModeIcon(&host.screen), 0u);
    for (s32 type : {23, 24, 25}) {
        host.gui.game_type = type;
        // The game type itself serves as the icon number, with no table between them.
        EXPECT_EQ(qcTitleWidget::GetGameModeIcon(&host.screen), static_cast<u32>(type));
    }
}
