// The race set-up screens drawn headless from the generated content and
// compared with the kept pictures (tests/screens/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites them): the pilot view, the blade
// view with its statistics, the track carousel with its records, the event
// list with its medal marks and panel, and an unlock notice.
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcRaceSetupLink.h"
#include "screens/race/qcSingleplayerSelectScreen.h"
#include "screens/race/qcTrackSelectScreen.h"
#include "tests/screens/ScreenPicturesSupport.h"
#include "widgets/qcBladeStatisticsWidget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using RaceScreenPictures = ScreenPicturesTest;

TEST_F(RaceScreenPictures, PilotViewAndBladeViewWithStatistics)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    screen->OnEnter(gui->video_queue);
    SelectKey(*screen->Tape(), "radazer");
    Compare(Draw(*screen, 10), "pilot_view.png");
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    for (u32 i = 0; i < 400 && screen->transitioning; ++i) {
        screen->Update(kPictureStep, 1, 1.0f);
    }
    EXPECT_FALSE(screen->transitioning);
    Compare(Draw(*screen, 1), "blade_view.png");
}

// The light a text's surroundings give off, 0 (black) to 1 (white), by the
// colour's relative luminance.
double Luminance(u32 argb)
{
    auto channel = [](u32 c) {
        const double v = static_cast<double>(c & 0xFFu) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

// How far white text stands out from what lies behind it in a box: the
// contrast ratio of white with the box's median light (the text's strokes
// cover less than half of a box round its line).
double WhiteTextContrast(const platform::PngImage& picture, u32 x, u32 y, u32 width, u32 height)
{
    std::vector<double> light;
    for (u32 row = y; row < y + height; ++row) {
        for (u32 column = x; column < x + width; ++column) {
            light.push_back(Luminance(picture.argb[row * picture.width + column]));
        }
    }
    std::nth_element(light.begin(), light.begin() + static_cast<std::ptrdiff_t>(light.size() / 2), light.end());
    return 1.05 / (light[light.size() / 2] + 0.05);
}

// A race set-up link whose every record plays player 0.
class tcPlayerZeroLink : public qcRaceSetupLink {
public:
    tcPlayerZeroLink() { qcRaceSetupLink::Set(this); }
    ~tcPlayerZeroLink() override { qcRaceSetupLink::Set(nullptr); }
    tcPlayerZeroLink(const tcPlayerZeroLink&) = delete;
    tcPlayerZeroLink& operator=(const tcPlayerZeroLink&) = delete;
    u8 PlayerOf(const qsLocalPlayer*) const override { return 0; }
    void SetCharacter(u8, u32) override {}
    void SetAutoGears(u8, bool) override {}
    bool HasRaceServer() const override { return true; }
};

// The pilot and then the gears chosen with the throttle held all along (the
// blade's glow at its fullest): the white names and descriptions over the
// preview stay readable, as the pictures show.
TEST_F(RaceScreenPictures, PilotAndGearsTextStandsOutFromTheBladesFullGlow)
{
    if (!OpenWithMedia()) {
        return;
    }
    const tcPlayerZeroLink link;
    qsLocalPlayer pad;
    pad.yoke.throttle.value = 1.0f;
    gui->locked_record = &pad;
    gui->game_type = 23;
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    screen->OnEnter(gui->video_queue);
    SelectKey(*screen->Tape(), "radazer");
    const platform::PngImage pilot = Draw(*screen, 30);
    EXPECT_FLOAT_EQ(screen->engine_glow, 0.95f);
    Compare(pilot, "pilot_view_full_glow.png");
    ASSERT_EQ(screen->OnAccept(0, &pad), 2);
    const platform::PngImage gears = Draw(*screen, 60);
    Compare(gears, "gears_view_full_glow.png");
    // The tape's title and description lines, and the statistics' names.
    const struct {
        const char* what;
        const platform::PngImage& picture;
        u32 x, y, width, height;
    } texts[] = {
        {"pilot's name", pilot, 30, 312, 200, 20},   {"pilot's description", pilot, 30, 340, 320, 16},
        {"gears' name", gears, 30, 312, 200, 20},    {"gears' description", gears, 30, 340, 320, 16},
        {"statistics' names", gears, 30, 92, 80, 130},
    };
    for (const auto& t : texts) {
        EXPECT_GE(WhiteTextContrast(t.picture, t.x, t.y, t.width, t.height), 4.5) << t.what;
    }
    gui->locked_record = nullptr;
}

TEST_F(RaceScreenPictures, TrackCarouselWithRecords)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    screen->OnEnter(gui->video_queue);
    SelectKey(*screen->Tape(), "dud-azu");
    screen->OnDirection(qcGUI::kLeft, 0, nullptr);
    screen->OnDirection(qcGUI::kRight, 0, nullptr);
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    Compare(Draw(*screen, 30), "track_carousel.png");
}

TEST_F(RaceScreenPictures, EventListWithMedalMarks)
{
    if (!OpenWithMedia()) {
        return;
    }
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    ASSERT_GE(table.event_count, 4u);
    record.current_player = 3;
    for (u32 e = 0; e < 3; ++e) {
        record.event_attempted[e] = true;
        for (u32 r = 0; r < table.events[e].race_count; ++r) {
            record.cup_medals[e][r] = 3 - e;
        }
    }
    record.current_cup = 1;
    auto* screen = Install<qcEventSelectScreen>(qcGUI::kScreenEventSelect);
    screen->OnEnter(gui->video_queue);
    Compare(Draw(*screen, 30), "event_list.png");
}

TEST_F(RaceScreenPictures, TrackUnlockNotice)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcEventSelectScreen>(qcGUI::kScreenEventSelect);
    screen->OnEnter(gui->video_queue);
    qsUnlockList list;
    list.tracks.Add(6);
    screen->QueueUnlockNotices(list);
    Compare(Draw(*screen, 30), "unlock_notice.png");
    EXPECT_EQ(screen->dialog_state, 4);
}

}  // namespace
