// The logo and title screens: each region's films, the skip gate, the one
// hand-over to the title screen, the background films, the blinking prompt,
// the attract cycle and the menu controller.
#include "tests/screens/FrontEndTestSupport.h"

#include "core/files/FcFileVolumeList.h"
#include "screens/frontend/qcLogoScreen.h"
#include "screens/frontend/qcStartScreen.h"

namespace {

// A volume that lists the recordings it is given under "attract/".
class tsAttractVolume : public FiFileVolume {
public:
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return FiFileVolume::GetStaticClass(); }
    void Initialise(int) override {}
    void SetBasePath(const FcString&) override {}
    const FcString& GetBasePath() const override { return FcString::GetEmpty(); }
    void SetWritable(bool) override {}
    bool IsWritable() const override { return false; }
    FiInputFile* OpenRead(const FcString&) override { return nullptr; }
    FiOutputFile* OpenWrite(const FcString&) override { return nullptr; }
    bool IsFile(const FcString&) override { return false; }
    bool IsDirectory(const FcString&) override { return false; }
    bool GetFileSize(const FcString&, u32&) override { return false; }
    bool GetFileTime(const FcString&, FsFileTime&) override { return false; }
    bool GetNativePath(const FcString&, FcString&) override { return false; }
    void ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names) override
    {
        if (folder == FcString("attract/") && extension == FcString("fab")) {
            for (const std::string& name : recordings) {
                names.Add(FcString(("attract/" + name).c_str()));
            }
        }
    }
    void ListDirectories(const FcString&, FcArray<FcString>&) override {}
    std::vector<std::string> recordings;
};

using BootScreens = FrontEndTest;

qcLogoScreen* Logo(qcGUI* gui)
{
    return dynamic_cast<qcLogoScreen*>(gui->GetScreen(qcGUI::kScreenLogo));
}

} // namespace

TEST_F(BootScreens, EachRegionPlaysItsFilmsThenTheTitleScreen)
{
    struct sCase {
        u32 region;
        std::vector<std::string> films;
    } cases[] = {
        {1, {"videos/us_legal", "videos/brio", "videos/tinfrog", "videos/us_intro", "videos/esrb"}},
        {2, {"videos/eu_legal", "videos/brio", "videos/halcyon", "videos/eu_intro"}},
        {4, {"videos/eu_legal", "videos/brio", "videos/halcyon", "videos/eu_intro"}},
    };
    for (const sCase& c : cases) {
        SetRegion(c.region);
        films.opened.clear();
        films.frames = 3;
        gui->history.count = 0;
        gui->history.Add(qcGUI::kScreenLogo);
        gui->current_screen = nullptr;
        u32 lastPlaying = 0;
        u32 pushed = 0;
        for (u32 n = 0; n < 100 && pushed == 0; ++n) {
            Step();
            if (gui->video_queue->playing != 0) {
                lastPlaying = frame;
            }
            if (gui->GetTopScreen() == qcGUI::kScreenStart) {
                pushed = frame;
            }
        }
        EXPECT_EQ(films.opened, c.films) << c.region;
        // The start screen is pushed in the first frame in which nothing
        // plays, once, and the logo stays below it.
        EXPECT_EQ(pushed, lastPlaying + 1) << c.region;
        EXPECT_EQ(History(), (std::vector<u32>{qcGUI::kScreenLogo, qcGUI::kScreenStart})) << c.region;
        auto* start = dynamic_cast<qcStartScreen*>(gui->GetScreen(qcGUI::kScreenStart));
        const u32 entered = start->background_index;
        Steps(30);
        EXPECT_EQ(start->background_index, entered) << "entered again";
        EXPECT_EQ(History(), (std::vector<u32>{qcGUI::kScreenLogo, qcGUI::kScreenStart}));
    }
}

TEST_F(BootScreens, EveryFilmMissingHandsOverInTheNextFrame)
{
    films.all_missing = true;
    Step();  // enters the logo screen, which queues the films
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenLogo));
    Step();
    EXPECT_EQ(films.opened.size(), 5u);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenStart));
}

TEST_F(BootScreens, TheSkipGate)
{
    films.frames = 100000;
    Step();
    Step();  // the legal notice plays
    qcLogoScreen* logo = Logo(gui);
    ASSERT_NE(logo, nullptr);
    ASSERT_EQ(films.opened.back(), "videos/us_legal");
    struct sRow {
        const char* what;
        float elapsed;
        int answer;
        const char* playing_after;
        float elapsed_after;
    };
    const sRow rows[] = {
        {"legal notice, 0.5 s", 0.5f, 2, "videos/us_legal", 0.5f},
        {"legal notice, 0.8 s", 0.8f, 2, "videos/us_legal", 0.8f},
    };
    for (const sRow& r : rows) {
        logo->elapsed_time = r.elapsed;
        EXPECT_EQ(logo->OnAccept(0, nullptr), r.answer) << r.what;
        EXPECT_EQ(std::string(gui->video_queue->playing_name.GetChars()), r.playing_after) << r.what;
        EXPECT_FLOAT_EQ(logo->elapsed_time, r.elapsed_after) << r.what;
        EXPECT_TRUE(films.ended.empty()) << r.what;
    }
    // The legal notice ends by itself; brio follows.
    films.frames = 100000;
    gui->video_queue->movie->Destroy();
    gui->video_queue->movie = nullptr;
    gui->video_queue->playing = 0;
    Step();
    ASSERT_EQ(std::string(gui->video_queue->playing_name.GetChars()), "videos/brio");
    logo->elapsed_time = 0.5f;
    EXPECT_EQ(logo->OnAccept(0, nullptr), 2);
    EXPECT_EQ(std::string(gui->video_queue->playing_name.GetChars()), "videos/brio");
    logo->elapsed_time = 0.8f;
    EXPECT_EQ(logo->OnAccept(0, nullptr), 0);  // brio ends, the select sound
    EXPECT_EQ(films.ended.back(), "videos/brio");
    EXPECT_FLOAT_EQ(logo->elapsed_time, 0.0f);
    // The gap between two films: nothing plays, requests wait.
    ASSERT_EQ(gui->video_queue->playing, 0);
    ASSERT_GT(gui->video_queue->count, 0u);
    logo->elapsed_time = 0.75f;
    EXPECT_EQ(logo->OnAccept(0, nullptr), 0);
    EXPECT_FLOAT_EQ(logo->elapsed_time, 0.0f);
    // A second press 0.3 s after a skip is refused.
    Step();
    logo->elapsed_time = 0.3f;
    EXPECT_EQ(logo->OnAccept(0, nullptr), 2);
    EXPECT_EQ(std::string(gui->video_queue->playing_name.GetChars()), "videos/tinfrog");
    // B and directions do nothing.
    EXPECT_FALSE(logo->OnBack(0, nullptr));
    EXPECT_FALSE(logo->OnDirection(qcGUI::kLeft, 0, nullptr));
}

TEST_F(BootScreens, BackgroundFilmsCycleOnEachEntry)
{
    for (u32 region : {1u, 4u}) {
        SetRegion(region);
        qcStartScreen* start = qcStartScreen::Create();
        start->p_gui = gui;
        qcGUIVideoQueue queue(nullptr);
        std::vector<std::string> queued;
        for (u32 i = 0; i < 5; ++i) {
            start->OnEnter(&queue);
            queued.push_back(queue.requests[(queue.write + queue.capacity - 1) % queue.capacity].name.GetChars());
            queue.count = 0;
        }
        const std::string gallery = region == 4 ? "videos/eu_gallery" : "videos/us_gallery";
        EXPECT_EQ(queued, (std::vector<std::string>{"videos/loop", "videos/options", gallery, "videos/multiplay",
                                                    "videos/loop"}));
        start->Destroy();
    }
}

TEST_F(BootScreens, ThePromptBlinksOnlyWhileAFilmPlays)
{
    qcStartScreen* start = dynamic_cast<qcStartScreen*>(gui->GetScreen(qcGUI::kScreenStart));
    ASSERT_NE(start, nullptr);
    // Nothing plays: nothing is drawn and the blink stands still.
    for (u32 i = 0; i < 100; ++i) {
        start->Render(1.0f / 60.0f, 1, 1.0f);
    }
    EXPECT_FLOAT_EQ(start->blink_time, 0.0f);
    EXPECT_TRUE(start->prompt_visible);
    gui->video_queue->playing = 1;
    std::vector<u32> runs;
    bool shown = start->prompt_visible;
    u32 run = 0;
    for (u32 i = 0; i < 60 * 4; ++i) {
        start->Render(1.0f / 60.0f, 1, 1.0f);
        if (start->prompt_visible != shown) {
            runs.push_back(run);
            shown = start->prompt_visible;
            run = 0;
        }
        ++run;
    }
    gui->video_queue->playing = 0;
    ASSERT_GE(runs.size(), 6u);
    // Shown half a second, hidden half a second (30 frames at 60 a second).
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i], 30u) << i;
    }
}

TEST_F(BootScreens, AttractRecordingsCycleAndRestartWhenFewer)
{
    tsAttractVolume* volume = new (std::nothrow) tsAttractVolume;
    volume->recordings = {"a.fab", "b.fab", "c.fab"};
    ASSERT_NE(FcFileVolumeList::Instance().PushFront(volume), nullptr);
    qcStartScreen* start = dynamic_cast<qcStartScreen*>(gui->GetScreen(qcGUI::kScreenStart));
    auto played = [&] {
        FcArray<FcString> listed;
        qcStartScreen::ListAttractRecordings(listed);
        const u32 index = start->attract_index >= listed.count ? 0 : start->attract_index;
        start->StartAttractMode();  // no application: the cycle moves on all the same
        return std::string(listed[index].GetChars());
    };
    std::vector<std::string> runs;
    for (u32 i = 0; i < 4; ++i) {
        runs.push_back(played());
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"attract/a.fab", "attract/b.fab", "attract/c.fab", "attract/a.fab"}));
    // Two removed between runs: the index (2) is past the list, so the
    // cycle starts again at the first.
    start->attract_index = 2;
    volume->recordings = {"b.fab"};
    EXPECT_EQ(played(), "attract/b.fab");
    EXPECT_EQ(start->attract_index, 0u);
    FcFileVolumeList::Instance().PopFront();
    delete volume;
    // Nothing on any volume: no attract mode; idle time starts again.
    EXPECT_FALSE(start->StartAttractMode());
    start->idle_time = 59.99f;
    start->Update(0.02f, 1, 1.0f);
    EXPECT_FLOAT_EQ(start->idle_time, 0.0f);
}

TEST_F(BootScreens, TheFirstControllerRunsTheMenus)
{
    // A pad on port 2 presses A on the title screen; later a pad on port 0
    // presses A on the profile screen.
    films.all_missing = true;
    UsePads("0 insert 2\n"
            "0 insert 0\n"
            "90 state 2 a=255\n"
            "91 state 2 a=0\n"
            "200 state 0 a=255\n"
            "201 state 0 a=0\n");
    Steps(90);
    ASSERT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenStart));
    ASSERT_EQ(gui->transition, qcGUI::kShown);
    Step();
    EXPECT_EQ(gui->locked_port, 2);
    EXPECT_EQ(qcProgress::GetProgressDatabase().player_index, 2u);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenProfile));
    EXPECT_TRUE(gui->space_warning_switch);
    Steps(150);
    EXPECT_EQ(qcProgress::GetProgressDatabase().player_index, 2u);
    EXPECT_EQ(gui->locked_port, 2);
    // B on the title screen: the error sound, nothing else.
    auto* start = dynamic_cast<qcStartScreen*>(gui->GetScreen(qcGUI::kScreenStart));
    EXPECT_TRUE(start->OnBack(0, nullptr));
}

TEST_F(BootScreens, TheTitleScreenStartsTheSilentSignInWhenAllowed)
{
    tsOnlineManager online;
    SetClientOnlineManager(&online);
    auto* start = dynamic_cast<qcStartScreen*>(gui->GetScreen(qcGUI::kScreenStart));
    start->OnAccept(0, nullptr);
    EXPECT_EQ(online.silent_sign_ins, 0u);
    online.silent.sign_in_allowed = 1;
    start->OnAccept(0, nullptr);
    EXPECT_EQ(online.silent_sign_ins, 1u);
}
