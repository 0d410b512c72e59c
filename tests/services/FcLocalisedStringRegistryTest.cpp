// The localised string registry: loading a language file through the
// volumes, looking keys up, and the generated languages.
#include "services/locale/FcLocalisedStringRegistry.h"

#include "DiskTestSupport.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/text/CrcOfName.h"
#include "platform/kernel/Language.h"
#include "services/locale/FcLocalisedTextParser.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using FcLocalisedStringRegistryTest = DriveTest;

// Built from pointer and length, so a zero byte inside a text doesn't end the comparison early.
std::string Text(const FcString& text)
{
    return std::string(text.GetChars(), text.GetLength());
}

// Every entry of a table, by key CRC.
std::map<u32, std::string> Entries(const FcLocalisedStringRegistry& registry)
{
    // Ordered by key, so two tables compare equal whatever the order of entries within their
    // buckets.
    std::map<u32, std::string> entries;
    using Map = FcMap<u32, FcString>;
    // The end is an iterator without a node. The map itself steps it on, as the next entry may lie
    // in another bucket.
    for (Map::Iterator it = registry.map.Begin(); it.node != nullptr; registry.map.Next(it)) {
        entries[it.node->key] = Text(it.node->value);
    }
    return entries;
}

// Objects are given back through Destroy rather than delete. A unique_ptr doesn't call its deleter
// for null, so a failed Create or read needs no check here.
struct RegistryDeleter {
    void operator()(FiObject* object) const { object->Destroy(); }
};
using RegistryPtr = std::unique_ptr<FcLocalisedStringRegistry, RegistryDeleter>;

} // namespace

TEST_F(FcLocalisedStringRegistryTest, LooksKeysUpAsTheyAreGiven)
{
    RegistryPtr registry(FcLocalisedStringRegistry::Create());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->map.GetBucketCount(), 13u);
    EXPECT_EQ(registry->GetClass()->GetModule()->name, std::string("FLocale"));
    ASSERT_TRUE(registry->Set("Gui_Player", "Player"));
    // Set folds capitals, so both spellings land on one key and the second text replaces the
    // first. The count of 1 and the look-up by the CRC of the small-letter name show it.
    ASSERT_TRUE(registry->Set("gui_player", "Player 2")); // the same key: replaced
    EXPECT_EQ(registry->map.GetCount(), 1u);
    EXPECT_EQ(registry->map.Find(CrcOfName("gui_player")) != nullptr, true);

    struct Case {
        const char* key;
        const char* shown;
    };
    // Lookup takes the key exactly as given, unlike Set: no folding and no trimming, so a trailing
    // blank makes another key. Whatever isn't found comes back as its own text, which for the
    // empty key is empty.
    const Case cases[] = {
        {"gui_player", "Player 2"},
        {"Gui_Player", "Gui_Player"}, // capitals are never found
        {"gui_player ", "gui_player "},
        {"missing_key", "missing_key"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(registry->Lookup(c.key)), c.shown) << c.key;
    }

    // A missing key gives a string of its own: it outlives the caller's
    // temporary key, and the table stays as it was.
    const FcString shown = registry->Lookup(FcString("temporary_") + "key");
    EXPECT_EQ(Text(shown), "temporary_key");
    const FcString found = registry->Lookup("gui_player");
    // The result must outlive the entry it came from: after Clear the table holds nothing, yet the
    // string found before still has its text.
    registry->map.Clear();
    EXPECT_EQ(Text(found), "Player 2");
}

TEST_F(FcLocalisedStringRegistryTest, WideLookupsFindTheSameEntries)
{
    RegistryPtr registry(FcLocalisedStringRegistry::Create());
    ASSERT_NE(registry, nullptr);
    // The two accented letters are single 8-bit codes, which the wide look-up must turn into
    // U+00E0 and U+00F4. The escape \xF4 ends before the t because that is no hexadecimal digit.
    ASSERT_TRUE(registry->Set("multi_disconnected", "Perdu \xE0 l'h\xF4te"));
    // Long enough to show a key being cut short while it is narrowed: a shortened key would have
    // another CRC and miss the entry.
    const std::string longKey(600, 'k');
    ASSERT_TRUE(registry->Set(longKey.c_str(), "long"));

    FcUnicodeString out;
    EXPECT_EQ(&registry->LookupWide(out, u"multi_disconnected"), &out);
    EXPECT_TRUE(out == FcUnicodeString(u"Perdu \u00E0 l'h\u00F4te"));
    registry->LookupWide(out, FcUnicodeString::FromString(longKey.c_str()));
    EXPECT_TRUE(out == FcUnicodeString(u"long"));
    // Not found: the key itself, also for a key that no 8-bit key can match.
    registry->LookupWide(out, u"multi_missing");
    EXPECT_TRUE(out == FcUnicodeString(u"multi_missing"));
    // Cut to 8 bits, U+0100 becomes 0x00 and would end the key there, so it would wrongly match
    // multi_disconnected. Such a key has to count as not found.
    const FcUnicodeString wide(u"multi_disconnected\u0100");
    registry->LookupWide(out, wide);
    EXPECT_TRUE(out == wide);
}

TEST_F(FcLocalisedStringRegistryTest, LoadReplacesTheTableOrLeavesIt)
{
    // Over 4 KB, so that the file arrives in several chunks, with an entry
    // across the boundary.
    std::string file = "Intro,\"Hello, world\"\r\n";
    // Each key carries the file's size at that moment, beginning with filler_22 after the 22 bytes
    // of the first line. So the keys differ, and none of the nearly 300 fillers replaces another.
    while (file.size() < 4090) {
        file += "filler_" + std::to_string(file.size()) + ",x\n";
    }
    // A doubled quote inside a quoted text stands for one. The last entry has no line break, so
    // the end of the file must complete it.
    file += "across_the_chunk,\"one \"\"quoted\"\" word\"\nlast,no line break";
    WriteDriveFile('z', "text/test.csv", file);
    WriteDriveFile('z', "text/empty.csv", "");
    ASSERT_NE(Mount(FiFileVolume::kLocationCache, ""), nullptr);

    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    // This registry is shared with other tests, so its contents are compared with what it held
    // before, not with an empty table.
    const std::map<u32, std::string> before = Entries(registry);
    EXPECT_FALSE(registry.Load("text/missing.csv"));
    EXPECT_EQ(Entries(registry), before);

    ASSERT_TRUE(registry.Load("text/test.csv"));
    // The file spells the key Intro: loading folds capitals as Set does. The comma inside the
    // quotes belongs to the text, and the \r\n after them does not.
    EXPECT_EQ(Text(registry.Lookup("intro")), "Hello, world");
    EXPECT_EQ(Text(registry.Lookup("Intro")), "Intro");
    EXPECT_EQ(Text(registry.Lookup("across_the_chunk")), "one \"quoted\" word");
    EXPECT_EQ(Text(registry.Lookup("last")), "no line break");
    EXPECT_GT(registry.map.GetCount(), 100u);
    // The bucket count is fixed: some 300 entries only lengthen the chains.
    EXPECT_EQ(registry.map.GetBucketCount(), 13u);

    // A load empties the table first.
    ASSERT_TRUE(registry.Load("text/empty.csv"));
    // Load answers whether the file could be read, not whether it held texts, so an empty file
    // succeeds and still clears the table.
    EXPECT_EQ(registry.map.GetCount(), 0u);
    EXPECT_EQ(Text(registry.Lookup("intro")), "intro");
}

TEST_F(FcLocalisedStringRegistryTest, TheTableKeepsItsEntriesInBothObjectForms)
{
    RegistryPtr registry(FcLocalisedStringRegistry::Create());
    ASSERT_NE(registry, nullptr);
    // Forty entries in 13 buckets put at least four in one of them, so writing and cloning must
    // follow the chains and not just take each bucket's first entry.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(registry->Set(("key_" + std::to_string(i)).c_str(), ("text " + std::to_string(i)).c_str()));
    }
    FcMemoryOutputFile binary;
    ASSERT_TRUE(WriteBinaryObject(&binary, registry.get(), FcLocalisedStringRegistry::GetStaticClass()));
    FcMemoryInputFile binaryIn(binary.GetData(), binary.GetSize());
    RegistryPtr fromBinary(static_cast<FcLocalisedStringRegistry*>(
        ReadBinaryObject(&binaryIn, FcLocalisedStringRegistry::GetStaticClass())));
    ASSERT_NE(fromBinary, nullptr);
    EXPECT_EQ(Entries(*fromBinary), Entries(*registry));
    EXPECT_EQ(fromBinary->map.GetBucketCount(), 13u);

    FcMemoryOutputFile text;
    // Written from the object just read back, not from the first one, so the final comparison
    // covers both forms in a row.
    ASSERT_TRUE(WriteXmlObject(&text, fromBinary.get(), FcLocalisedStringRegistry::GetStaticClass()));
    FcMemoryInputFile textIn(text.GetData(), text.GetSize());
    RegistryPtr fromText(static_cast<FcLocalisedStringRegistry*>(
        ReadXmlObject(FcLocalisedStringRegistry::GetStaticClass(), &textIn)));
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(Entries(*fromText), Entries(*registry));

    RegistryPtr copy(static_cast<FcLocalisedStringRegistry*>(registry->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Entries(*copy), Entries(*registry));
    EXPECT_EQ(copy->map.GetBucketCount(), 13u);
}

// The generated content's languages: every key that the race server and the
// multiplayer screens read, and a name that the language setting changes.
class GeneratedLanguageTest : public DriveTest {
protected:
    void SetUp() override
    {
        // Must come first: it saves the old content-dir before pointing it at the scratch folder.
        // Set earlier, the generated content's path would be saved as the old value and then
        // overwritten.
        DriveTest::SetUp();
        platform::PlatformSettings::Instance().Set("content-dir", std::string(QV_BINARY_DIR) + "/content");
        // Kept apart from the value, since Get answers the same empty string for a setting that is
        // missing and one that is empty. The base class saves only the three drive folders, not
        // the language.
        m_hadLanguage = platform::PlatformSettings::Instance().Has("language");
        m_language = platform::PlatformSettings::Instance().Get("language", "");
    }
    void TearDown() override
    {
        if (m_hadLanguage) {
            platform::PlatformSettings::Instance().Set("language", m_language);
        } else {
            platform::PlatformSettings::Instance().Unset("language");
        }
        DriveTest::TearDown();
    }

    bool m_hadLanguage = false;
    std::string m_language;
};

TEST_F(GeneratedLanguageTest, TheLanguageSettingChoosesTheText)
{
    ASSERT_NE(Mount(0, ""), nullptr);
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    const char* pilots[] = {"zizor", "sun",     "dodov",  "vidod",   "zoz",  "deror",
                            "ravovir", "dorova", "verire", "vuvuzev", "rivu", "vavezo"};
    std::vector<std::string> keys = {"gui_player", "online_session_connect", "multi_disconnected",
                                     "multi_invalid_session_id", "multi_disconnected_sub"};
    for (const char* pilot : pilots) {
        keys.push_back(std::string("player_short_") + pilot);
        keys.push_back(std::string("player_") + pilot);
    }

    struct Case {
        const char* setting;
        const char* player;
        const char* zizor;
    };
    const Case cases[] = {
        {"english", "Player", "Pilot Zizor"},
        {"french", "Joueur", "Pilote Zizor"},
        {"german", "Spieler", "Pilot Zizor"},
        {"spanish", "Jugador", "Piloto Zizor"},
        {"italian", "Giocatore", "Pilota Zizor"},
        {"99", "Player", "Pilot Zizor"}, // a language without a name: English
    };
    for (const Case& c : cases) {
        platform::PlatformSettings::Instance().Set("language", c.setting);
        // Stops the test on failure, because the look-ups below would otherwise read the language
        // loaded in the round before.
        ASSERT_TRUE(registry.LoadLanguage(platform::GetLanguage())) << c.setting;
        EXPECT_EQ(Text(registry.Lookup("gui_player")), c.player) << c.setting;
        EXPECT_EQ(Text(registry.Lookup("player_zizor")), c.zizor) << c.setting;
        EXPECT_EQ(Text(registry.Lookup("player_short_vuvuzev")), "Vuvuzev") << c.setting;
        for (const std::string& key : keys) {
            // A missing key comes back as itself, so a text that differs from its key proves that
            // the language has the entry.
            EXPECT_NE(Text(registry.Lookup(key.c_str())), key) << c.setting << ": " << key;
        }
    }
}

TEST_F(GeneratedLanguageTest, EveryLineReadsBackAsItWasWritten)
{
    // Loaded and written again, each file is the same bytes: every text
    // survives the quoting; and no key is written twice (the tables of the
    // screens would otherwise shadow one another's texts).
    for (const char* name :
         {"text/english.csv", "text/french.csv", "text/german.csv", "text/spanish.csv", "text/italian.csv"}) {
        std::ifstream in(std::string(QV_BINARY_DIR) + "/content/" + name, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty file would pass the comparison below without testing anything, as nothing
        // rewritten equals nothing read.
        ASSERT_FALSE(file.empty()) << name;

        struct Rewrite final : FcLocalisedTextParser::Sink {
            void Entry(const std::string& key, const std::string& text) override
            {
                // The append stands left of the &&, so later lines are still written after one has
                // failed, and ok stays false.
                ok = AppendLocalisedTextLine(out, key, text) && ok;
                if (!keys.insert(key).second) {
                    twice.push_back(key);
                }
            }
            std::string out;
            bool ok = true;
            std::set<std::string> keys;
            std::vector<std::string> twice;
        } rewrite;
        // The parser learns the whole size up front and gets the file in one piece. It reports to
        // rewrite during Feed, so rewrite must outlive it.
        FcLocalisedTextParser parser(static_cast<u32>(file.size()), rewrite);
        parser.Feed(reinterpret_cast<const u8*>(file.data()), static_cast<u32>(file.size()));
        EXPECT_TRUE(rewrite.ok) << name;
        EXPECT_EQ(rewrite.out, file) << name;
        // The message is only evaluated when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(rewrite.twice.empty()) << name << ": " << rewrite.twice.front();
    }
}

// A language file that loads but gives no text would start the program with
// keys for names: it is said, naming the file.
TEST_F(FcLocalisedStringRegistryTest, ALanguageFileWithoutTextIsWarnedAbout)
{
    ASSERT_NE(Mount(FiFileVolume::kLocationCache, ""), nullptr);
    std::string random(300, '\0');
    // A fixed sequence, the same on every run: 11, 208, 149 and so on. As 197 is odd, the first
    // 256 bytes take every value once, zero and control codes included.
    for (size_t i = 0; i < random.size(); ++i) {
        random[i] = static_cast<char>((i * 197u + 11u) & 0xFF);
    }
    const struct {
        const char* what;
        std::string bytes;
        const char* says;  // empty: no warning
    } cases[] = {
        {"empty", "", "text/english.csv: empty, no texts"},
        {"zeroed", std::string(64, '\0'), "text/english.csv: not a text file"},
        {"random bytes", random, "text/english.csv: not a text file"},
        {"words without commas", "just some words\nand more\n", "text/english.csv: no line KEY,TEXT"},
        {"cut short", "gui_player,Player\ngui_pilot,Pil", "text/english.csv: cut short (its last line has no end)"},
        {"its first key damaged", "g\xFFi_player,Player\ngui_pilot,Pilot\n",
         "text/english.csv: the key of its text 1 is damaged (\"g?i_player\")"},
        {"sound", "gui_player,Player\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDriveFile('z', "text/english.csv", c.bytes);
        // A new registry for each case, so the problem noted for one file can't show up in the
        // next.
        RegistryPtr registry(FcLocalisedStringRegistry::Create());
        ASSERT_NE(registry, nullptr);
        testing::internal::CaptureStderr();
        // Every case loads, even without a usable text: the warning is the only sign. The check
        // doesn't stop the test, as leaving here would keep stderr captured.
        EXPECT_TRUE(registry->LoadLanguage(1));
        const std::string said = testing::internal::GetCapturedStderr();
        if (*c.says == 0) {
            EXPECT_TRUE(said.empty()) << said;
            EXPECT_TRUE(registry->GetLoadProblem().IsEmpty());
        } else {
            // Searching backwards from position 0 can only match at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(said.rfind(std::string("warning: ") + c.says, 0), 0u) << said;
            EXPECT_NE(said.find("keys will be shown"), std::string::npos) << said;
        }
    }
}
