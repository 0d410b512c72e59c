// The race HUD's bookkeeping: the countdown, laps and their messages and
// cues, message priorities, wrong way, danger, notices, rivals and medals.
#include "HudTestSupport.h"

#include "server/race/qiProgressDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a race HUD object through made-up frames and checks the state it leaves behind, without
// drawing anything. The fixtures pair the HUD with racers whose lap, blade and track data the
// tests write directly; a test then runs a whole frame through Update, or calls UpdateView on one
// view to isolate a single rule. Cues are read back as strings from the test sound device's log,
// and texts from the view's message or the HUD's text_log, which fills while log_text is set.
// Messages, timers and logs carry over from frame to frame, so many tests clear them between steps
// to see only what the next step adds.
std::string Str(const FcString& s)
{
    return s.GetChars();
}

// One racer in view 0 of a one-view race.
struct tOneViewRace {
    tHudTexts texts;
    qcRaceHud hud;
    tHudRacer racer{2, "viewer"};
    qcClientPlayer* players[8] = {};
    qcClientPlayer* views[4] = {};

    explicit tOneViewRace(u32 laps = 3)
    {
        hud.BeginRace(laps, nullptr, 0, 0);
        players[0] = racer.player;
        views[0] = racer.player;
    }
    // Runs one frame with a single view and a single player. A result of -1 posts no result
    // message, so only the result test passes another value.
    void Frame(float dt = 0.1f, float countdown = 0.0f, s32 result = -1)
    {
        hud.Update(players, dt, views, 1, 1, countdown, result, FcString("winner"));
    }
    qcRaceHud::sView& View() { return hud.views[0]; }
    qsBladeState& Blade() { return racer.Blade(); }
};

// Saved records and an event's medal times.
class tHudProgress final : public qiProgressDatabase {
public:
    // Remembers the database installed before it and puts that one back on destruction, so a test
    // sees the fake only while this object lives. Nested instances must end in reverse order,
    // which scoped locals do by themselves.
    tHudProgress() : m_before(GetProgressDatabase()) { SetProgressDatabase(this); }
    ~tHudProgress() override { SetProgressDatabase(m_before); }
    bool IsChampionshipEventInProgress() const override { return true; }
    u32 GetCurrentEventIndex() const override { return 0; }
    void ClearLapTimes() override {}
    void AddLapTime(float) override {}
    u32 LowestMedalInCategory(u32) const override { return 0; }
    u32 MedalForHotLapTime(u32, float) const override { return 0; }
    // Gives 60, 65 and 70 for gold, silver and bronze, whatever the track, and 0 for any other
    // medal number.
    float HotLapTargetTime(u32, u32 medal) const override
    {
        return medal == kMedalGold ? 60.0f : medal == kMedalSilver ? 65.0f : medal == kMedalBronze ? 70.0f : 0.0f;
    }
    // Only track 4 has a record. The 0 for the rest means no record, and the target lap then falls
    // back to 240.
    float GetTrackRecordLap(u32 track) const override { return track == 4 ? 55.5f : 0.0f; }

private:
    qiProgressDatabase* m_before;
};

}  // namespace

TEST(RaceHud, CountdownStepsAnnounceTextAndCueOnce)
{
    tHudSound sound;
    tOneViewRace race;
    race.hud.log_text = true;
    // The fixture's constructor has already begun a race with logging off, so the race is begun
    // again now that log_text is set.
    race.hud.BeginRace(3, nullptr, 0, 0);
    // Values: a repeat of a step and a skipped step say nothing new.
    struct sStep {
        float countdown;
        const char* message;  // the view's message afterwards ("" none new)
    };
    // The steps lie 0.2 apart from 0.4 on: 0.39 is still silent, 0.4 speaks, and 0.5 belongs to
    // the same step and leaves the message as it was. The frames last only 0.01 s, so the message
    // of one step is still there to be read on the next.
    const sStep steps[] = {{0.1f, ""},  {0.39f, ""},      {0.4f, "hud_3"}, {0.5f, "hud_3"},
                           {0.6f, "hud_2"}, {0.8f, "hud_1"}, {1.0f, "hud_go"}, {1.1f, "hud_go"}};
    for (const sStep& s : steps) {
        race.Frame(0.01f, s.countdown);
        EXPECT_EQ(Str(race.View().message), s.message) << s.countdown;
    }
    const std::vector<std::string> cues = {"play audio/effects/countdown_3", "play audio/effects/countdown_2",
                                           "play audio/effects/countdown_1", "play audio/effects/go"};
    // Comparing the whole log, not just its last entry, also shows that the repeated values 0.5
    // and 1.1 played nothing.
    EXPECT_EQ(sound.device.log, cues);
    std::vector<std::string> texts;
    for (const FcString& t : race.hud.text_log) {
        texts.push_back(Str(t));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"hud_3", "hud_2", "hud_1", "hud_go"}));
    // 1.0 is the fifth multiple of 0.2, and 1.1 has not reached a sixth.
    EXPECT_EQ(race.hud.countdown_step, 5);
}

TEST(RaceHud, RollingStartCountsDownWithItsOwnWords)
{
    tOneViewRace race;
    // Set after the constructor's BeginRace and without a second one, so the words must be chosen
    // when a step is announced and not when the race begins.
    race.hud.rolling_start = true;
    const struct {
        float countdown;
        const char* text;
    } steps[] = {{0.4f, "hud_wait"}, {0.6f, "hud_for"}, {0.8f, "hud_it"}, {1.0f, "hud_go_go_go"}};
    for (const auto& s : steps) {
        race.Frame(0.01f, s.countdown);
        EXPECT_EQ(Str(race.View().message), s.text);
    }
}

TEST(RaceHud, TargetLapComesFromTheRecordOr240)
{
    {
        qcRaceHud hud;
        hud.BeginRace(3, nullptr, 0, 4);
        EXPECT_EQ(hud.target_lap_time, 240.0f);
    }
    // From here the fake database is installed, so the same BeginRace for track 4 now finds 55.5,
    // while track 5 has no record and gets 240 again.
    tHudProgress progress;
    qcRaceHud hud;
    hud.BeginRace(3, nullptr, 0, 4);
    EXPECT_EQ(hud.target_lap_time, 55.5f);
    hud.BeginRace(3, nullptr, 0, 5);
    EXPECT_EQ(hud.target_lap_time, 240.0f);
}

TEST(RaceHud, MessagePriorityAndTimerRules)
{
    const float c[3] = {1, 1, 1};
    qcRaceHud::sView view;
    view.Reset();
    struct sCase {
        const char* current;
        u32 currentPriority;
        float timer;
        const char* posted;
        u32 priority;
        const char* message;
        float timerAfter;
    };
    // Each row gives the message showing with its priority and remaining time, the post, and the
    // expected result. The boost rows for 0.6 and 0.7 both end at 0.8, which shows that the timer
    // is set to a fixed value and not lengthened by 0.2.
    const sCase cases[] = {
        // The same power move again: 0.6 -> 0.8, 0.3 -> 1.0.
        {"hud_boost", 3, 0.6f, "hud_boost", 3, "hud_boost", 0.8f},
        {"hud_boost", 3, 0.3f, "hud_boost", 3, "hud_boost", 1.0f},
        {"hud_boost", 3, 0.7f, "hud_boost", 3, "hud_boost", 0.8f},
        // The same text of another priority changes nothing.
        {"hud_finish", 4, 0.6f, "hud_finish", 4, "hud_finish", 0.6f},
        // Lower priority than one showing is dropped; once it ended it shows.
        {"racer hud_eliminated", 9, 0.5f, "hud_3", 6, "racer hud_eliminated", 0.5f},
        {"racer hud_eliminated", 9, 0.0f, "hud_3", 6, "hud_3", 1.0f},
        // Equal or higher priority replaces.
        {"hud_wrong_way", 1, 0.5f, "hud_danger", 2, "hud_danger", 1.0f},
        {"hud_lap 2", 4, 0.5f, "hud_final_lap", 4, "hud_final_lap", 1.0f},
    };
    for (const sCase& k : cases) {
        // All three fields are overwritten for each row, so no row depends on what the one before
        // it left.
        view.message = k.current;
        view.message_priority = k.currentPriority;
        view.message_timer = k.timer;
        qcRaceHud::SetViewMessage(view, FcString(k.posted), k.priority, c);
        EXPECT_EQ(Str(view.message), k.message) << k.current << " <- " << k.posted;
        EXPECT_FLOAT_EQ(view.message_timer, k.timerAfter) << k.current << " <- " << k.posted;
    }
}

TEST(RaceHud, LapsRaiseTheirMessagesCuesAndTimes)
{
    tHudSound sound;
    tOneViewRace race(3);
    race.hud.log_text = true;
    race.hud.BeginRace(3, nullptr, 0, 0);
    sound.device.log.clear();
    qcClientPlayer& p = *race.racer.player;
    struct sLap {
        s32 lap;          // the player's lap count
        float last;       // its last lap time
        const char* msg;  // the message posted ("" none)
        const char* cue;  // "" none
        s32 shown;
        float split;      // lap-split timer right after
    };
    // Lap 0 -> 1: nothing. Then lap 2, the last lap, the finish (no cue,
    // lap time frozen at that lap's).
    const sLap laps[] = {
        {0, 0.0f, "", "", 1, 0.0f},
        {1, 250.0f, "hud_lap 2", "play audio/effects/lap", 2, 4.0f},
        {2, 251.0f, "hud_final_lap", "play audio/effects/final_lap", 3, 4.0f},
        {3, 249.0f, "hud_finish", "", 3, 4.0f},
    };
    for (const sLap& l : laps) {
        // An emptied message with its timer and priority at zero cannot hold back the next one,
        // and a lap that posts nothing then reads as an empty string.
        race.View().message = FcString::GetEmpty();
        race.View().message_timer = 0.0f;
        race.View().message_priority = 0;
        sound.device.log.clear();
        p.lap_data.lap_count = l.lap;
        p.lap_data.last_lap_time = l.last;
        // A time step of 0 raises the lap's events without ageing the timers, so the split timer
        // can be compared with its full 4 s.
        race.hud.UpdateView(race.View(), 0.0f, p, 0, 0);
        EXPECT_EQ(Str(race.View().message), l.msg) << l.lap;
        EXPECT_EQ(sound.device.log.empty() ? std::string() : sound.device.log.back(), l.cue) << l.lap;
        EXPECT_EQ(race.View().lap_shown, l.shown) << l.lap;
        EXPECT_FLOAT_EQ(race.View().lap_split_timer, l.split) << l.lap;
    }
    // Finished: the current lap time stays at the last lap's, and later
    // frames count no further lap.
    for (u32 frame = 0; frame < 5; ++frame) {
        race.hud.UpdateView(race.View(), 1.0f, p, 0, 0);
    }
    // Five frames of 1 s take the timer from 4 to -1: it runs on below zero and is not clamped
    // there.
    EXPECT_FLOAT_EQ(race.View().lap_split_timer, -1.0f);
    EXPECT_FLOAT_EQ(race.View().current_lap_time, 249.0f);
    // Three times for counts 1 to 3; count 0, reached by first crossing the line, stores none. The
    // assertion stops the test before the indexing below could read past the end.
    ASSERT_EQ(race.View().lap_times.count, 3u);
    EXPECT_EQ(race.View().lap_times[0], 250.0f);
    EXPECT_EQ(race.View().lap_times[2], 249.0f);
    EXPECT_EQ(race.View().best_lap_time, 249.0f);
    std::vector<std::string> texts;
    for (const FcString& t : race.hud.text_log) {
        texts.push_back(Str(t));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"hud_lap 2", "hud_final_lap", "hud_finish"}));
}

TEST(RaceHud, AFastLapIsARecordExceptTheFinishingOne)
{
    tOneViewRace race(3);
    qcClientPlayer& p = *race.racer.player;
    // Written directly in place of the 240 from BeginRace. The finishing lap of 57 beats it too,
    // yet must post the finish text.
    race.hud.target_lap_time = 60.0f;
    const struct {
        s32 lap;
        float last;
        const char* msg;
    } laps[] = {{0, 0.0f, ""}, {1, 59.0f, "hud_record_lap"}, {2, 58.0f, "hud_record_lap"}, {3, 57.0f, "hud_finish"}};
    for (const auto& l : laps) {
        race.View().message_timer = 0.0f;
        race.View().message = FcString::GetEmpty();
        p.lap_data.lap_count = l.lap;
        p.lap_data.last_lap_time = l.last;
        race.hud.UpdateView(race.View(), 0.0f, p, 0, 0);
        EXPECT_EQ(Str(race.View().message), l.msg) << l.lap;
        // Count 2 also starts the last lap, so this step shows the record text and its colour
        // winning over the final lap text.
        if (l.lap == 2) {
            EXPECT_FLOAT_EQ(race.View().message_colour[0], qcRaceHud::kRecord[0]);
            EXPECT_FLOAT_EQ(race.View().message_colour[1], qcRaceHud::kRecord[1]);
        }
        // Update lowers the target to the best lap as it goes.
        race.hud.target_lap_time = std::min(race.hud.target_lap_time, race.View().best_lap_time > 0.0f
                                                                            ? race.View().best_lap_time
                                                                            : race.hud.target_lap_time);
    }
}

TEST(RaceHud, WrongWayNeedsSpeedAboveTheLimitForTwoSeconds)
{
    tRingTrack ring(16, 1000.0f, 60.0f);
    tOneViewRace race(3);
    ring.Place(race.racer, 3, 0.5f, true);
    // 200/9 is about 22.2 and is the limit itself, which does not yet count as too fast; 23 does.
    // The last row is faster still but faces the right way.
    const struct {
        float speed;
        bool backwards;
        const char* message;
    } cases[] = {{200.0f / 9.0f, true, ""}, {23.0f, true, "hud_wrong_way"}, {30.0f, false, ""}};
    for (const auto& c : cases) {
        // Clears the message and the wrong-way time gathered by the previous case, which would
        // otherwise shorten the wait in this one.
        race.View().Reset();
        ring.Place(race.racer, 3, 0.5f, c.backwards);
        race.Blade().velocity = FcVector{c.speed, 0.0f, 0.0f};
        // 25 frames of 0.1 s make 2.5 s. Silence is required only for the first 19, up to 1.9 s,
        // and the text is looked for at the end, so rounding in the summed time near 2.0 cannot
        // decide the test.
        for (u32 frame = 0; frame < 25; ++frame) {
            race.hud.UpdateView(race.View(), 0.1f, *race.racer.player, 0, 0);
            if (frame < 19) {
                EXPECT_EQ(Str(race.View().message), "") << c.speed << " frame " << frame;
            }
        }
        EXPECT_EQ(Str(race.View().message), c.message) << c.speed;
    }
}

TEST(RaceHud, MedalOfATargetTime)
{
    // Thresholds gold 60, silver 65, bronze 70; faster than gold has no
    // medal, exactly gold is gold.
    const struct {
        float target;
        u32 medal;
    } cases[] = {{59.0f, 0}, {60.0f, 3}, {61.0f, 2}, {65.0f, 2}, {66.0f, 1}, {70.0f, 1}, {71.0f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(qcRaceHud::MedalOf(c.target, 60.0f, 65.0f, 70.0f), c.medal) << c.target;
    }
    // The same rule through a whole frame: the player's target time of 60 is matched against the
    // database's medal times and comes out as gold, 3.
    tHudProgress progress;
    tOneViewRace race;
    race.racer.player->lap_data.target_time = 60.0f;
    race.Frame();
    EXPECT_EQ(race.View().medal, 3u);
}

TEST(RaceHud, DangerWarnsOnEachSlowBlinkEdgeAndPostsOnce)
{
    tHudSound sound;
    tOneViewRace race;
    race.hud.BeginRace(3, nullptr, 0, 0);
    race.Blade().damage = 1.0f;
    sound.device.log.clear();
    // The last argument is the slow blink. It goes 1, 0, 1 over these calls, which gives two
    // rising edges and so two warning sounds.
    race.hud.UpdateView(race.View(), 0.1f, *race.racer.player, 0, 1);
    EXPECT_EQ(Str(race.View().message), "hud_danger");
    // The text is wiped by hand so that a second post on the next edge would be noticed; the check
    // below finds none.
    race.View().message = FcString::GetEmpty();
    race.View().message_timer = 0.0f;
    race.hud.UpdateView(race.View(), 0.1f, *race.racer.player, 0, 0);
    race.hud.UpdateView(race.View(), 0.1f, *race.racer.player, 0, 1);
    EXPECT_EQ(Str(race.View().message), "");
    EXPECT_EQ(sound.device.log, (std::vector<std::string>{"play audio/effects/damage_warning",
                                                          "play audio/effects/damage_warning"}));
    // A blade already exploding warns no more.
    race.Blade().flags.Set(qsBladeState::kFlagExploding);
    sound.device.log.clear();
    race.hud.UpdateView(race.View(), 0.1f, *race.racer.player, 0, 1);
    EXPECT_TRUE(sound.device.log.empty());
    EXPECT_EQ(race.View().danger_shown, 0);
}

TEST(RaceHud, NoticesShowThreeSecondsEachOldestFirst)
{
    tOneViewRace race;
    tHudRacer a(0, "ann");
    tHudRacer b(1, "");
    race.hud.AddPlayerJoinedMessage(a.player);
    // The second argument picks the text: 0 for leaving the race, 1 for leaving the session. An
    // empty name still gets the separator.
    race.hud.AddPlayerLeftMessage(b.player, 0);
    race.hud.AddPlayerLeftMessage(a.player, 1);
    ASSERT_EQ(race.hud.notices.count, 3u);
    EXPECT_EQ(Str(race.hud.notices.head->value), "ann : hud_player_joined_session");
    EXPECT_EQ(Str(race.hud.notices.head->Next()->value), " : hud_player_left_race");
    std::vector<std::string> shown;
    // A frame of 0.25 s is exact in binary, so 3 s is exactly 12 frames: after frame 10 (2.75 s)
    // the first notice is still there, after frame 11 (3.0 s) it is gone. The 100 frames cover 25
    // s, well past the 9 s that three notices need.
    for (u32 frame = 0; frame < 100; ++frame) {
        const std::string head = race.hud.notices.head != nullptr ? Str(race.hud.notices.head->value) : "";
        if (shown.empty() || shown.back() != head) {
            shown.push_back(head);
        }
        race.Frame(0.25f);
        if (frame == 10) {
            EXPECT_EQ(race.hud.notices.count, 3u);
        }
        if (frame == 11) {
            EXPECT_EQ(race.hud.notices.count, 2u);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ann : hud_player_joined_session", " : hud_player_left_race",
                                               "ann : hud_player_left_session", ""}));
}

TEST(RaceHud, EliminationMessageBeatsTheCountdownUntilItEnds)
{
    tOneViewRace race;
    // This frame ties the view to the racer's proxy. Without it the next frame would see a new
    // proxy, reset the view and lose the elimination message.
    race.Frame(0.01f);
    race.hud.AddEliminatedMessage(race.racer.player);
    EXPECT_EQ(Str(race.View().message), "viewer hud_eliminated");
    race.Frame(0.1f, 0.4f);
    EXPECT_EQ(Str(race.View().message), "viewer hud_eliminated");
    // Ten more frames of 0.1 s let the elimination message run out. The countdown stays at 0.5, in
    // the step already passed at 0.4, so the next new text comes at 0.6.
    for (u32 i = 0; i < 10; ++i) {
        race.Frame(0.1f, 0.5f);
    }
    race.Frame(0.1f, 0.6f);
    EXPECT_EQ(Str(race.View().message), "hud_2");
}

TEST(RaceHud, ResultMessageFormsByWinnerStyle)
{
    tOneViewRace race;
    race.hud.winner_style = 1;
    race.Frame(0.1f, 0.0f, 3);
    EXPECT_EQ(Str(race.View().message), "1number_suffix_1st: winner");
    race.View().Reset();
    // Naming the proxy again after the reset keeps the next frame from taking it for a change of
    // proxy.
    race.View().proxy = race.racer.proxy;
    // Style 0 uses a fixed text for the result and leaves out the winner's name, which style 1
    // puts after the place.
    race.hud.winner_style = 0;
    race.Frame(0.1f, 0.0f, 0);
    EXPECT_EQ(Str(race.View().message), "winner_zizor");
}

namespace {

// Five racers on a ring track: a viewer in the given place.
struct tRivalRace {
    tHudTexts texts;
    tRingTrack ring{20, 1200.0f, 60.0f};
    qcRaceHud hud;
    tHudRacer r[4] = {tHudRacer(0, "a"), tHudRacer(1, "b"), tHudRacer(2, "c"), tHudRacer(3, "d")};
    qcClientPlayer* players[8] = {};
    qcClientPlayer* views[4] = {};

    tRivalRace()
    {
        hud.BeginRace(3, nullptr, 1, 0);
        for (u32 i = 0; i < 4; ++i) {
            players[i] = r[i].player;
            // Places run 1 to 4 in array order, with everyone on the same lap. Tests move the
            // blades along the track but leave these places alone, so position and distance can be
            // made to disagree.
            r[i].player->lap_data.overall_position = static_cast<u8>(i + 1);
            r[i].player->lap_data.lap_count = 1;
        }
    }
    // The long default step of 1 s lets a rival panel finish fading out its old target and take
    // the new one within a single frame.
    void Frame(u32 viewer, u32 viewCount = 1, float dt = 1.0f)
    {
        views[0] = r[viewer].player;
        hud.Update(players, dt, views, viewCount, 4, 0.0f, -1, FcString());
    }
};

}  // namespace

TEST(RaceHud, RivalsAheadAndBehindWithGaps)
{
    tRivalRace race;
    const float L = race.ring.Track()->ai_track_length;
    // Distances along the lap: a far ahead, b, c (viewer), d behind.
    race.ring.Place(race.r[0], 15, 0.0f);
    race.ring.Place(race.r[1], 10, 0.0f);
    race.ring.Place(race.r[2], 8, 0.0f);
    race.ring.Place(race.r[3], 5, 0.0f);
    for (tHudRacer& r : race.r) {
        r.Blade().velocity = FcVector{0.0f, 0.0f, 10.0f};
    }
    race.Frame(2);
    const qcRaceHud::sRival& ahead = race.hud.rivals[0];
    const qcRaceHud::sRival& behind = race.hud.rivals[1];
    EXPECT_EQ(ahead.target_character, 1);
    EXPECT_EQ(ahead.position, 2u);
    EXPECT_EQ(Str(ahead.name), "b");
    EXPECT_EQ(ahead.lap_gap, 0);
    // Track distances become display units at 120 to one, and the gap in time is those units
    // divided by 400/9, about 44.4. A lead of 2 track units, for example, is 240 display units or
    // 5.4 s.
    const float gapAhead = (race.ring.sections[10]->start_z - race.ring.sections[8]->start_z) * 120.0f;
    EXPECT_NEAR(ahead.time_gap, gapAhead / (400.0f / 9.0f), 1e-3f);
    EXPECT_EQ(behind.target_character, 3);
    EXPECT_EQ(behind.position, 4u);
    // Faded in over a frame: shown once alpha reached 0.
    EXPECT_EQ(ahead.shown_character, 1);
    race.Frame(2, 1, 0.1f);
    // The long frame before ended with alpha at 0 and the new rival taken over; it now rises by 4
    // a second, so 0.1 s gives 0.4.
    EXPECT_NEAR(race.hud.rivals[0].alpha, 0.4f, 1e-5f);
    (void)L;

    // First place has nobody ahead; last running nobody behind.
    race.Frame(0);
    EXPECT_EQ(race.hud.rivals[0].target_character, -1);
    race.Frame(3);
    EXPECT_EQ(race.hud.rivals[1].target_character, -1);
}

TEST(RaceHud, ARacerBarelyAheadOfItsPredecessorIsHeldOneUnitBehind)
{
    tRivalRace race;
    // c (3rd) is 3 display units ahead of b (2nd): held at b - 1; d (4th)
    // far ahead of c is a lap down.
    race.ring.Place(race.r[0], 15, 0.0f);
    race.ring.Place(race.r[1], 10, 0.0f);
    race.ring.Place(race.r[2], 10, 0.0f);
    race.r[2].proxy->cursor.lap_distance += 3.0f / 120.0f;
    race.ring.Place(race.r[3], 12, 0.0f);
    race.Frame(1);
    // The viewer b: c behind it by exactly 1 unit.
    EXPECT_EQ(race.hud.rivals[1].target_character, 2);
    EXPECT_NEAR(race.hud.rivals[1].time_gap, 1.0f / (400.0f / 9.0f), 1e-4f);
    EXPECT_EQ(race.hud.rivals[1].lap_gap, 0);
    race.Frame(2);
    // The viewer c: d behind it, a lap down.
    EXPECT_EQ(race.hud.rivals[1].target_character, 3);
    const float lapUnits = race.ring.Track()->ai_track_length * 120.0f;
    // The extra 1 is there because the blade in third place is measured from where it was held,
    // one unit behind second, and not from its real spot 3 units ahead. The fourth leads that
    // point by raw units, so it trails by a lap less raw.
    const float raw = (race.ring.sections[12]->start_z - race.ring.sections[10]->start_z) * 120.0f + 1.0f;
    EXPECT_NEAR(race.hud.rivals[1].time_gap * (400.0f / 9.0f), lapUnits - raw, 0.05f);
}

TEST(RaceHud, OnTheGridNobodyIsALapDown)
{
    // Before anyone has crossed the line (lap -1): a on a grid slot just
    // over it, b and d behind it, c placed third but ahead of b.
    tRivalRace race;
    race.ring.Place(race.r[0], 0, 0.2f);
    race.ring.Place(race.r[1], 18, 0.0f);
    race.ring.Place(race.r[2], 19, 0.0f);
    race.ring.Place(race.r[3], 17, 0.0f);
    for (tHudRacer& r : race.r) {
        r.player->lap_data.lap_count = -1;
    }
    const float lapUnits = race.ring.Track()->ai_track_length * 120.0f;
    // Every racer takes a turn as viewer. First and last have a rival on one side only, and the
    // empty side, -1, is skipped.
    for (u32 viewer = 0; viewer < 4; ++viewer) {
        race.Frame(viewer);
        for (const qcRaceHud::sRival& rival : race.hud.rivals) {
            if (rival.target_character >= 0) {
                EXPECT_EQ(rival.lap_gap, 0) << viewer;
                EXPECT_LT(rival.time_gap * (400.0f / 9.0f), lapUnits * 0.5f) << viewer;
            }
        }
    }
    // The viewer b: a just over the line is ahead of it by the grid's
    // length, not a lap.
    race.Frame(1);
    EXPECT_EQ(race.hud.rivals[0].target_character, 0);
    // Measures from the viewer's section to the line only. The racer ahead stands a little past
    // the line, so the real gap must be larger than this.
    const float gridGap = (race.ring.Track()->ai_track_length - race.ring.sections[18]->start_z) * 120.0f;
    EXPECT_GT(race.hud.rivals[0].time_gap * (400.0f / 9.0f), gridGap);
}

TEST(RaceHud, RivalsAreLeftAloneWithTwoViews)
{
    tRivalRace race;
    for (u32 i = 0; i < 4; ++i) {
        race.ring.Place(race.r[i], 15 - i * 3, 0.0f);
    }
    // 7 is none of the four racers, so these planted values survive only if the frame does not
    // touch the rivals at all.
    race.hud.rivals[0].target_character = 7;
    race.hud.rivals[0].alpha = 0.5f;
    race.views[1] = race.r[3].player;
    race.Frame(2, 2);
    EXPECT_EQ(race.hud.rivals[0].target_character, 7);
    EXPECT_EQ(race.hud.rivals[0].alpha, 0.5f);
    EXPECT_EQ(race.hud.dial_texture_index, 1u);
}

TEST(RaceHud, LapGapsWithoutATrackLengthStayZero)
{
    // No lap length: the gaps are not divided by it.
    qcCommonTrack* track = qcCommonTrack::Create();
    qcCommonTrack* previous = qcCommonTrack::GetCurrent();
    qcCommonTrack::SetCurrent(track);
    {
        qcRaceHud hud;
        hud.BeginRace(3, nullptr, 0, 0);
        tHudRacer a(0, "a");
        tHudRacer b(1, "b");
        a.player->lap_data.overall_position = 1;
        b.player->lap_data.overall_position = 2;
        a.player->lap_data.lap_count = 2;
        a.proxy->cursor.lap_distance = 0.0f;
        b.proxy->cursor.lap_distance = 0.0f;
        qcClientPlayer* players[8] = {a.player, b.player};
        qcClientPlayer* views[4] = {b.player};
        hud.Update(players, 0.1f, views, 1, 2, 0.0f, -1, FcString());
        EXPECT_EQ(hud.rivals[0].target_character, 0);
        EXPECT_EQ(hud.rivals[0].lap_gap, 0);
        // Dividing by a length of zero would give an infinity or NaN here, not a crash, so the
        // value is checked for being finite.
        EXPECT_TRUE(std::isfinite(hud.rivals[0].time_gap));
    }
    qcCommonTrack::SetCurrent(previous);
    track->Destroy();
}

TEST(RaceHud, AProxyChangeResetsTheView)
{
    tOneViewRace race;
    race.racer.player->lap_data.lap_count = 0;
    race.Frame();
    EXPECT_EQ(race.View().lap_shown, 1);
    // A different racer takes over the same view, as when the camera moves to another player. The
    // lap shown and the lap time must not carry over from the first one.
    tHudRacer other(5, "other");
    race.views[0] = other.player;
    race.players[1] = other.player;
    race.Frame();
    EXPECT_EQ(race.View().proxy, other.proxy);
    EXPECT_EQ(race.View().lap_shown, 0);
    EXPECT_EQ(race.View().current_lap_time, -1.0f);
}

TEST(RaceHud, ScriptedRaceLogsItsTextsAtTheRightMoments)
{
    tHudSound sound;
    tOneViewRace race(3);
    race.hud.log_text = true;
    race.hud.BeginRace(3, nullptr, 0, 0);
    qcClientPlayer& p = *race.racer.player;
    struct sMoment {
        std::string text;
        float countdown;
        s32 lap;
    };
    std::vector<sMoment> moments;
    u32 logged = 0;
    // Runs a frame, then takes the texts logged since the last call and stamps each with the
    // countdown and lap of that frame. The count of texts already taken lives outside, so each
    // text is recorded once.
    const auto frame = [&](float countdown) {
        race.Frame(0.05f, countdown);
        while (logged < race.hud.text_log.count) {
            moments.push_back({Str(race.hud.text_log[logged++]), countdown, p.lap_data.lap_count});
        }
    };
    // The countdown runs to 1.2 in steps of 0.05, then the race: the line is
    // crossed, then three laps of 245 s each.
    for (u32 i = 1; i <= 24; ++i) {
        // The value is multiplied out on each pass and not summed, so rounding does not build up
        // before the steps at 0.4, 0.6, 0.8 and 1.0.
        frame(0.05f * static_cast<float>(i));
    }
    for (s32 lap = 0; lap <= 3; ++lap) {
        p.lap_data.lap_count = lap;
        // 245 is slower than the 240 target, so no record text takes the place of the lap texts.
        // The first pass only crosses the line and has no lap time.
        p.lap_data.last_lap_time = lap == 0 ? 0.0f : 245.0f;
        for (u32 i = 0; i < 20; ++i) {
            frame(0.0f);
        }
    }
    const struct {
        const char* text;
        float countdown;
        s32 lap;
    } expected[] = {
        {"hud_3", 0.4f, -1}, {"hud_2", 0.6f, -1}, {"hud_1", 0.8f, -1}, {"hud_go", 1.0f, -1},
        {"hud_lap 2", 0.0f, 1}, {"hud_final_lap", 0.0f, 2}, {"hud_finish", 0.0f, 3},
    };
    // Stops here if the numbers differ, since the loop below indexes the expected table by the
    // recorded count.
    ASSERT_EQ(moments.size(), std::size(expected));
    for (u32 i = 0; i < moments.size(); ++i) {
        EXPECT_EQ(moments[i].text, expected[i].text) << i;
        EXPECT_NEAR(moments[i].countdown, expected[i].countdown, 1e-4f) << i;
        EXPECT_EQ(moments[i].lap, expected[i].lap) << i;
    }
}
