/*
 * Feeds small XML texts to the championship and gallery readers and checks the shared tables they
 * fill. Helpers build the text, a read turns it into table entries, and the tests look at the
 * entries, the returned result and sometimes the messages on stderr. The tables keep their
 * contents between reads within a test, so tests with several cases clear them in between. Many
 * cases put a good event after a bad one to show whether reading went on or stopped.
 */
#include "tests/screens/ProgressTestSupport.h"

#include <string>

namespace {

// Gives the live table, not a copy, so what it shows changes with each read and each clear.
const qsChampionshipTable& Table()
{
    return qcProgress::GetChampionshipTable();
}

// The id and body go into the text as they are, without escaping, so a body can hold nested
// elements or deliberate faults.
std::string Event(const std::string& id, const std::string& body)
{
    return "<event id=\"" + id + "\">" + body + "</event>";
}

std::string Championship(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<championship>\n" + body + "\n</championship>\n";
}

using ProgressDefinitionsTest = ProgressTest;

TEST_F(ProgressDefinitionsTest, EventFieldsAreRead)
{
    const std::string text = Championship(Event("First_Lap",
        "<type>HotLap</type><name>event_one</name><flavour_text>Fast</flavour_text>"
        "<racer_count>0x6</racer_count><hot_lap_gold>30.5</hot_lap_gold><hot_lap_silver>32</hot_lap_silver>"
        "<hot_lap_bronze>35</hot_lap_bronze><challenge_opponent>sun</challenge_opponent>"
        "<track_list><track laps=\"3\" skill=\"0.75\">DUD-AZU</track><track a=\"010\" b=\"0.5\">raridaza</track>"
        "</track_list><unlock_key><medal>Silver</medal><prerequisite_id>Other</prerequisite_id></unlock_key>"
        "<zizor>2.5</zizor><sun>0</sun><dodov></dodov><vidod>1.25</vidod>"));
    EXPECT_TRUE(ReadChampionshipText(text));
    ASSERT_EQ(Table().event_count, 1u);
    const qsChampionshipEvent& e = Table().events[0];
    // Ids are stored in lower case, and so are prerequisite ids further down, which lets the two
    // match whatever case the file used.
    EXPECT_EQ(e.id, "first_lap");
    EXPECT_EQ(e.type, qsChampionshipEvent::kHotLap);
    EXPECT_EQ(e.name, "event_one");
    EXPECT_EQ(e.flavour_text, "Fast");
    EXPECT_EQ(e.racers, 6u);  // "0x6"
    EXPECT_FLOAT_EQ(e.gold_time, 30.5f);
    EXPECT_FLOAT_EQ(e.silver_time, 32.0f);
    EXPECT_FLOAT_EQ(e.bronze_time, 35.0f);
    EXPECT_EQ(e.challenge_opponent, 1u);
    ASSERT_EQ(e.race_count, 2u);
    // The text is lowered before the lookup; the lookup itself compares exactly and would not find
    // the upper-case form.
    EXPECT_EQ(e.races[0].track_id, 0u);  // upper case resolves
    EXPECT_EQ(e.races[0].laps, 3u);
    EXPECT_FLOAT_EQ(e.races[0].ai_skill, 0.75f);
    EXPECT_EQ(e.races[1].track_id, 3u);
    // Attributes are taken by position, the first as laps and the second as skill. The leading
    // zero makes "010" octal, which is 8.
    EXPECT_EQ(e.races[1].laps, 8u);  // "010" is octal; attribute names play no part
    EXPECT_EQ(e.unlock.medal, kMedalSilver);
    EXPECT_EQ(e.unlock.prerequisite_id, "other");
    // The file gives a factor around 1 and the table keeps the difference from 1. So 2.5 gives
    // 1.5, which is limited to 1, and 1.25 gives 0.25. An empty element counts as 0 and gives -1.
    EXPECT_FLOAT_EQ(e.ai_skill_offsets[0], 1.0f);   // 2.5 - 1 clamped
    EXPECT_FLOAT_EQ(e.ai_skill_offsets[1], -1.0f);  // 0 - 1
    EXPECT_FLOAT_EQ(e.ai_skill_offsets[2], -1.0f);  // empty
    EXPECT_FLOAT_EQ(e.ai_skill_offsets[3], 0.25f);
}

TEST_F(ProgressDefinitionsTest, AnEventWithoutTypeIsACircuitRace)
{
    EXPECT_TRUE(ReadChampionshipText(
        Championship(Event("a", "<name>x</name><track_list><track laps=\"1\" ai_skill=\"0.5\">dud-azu</track></track_list>"))));
    ASSERT_EQ(Table().event_count, 1u);
    // The event names no type, so it keeps the one a new event starts with.
    EXPECT_EQ(Table().events[0].type, qsChampionshipEvent::kCircuit);
}

// Errors that do not stop the load: the bad value as described, the load
// reports failure, the rest is read.
TEST_F(ProgressDefinitionsTest, BadValuesFailTheLoadAndKeepTheRest)
{
    struct sCase {
        const char* what;
        std::string body;
        u32 track;
        u32 opponent;
        u32 medal;
    } cases[] = {
        {"unknown track", "<track_list><track>nowhere</track></track_list>", 0, 12, 0},
        {"capitalised opponent", "<challenge_opponent>Zizor</challenge_opponent>", 0, 12, 0},
        {"unknown medal", "<unlock_key><medal>platinum</medal></unlock_key>", 0, 12, 0},
    };
    for (const sCase& c : cases) {
        // Each case needs an empty table, since the count of 2 below covers just the events of its
        // own text.
        qcProgress::ClearDefinitions();
        // Event b is sound and comes after the fault, so finding it as a cup shows that reading
        // went on although the result is false.
        EXPECT_FALSE(ReadChampionshipText(Championship(Event("a", c.body) + Event("b", "<type>cup</type>"))))
            << c.what;
        ASSERT_EQ(Table().event_count, 2u) << c.what;
        // The value 12 stands for no opponent, one past the last character index. "Zizor" ends up
        // there because an opponent's name is not lowered first, unlike a track's.
        EXPECT_EQ(Table().events[0].challenge_opponent, c.opponent) << c.what;
        EXPECT_EQ(Table().events[0].unlock.medal, c.medal) << c.what;
        EXPECT_EQ(Table().events[1].type, qsChampionshipEvent::kCup) << c.what;
    }
}

// Values no race can be run with are refused where they are read, naming
// the file, the line and the field; a value the race can run takes their
// place and the rest is read. A hot lap's target that is not a time (not a
// number, endless, negative) would give its medal to every lap or to none:
// the event keeps no target for it (0). An unknown type keeps the type the
// event had; an event without a track list has nothing to race.
TEST_F(ProgressDefinitionsTest, ValuesOutOfTheirRangesAreNamedWithFileLineAndField)
{
    auto track = [](const std::string& laps, const std::string& skill) {
        return "<track_list>\n<track laps=\"" + laps + "\" ai_skill=\"" + skill + "\">dud-azu</track></track_list>";
    };
    // A sound track list for the cases whose fault lies elsewhere, so the missing list is not
    // reported as well.
    const std::string list = "<track_list><track laps=\"1\" ai_skill=\"0.5\">dud-azu</track></track_list>";
    // A laps value of 0 means that the case has no race to check. The defaults for gold and type
    // let most rows leave them out.
    struct sCase {
        std::string body;
        const char* said;
        u32 laps;
        float skill;
        u32 racers;
        float gold = 0.0f;
        u32 type = qsChampionshipEvent::kCircuit;
    } cases[] = {
        {track("0", "0.5"), "test.xml:5: laps is not a whole number from 1 to 30, 3 taken: \"0\"", 3, 0.5f, 0},
        {track("99999999999", "0.5"), "laps is not a whole number from 1 to 30, 3 taken: \"99999999999\"", 3, 0.5f, 0},
        {track("2x", "0.5"), "laps is not a whole number", 3, 0.5f, 0},
        {track("3", "nan"), "test.xml:5: ai_skill is not a number from 0 to 1, 0.5 taken: \"nan\"", 3, 0.5f, 0},
        {track("3", "-0.5"), "ai_skill is not a number from 0 to 1", 3, 0.5f, 0},
        {track("3", "1e40"), "ai_skill is not a number from 0 to 1", 3, 0.5f, 0},
        {"\n<racer_count>0</racer_count>", "test.xml:5: racer_count is not a whole number from 1 to 8, 8 taken: \"0\"",
         0, 0.0f, 8},
        {"<racer_count>-5</racer_count>", "racer_count is not a whole number from 1 to 8", 0, 0.0f, 8},
        {"<racer_count>4000000000</racer_count>", "racer_count is not a whole number from 1 to 8", 0, 0.0f, 8},
        {"\n<track_list></track_list>", "test.xml:5: track_list without a track \"a\"", 0, 0.0f, 0},
        {"<zizor>nan</zizor>", "zizor is not a number, 1 taken: \"nan\"", 0, 0.0f, 0},
        {"<type>hotlap</type>\n<hot_lap_gold>nan</hot_lap_gold>" + list,
         "test.xml:5: hot_lap_gold is not a time in seconds (0 or more), no target taken: \"nan\"", 1, 0.5f, 0, 0.0f,
         qsChampionshipEvent::kHotLap},
        {"<type>hotlap</type><hot_lap_gold>inf</hot_lap_gold>" + list,
         "hot_lap_gold is not a time in seconds (0 or more), no target taken: \"inf\"", 1, 0.5f, 0, 0.0f,
         qsChampionshipEvent::kHotLap},
        {"<type>hotlap</type><hot_lap_gold>-20</hot_lap_gold>" + list, "no target taken: \"-20\"", 1, 0.5f, 0, 0.0f,
         qsChampionshipEvent::kHotLap},
        {"<type>hotlap</type><hot_lap_silver>1e39</hot_lap_silver>" + list, "hot_lap_silver is not a time", 1, 0.5f,
         0, 0.0f, qsChampionshipEvent::kHotLap},
        {"<type>hotlap</type><hot_lap_bronze>-inf</hot_lap_bronze>" + list, "hot_lap_bronze is not a time", 1, 0.5f,
         0, 0.0f, qsChampionshipEvent::kHotLap},
        {"\n<type>Sprint</type>" + list,
         "test.xml:5: unknown event type (circuitrace, challengerace, hotlap, cup, hardcore or eliminator), "
         "circuitrace kept: \"sprint\"",
         1, 0.5f, 0},
        {"<type>cup</type><type>sprint</type>" + list, "cup kept: \"sprint\"", 1, 0.5f, 0, 0.0f,
         qsChampionshipEvent::kCup},
        {"<type>hotlap</type><hot_lap_gold>30</hot_lap_gold>", "test.xml:4: event without a track_list \"a\"", 0,
         0.0f, 0, 30.0f, qsChampionshipEvent::kHotLap},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.body);
        qcProgress::ClearDefinitions();
        ::testing::internal::CaptureStderr();
        const bool read = ReadChampionshipText(Championship("\n" + Event("a", c.body) + Event("b", "<type>cup</type>")));
        // The capture is closed before the first check, so failure messages from the checks are
        // not swallowed by it.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(read);
        // The expected text is searched for, not compared whole, since some cases also cause a
        // message about the missing track list.
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        ASSERT_EQ(Table().event_count, 2u);
        const qsChampionshipEvent& e = Table().events[0];
        EXPECT_EQ(e.racers, c.racers);
        // Holds for the zizor case as well: "nan" is replaced by 1, and 1 - 1 is 0, the same as
        // when the element is absent.
        EXPECT_FLOAT_EQ(e.ai_skill_offsets[0], 0.0f);
        // The last case expects 30 here: the missing track list fails the load but does not undo
        // the target already read.
        EXPECT_FLOAT_EQ(e.gold_time, c.gold);
        EXPECT_FLOAT_EQ(e.silver_time, 0.0f);
        EXPECT_FLOAT_EQ(e.bronze_time, 0.0f);
        EXPECT_EQ(e.type, c.type);
        if (c.laps != 0) {
            ASSERT_EQ(e.race_count, 1u);
            EXPECT_EQ(e.races[0].laps, c.laps);
            EXPECT_FLOAT_EQ(e.races[0].ai_skill, c.skill);
        }
        EXPECT_EQ(Table().events[1].type, qsChampionshipEvent::kCup);
    }
    // A target no lap beats, 0, is a target like any other: read as it
    // stands, without a word.
    qcProgress::ClearDefinitions();
    ::testing::internal::CaptureStderr();
    // The spaces around 42.5 are accepted too, so the whole text must read without a fault.
    EXPECT_TRUE(ReadChampionshipText(Championship(Event("a", "<type>hotlap</type><hot_lap_gold>0</hot_lap_gold>"
                                                             "<hot_lap_silver> 42.5 </hot_lap_silver>" + list))));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FLOAT_EQ(Table().events[0].silver_time, 42.5f);
}

TEST_F(ProgressDefinitionsTest, TopLevelFaultsStopTheLoad)
{
    // Another root reads nothing.
    EXPECT_FALSE(ReadChampionshipText("<gallery>" + Event("a", "") + "</gallery>"));
    // With the wrong root the event inside is not looked at, so the table stays empty.
    EXPECT_EQ(Table().event_count, 0u);
    // A file cut before its close keeps the events read so far.
    EXPECT_FALSE(ReadChampionshipText("<championship>" + Event("a", "") + Event("b", "<type>cup</type>")));
    // Both events were complete before the text ended, so they stay in the table although the load
    // fails.
    EXPECT_EQ(Table().event_count, 2u);
    // Without this the two events kept above would blur the count checked next.
    qcProgress::ClearDefinitions();
    // An unknown element at the top stops at once.
    EXPECT_FALSE(ReadChampionshipText(Championship(Event("a", "") + "<surprise/>" + Event("b", ""))));
    // One event means that the one after the unknown element was never read, unlike after a bad
    // value inside an event.
    EXPECT_EQ(Table().event_count, 1u);
}

TEST_F(ProgressDefinitionsTest, LimitsOfTheTables)
{
    std::string tracks = "<track_list>";
    // Nine tracks for eight race slots, taken in table order so that the slot number and the track
    // id agree.
    for (int i = 0; i < 9; ++i) {
        tracks += "<track laps=\"1\" skill=\"0.5\">" + std::string(qcProgress::TrackIdTable[i]) + "</track>";
    }
    tracks += "</track_list>";
    std::string events;
    // One event more than the table holds. Just the first carries the long track list; the others
    // have one valid track each.
    for (int i = 0; i < 129; ++i) {
        events += Event("e" + std::to_string(i), i == 0 ? tracks : "<track_list><track laps=\"1\" ai_skill=\"0.5\">dud-azu</track></track_list>");
    }
    // Entries past a limit are left out without failing the load, in contrast to bad values.
    EXPECT_TRUE(ReadChampionshipText(Championship(events)));
    EXPECT_EQ(Table().event_count, 128u);
    EXPECT_EQ(Table().events[0].race_count, 8u);
    EXPECT_EQ(Table().events[0].races[7].track_id, 7u);
    // The last slot holds e127, so the surplus event e128 was dropped and did not overwrite an
    // earlier one.
    EXPECT_EQ(Table().events[127].id, "e127");
}

TEST_F(ProgressDefinitionsTest, CharactersAndTheirKeys)
{
    const std::string text = Championship(
        "<character><name>Dodov</name><unlock_key><medal>gold</medal><prerequisite_id>A</prerequisite_id>"
        "</unlock_key></character>"
        "<character><unlock_key><medal>gold</medal></unlock_key></character>");
    EXPECT_FALSE(ReadChampionshipText(text));  // the second names no character
    // The entry without a name is counted as well, although it makes the load fail.
    EXPECT_EQ(Table().character_count, 2u);
    // A character's key is stored under the character's own index, not in file order. Dodov comes
    // first in the text but has index 2.
    EXPECT_EQ(Table().characters[2].medal, kMedalGold);
    EXPECT_EQ(Table().characters[2].prerequisite_id, "a");
}

TEST_F(ProgressDefinitionsTest, GalleryItemsAndCategories)
{
    const std::string text =
        "<gallery>"
        "<category><type>x</type><name>0</name><thumb>Gallery\\Top.FAB</thumb></category>"
        "<category><name>films</name><parent_id>0</parent_id>"
        "<unlock_key><medal>Bronze</medal><prerequisite_id>E1</prerequisite_id></unlock_key></category>"
        "<bonus><type>Movie</type><name>m</name><filename>Gallery\\IMG\\A.FAB</filename>"
        "<category_id>films</category_id></bonus>"
        "<bonus><name>p</name><thumb>T\\B.FAB</thumb><filename>X\\Y.Z.FAB</filename>"
        "<unlock_key><medal>shiny</medal><prerequisite_id>e2</prerequisite_id></unlock_key></bonus>"
        "</gallery>";
    // The second item names a medal that does not exist, yet the load succeeds. The championship
    // reader reports failure for the same mistake.
    EXPECT_TRUE(ReadGalleryText(text));
    const qsGalleryTable& g = qcProgress::GetGalleryTable();
    ASSERT_EQ(g.category_count, 2u);
    ASSERT_EQ(g.item_count, 2u);
    EXPECT_EQ(g.categories[0].thumb, "Gallery\\Top.FAB");  // not normalised
    EXPECT_EQ(g.categories[1].unlock.medal, kMedalBronze);
    EXPECT_EQ(g.categories[1].unlock.prerequisite_id, "e1");
    EXPECT_EQ(g.items[0].type, qsGalleryItem::kMovie);
    // Item paths are lowered and their backslashes turned into slashes, while the category's thumb
    // above keeps its spelling.
    EXPECT_EQ(g.items[0].filename, "gallery/img/a.fab");
    // This item has no thumb of its own, so its file name serves as one.
    EXPECT_EQ(g.items[0].thumb, "gallery/img/a.fab");
    EXPECT_EQ(g.items[1].thumb, "t/b.fab");
    EXPECT_EQ(g.items[1].filename, "x/y.z.fab");
    EXPECT_EQ(g.items[1].unlock.medal, kMedalNone);  // no recognised medal
}

TEST_F(ProgressDefinitionsTest, GalleryFaultsStopTheLoad)
{
    EXPECT_FALSE(ReadGalleryText("<championship></championship>"));
    EXPECT_FALSE(ReadGalleryText("<gallery><bonus><name>a</name></bonus><odd/><bonus/></gallery>"));
    // The item read before the unknown element stays, and the one after it is not reached.
    EXPECT_EQ(qcProgress::GetGalleryTable().item_count, 1u);
    qcProgress::ClearDefinitions();
    std::string items;
    // One more than each table holds: 513 items for 512 places, and below 129 categories for 128.
    for (int i = 0; i < 513; ++i) {
        items += "<bonus><name>i</name></bonus>";
    }
    std::string categories;
    for (int i = 0; i < 129; ++i) {
        categories += "<category><name>c</name></category>";
    }
    // The surplus items must not stop the read, or the categories that follow them would be
    // missing.
    EXPECT_TRUE(ReadGalleryText("<gallery>" + items + categories + "</gallery>"));
    EXPECT_EQ(qcProgress::GetGalleryTable().item_count, 512u);
    EXPECT_EQ(qcProgress::GetGalleryTable().category_count, 128u);
}

TEST_F(ProgressDefinitionsTest, NamesCompareExactly)
{
    u32 index = 0;
    EXPECT_TRUE(qcProgress::CharacterIndexByName("vavezo", index));
    EXPECT_EQ(index, 11u);
    EXPECT_FALSE(qcProgress::CharacterIndexByName("Zizor", index));
    // A failed lookup still writes the index. It changes from the 11 found before to 12, one past
    // the last character, so a caller that keeps the index must allow for that value.
    EXPECT_EQ(index, 12u);
    EXPECT_TRUE(qcProgress::TrackIndexByName("reridaruvavizi8", index));
    // The last of the 27 tracks, which shows that the search covers the whole table.
    EXPECT_EQ(index, 26u);
    EXPECT_FALSE(qcProgress::TrackIndexByName("Dud-azu", index));
    EXPECT_TRUE(qcProgress::MedalIndexByName("perfect", index));
    // Perfect is the highest medal rank, the same 4 that an applied profile is limited to.
    EXPECT_EQ(index, 4u);
    EXPECT_FALSE(qcProgress::MedalIndexByName("Gold", index));
}

}  // namespace
