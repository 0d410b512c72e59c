// Every screen of the GUI's table read as a player reads it, in each of the
// five languages with the game's own fonts: entered, then walked through
// every entry of its menus and every value of its options (left/right and
// up/down until they come round again), with the boxes it opens, the
// profile's on-screen keyboard and the replay's saving boxes. Each text
// the fonts draw is watched: one that is a text key (the language file has
// no text for it), one left in English where the language has its own, or
// one that runs off the picture's edge fails the test.
// Walked again while the keyboard is the pad, a pad's button icon ({a},
// {x}, {l} ...) left in any text fails it too.
#include "client/input/qcInput.h"
#include "client/input/qiInputController.h"
#include "client/session/qcClient.h"
#include "graphics/twod/FcTextWatch.h"
#include "gui/qsLocalPlayer.h"
#include "platform/devices/KeyboardPad.h"
#include "screens/gallery/qcMovieSelectScreen.h"
#include "screens/frontend/qcProfileScreen.h"
#include "tests/screens/FrontEndTestSupport.h"
#include "tests/screens/ScreenPicturesSupport.h"
#include "tests/screens/tsScriptedPadSet.h"
#include "services/locale/FcLocalisedTextParser.h"
#include "widgets/entry/qcKeyboardWidget.h"

#include <fstream>
#include <iterator>
#include <map>
#include <array>
#include <set>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kLanguages[] = {"english", "french", "german", "spanish", "italian"};
// Presses of one direction before a menu is taken to have come round.
constexpr u32 kMostPresses = 16;
// Frames after a press: menus slide and fade for about half a second.
constexpr u32 kSettleFrames = 14;
constexpr float kPicture[2] = {640.0f, 480.0f};
// Glyph boxes are measured by line spacing, a little below the letters.
constexpr float kEdgeSlack = 2.0f;

std::string Narrow(const u16* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out += *text < 0x100 ? static_cast<char>(*text) : '?';
    }
    return out;
}

// The text without its button markups ({a}, {x} ...), each a blank.
std::string WithoutMarkups(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (close != std::string::npos) {
            out += ' ';
            i = close;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A text key: lower-case letters and digits in words joined by '_' (a
// track's words by '-' too), at least two words.
bool IsKey(const std::string& word)
{
    if (word.empty() || word[0] < 'a' || word[0] > 'z' || word.back() == '_') {
        return false;
    }
    bool joined = false;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '_') {
            if (word[i - 1] == '_') {
                return false;
            }
            joined = true;
        } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return false;
        }
    }
    return joined;
}

using tTexts = std::map<std::string, std::string>;

// The texts of a language's file by key, as the game ships them.
tTexts ReadLanguage(const std::string& language)
{
    std::ifstream in(std::string(QV_BINARY_DIR) + "/content/text/" + language + ".csv", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Collect final : FcLocalisedTextParser::Sink {
        void Entry(const std::string& key, const std::string& text) override { texts[key] = text; }
        tTexts texts;
    } collect;
    FcLocalisedTextParser parser(static_cast<u32>(file.size()), collect);
    parser.Feed(reinterpret_cast<const u8*>(file.data()), static_cast<u32>(file.size()));
    return collect.texts;
}

// The words a language writes as English does ("Options" in French,
// "Pilot" in German, "No" in Spanish ...).
const std::map<std::string, std::set<std::string>> kSharedWords = {
    {"french",
     {"DANGER", "RECORD", "Replay", "Pause", "Options", "Menu", "Records", "Circuit", "Invitation", "Standard",
      "Alternative", "Cockpit", "Minimal", "Films"}},
    {"german",
     {"Pilot", "Pause", "Demo", "Online", "Lobby", "Handling", "Hot", "Lap", "Hardcore", "Vibration", "Controller",
      "Standard", "Alternative", "Cockpit", "Minimal"}},
    {"spanish", {"No", "Demo"}},
    {"italian", {"RECORD", "Replay", "No", "Demo", "Menu", "Online", "Controller", "Standard", "Host"}},
};

// The texts a language left in English: its text of a key is English's
// word for word while another language has its own, and it is more than
// the words the language shares with English, names (a text every language
// writes the same) and numbers. Each with its key.
tTexts LeftInEnglish(const std::string& language)
{
    std::map<std::string, tTexts> files;
    for (const char* name : kLanguages) {
        files[name] = ReadLanguage(name);
    }
    const tTexts& english = files["english"];
    std::set<std::string> names;
    for (const auto& [key, text] : english) {
        bool everywhere = true;
        for (const auto& [name, texts] : files) {
            everywhere = everywhere && texts.count(key) != 0 && texts.at(key) == text;
        }
        if (everywhere) {
            names.insert(text);
        }
    }
    const auto shared = kSharedWords.find(language);
    tTexts left;
    for (const auto& [key, text] : files[language]) {
        const auto own = english.find(key);
        if (language == "english" || own == english.end() || own->second != text || names.count(text) != 0) {
            continue;
        }
        std::istringstream words(text);
        std::string word;
        bool foreign = false;
        while (words >> word) {
            const bool number = word.find_first_not_of("0123456789IVX") == std::string::npos;
            const bool sharedWord = shared != kSharedWords.end() && shared->second.count(word) != 0;
            foreign = foreign || !(number || sharedWord || names.count(word) != 0);
        }
        if (foreign) {
            left[text] = key;
        }
    }
    return left;
}

// The first button icon of a text ("{x}"; "{{" is a brace), empty for none.
std::string ButtonIcon(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            ++i;
            continue;
        }
        const size_t close = text.find('}', i);
        if (close != std::string::npos) {
            return text.substr(i, close - i + 1);
        }
    }
    return std::string();
}

// Pads that play as the scripted ones but whose buttons the prompts call by
// the keys of the whole keyboard, as when the keyboard is the only pad.
class tcKeyboardNamedPads final : public platform::PadCalls {
public:
    explicit tcKeyboardNamedPads(platform::PadCalls& pads) : pads(pads) {}
    bool Init() override { return pads.Init(); }
    void Shutdown() override { pads.Shutdown(); }
    std::uint32_t GetAttached() override { return pads.GetAttached(); }
    void GetChanges(std::uint32_t& inserted, std::uint32_t& removed) override { pads.GetChanges(inserted, removed); }
    platform::PadHandle Open(std::uint32_t port) override { return pads.Open(port); }
    void Close(platform::PadHandle handle) override { pads.Close(handle); }
    bool GetCapabilities(platform::PadHandle handle, platform::PadCapabilities& capabilities) override
    {
        return pads.GetCapabilities(handle, capabilities);
    }
    bool GetState(platform::PadHandle handle, platform::PadState& state) override
    {
        return pads.GetState(handle, state);
    }
    bool SendRumble(platform::PadHandle handle, platform::PadRumble& request) override
    {
        return pads.SendRumble(handle, request);
    }
    std::string GetButtonLabel(platform::PromptButton button) override
    {
        return platform::KeyboardPad::KeyName(platform::KeyboardLayout::Whole, button);
    }
    std::string GetPortButtonLabel(platform::PromptButton button, std::uint32_t) override
    {
        return GetButtonLabel(button);
    }

    platform::PadCalls& pads;
};

class tcTextReader : public FcTextWatch {
public:
    void Drawn(const FcFont&, const u16* text, float left, float top, float right, float bottom,
               float alpha) override
    {
        const std::string narrow = WithoutMarkups(Narrow(text));
        if (alpha < 0.02f || narrow.find_first_not_of(" \n") == std::string::npos) {
            return;
        }
        const std::string icon = keys_named ? ButtonIcon(Narrow(text)) : std::string();
        if (!icon.empty()) {
            faults.insert(where + ": the pad's button " + icon + " in \"" + Narrow(text) + "\"");
        }
        seen << narrow << "|";
        if (keys_named) {
            keyed_texts.insert(narrow);
        }
        std::istringstream words(narrow);
        std::string word;
        while (words >> word) {
            if (IsKey(word)) {
                faults.insert(where + ": the key \"" + word + "\" in place of its text");
            }
        }
        const auto english = left_in_english.find(Narrow(text));
        if (english != left_in_english.end()) {
            faults.insert(where + ": \"" + english->first + "\" (" + english->second + ") left in English");
        }
        // Every track the game ships is named, never "not recognised".
        if (narrow.find("This track is not recognised") != std::string::npos) {
            faults.insert(where + ": a shipped track is not recognised");
        }
        const bool onPicture = right > 0.0f && left < kPicture[0] && bottom > 0.0f && top < kPicture[1];
        if (onPicture && (left < -kEdgeSlack || right > kPicture[0] + kEdgeSlack || top < -kEdgeSlack ||
                          bottom > kPicture[1] + kEdgeSlack)) {
            std::ostringstream box;
            box << where << ": \"" << narrow << "\" cut by the picture's edge (" << left << ", " << top << " to "
                << right << ", " << bottom << ")";
            faults.insert(box.str());
        }
    }

    std::string where;
    // The keyboard is the pad: the prompts name keys, never a pad's button.
    bool keys_named = false;
    std::set<std::string> keyed_texts;
    std::set<std::string> faults;
    std::ostringstream seen;
    // The language's texts left in English, with their keys.
    tTexts left_in_english;
};

class ScreenTextWalk : public ScreenPicturesTest {
protected:
    void TearDown() override
    {
        FcTextWatch::Set(nullptr);
        qiWidget::frame_watch = nullptr;
        qcClient::sConnectedToServer = m_connected;
        if (gui != nullptr) {
            gui->SetMessageBox(nullptr);
            gui->storage_device = nullptr;
            gui->SetInputRecords(nullptr);
        }
        for (qsLocalPlayer& record : records) {
            record.controller = nullptr;
        }
        m_pads.Close();
        ScreenPicturesTest::TearDown();
    }

    // The walk's start: no race server, a pad in the first port (below).
    void Begin()
    {
        m_connected = qcClient::sConnectedToServer;
        qcClient::sConnectedToServer = 0;
        PlugPad();
    }

    // A pad in the first port, so that the pages of a player's controller
    // show its buttons.
    void PlugPad()
    {
        std::string error;
        ASSERT_TRUE(m_pads.Open("0 insert 0\n", error)) << error;
        m_pads.Poll();
        const qcInput* set = m_pads.Controllers();
        records[0].kind = qsLocalPlayer::kJoined;
        records[0].controller = set->controllers.count != 0 ? set->controllers[0] : nullptr;
        ASSERT_NE(records[0].controller, nullptr);
        gui->SetInputRecords(records);
    }

    // The game's fonts for the language, as the program loads them.
    static void LoadFonts(const char* language)
    {
        for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
            GetGameFonts().fonts[i] = LoadResource(FcFont::GetStaticClass(), GetGameFontFile(i, language));
        }
    }

    // The screen and its open box drawn once after frames of their updates;
    // the texts read, joined, so that a walk can tell when it came round.
    std::string Read(qiScreen& screen, u32 frames)
    {
        reader.seen.str("");
        for (u32 i = 0; i < frames; ++i) {
            screen.Update(kPictureStep, 1, 1.0f);
            if (gui->message_box != nullptr) {
                gui->message_box->Update(kPictureStep, 1, 1.0f);
            }
        }
        auto* device = static_cast<fcGraphicsDeviceXbox*>(m_device);
        EXPECT_TRUE(device->BeginFrame());
        FsViewport whole;
        whole.width = static_cast<s32>(device->GetWidth());
        whole.height = static_cast<s32>(device->GetHeight());
        FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
        screen.PreRender(kPictureStep, 1, 1.0f);
        batch.Begin(whole, FcTransform());
        screen.Render(kPictureStep, 1, 1.0f);
        if (gui->message_box != nullptr) {
            FlushGameFonts(GetGameFonts());
            gui->message_box->Render(kPictureStep, 1, 1.0f);
        }
        FlushGameFonts(GetGameFonts());
        batch.End();
        device->EndFrame();
        return reader.seen.str();
    }

    // Presses of the first direction until the screen comes back to what
    // it showed first (or takes no more), each read; at each place the
    // directions after it walk as well (pages, then their rows, then the
    // values of a row).
    void Walk(qiScreen& screen, const std::vector<int>& directions, u32 depth, const std::string& name)
    {
        if (depth >= directions.size()) {
            return;
        }
        const int direction = directions[depth];
        const std::string first = Read(screen, 1);
        for (u32 press = 0; press < kMostPresses; ++press) {
            const std::string where =
                name + ", " + std::to_string(press + 1) + (direction == qcGUI::kDown ? " down" : " right");
            reader.where = where;
            if (!screen.OnDirection(direction, 0, gui->GetInputRecord(0))) {
                break;
            }
            const std::string shown = Read(screen, kSettleFrames);
            Walk(screen, directions, depth + 1, where);
            if (shown == first) {
                break;
            }
        }
    }

    // The on-screen keyboard a new profile's name is typed on.
    void ReadKeyboard(qcProfileScreen& screen, const std::string& name)
    {
        qcTapeMenuWidget* tape = screen.tape;
        ASSERT_NE(tape, nullptr);
        for (u32 i = 0; i < tape->GetCount(); ++i) {
            tape->ScrollTo(i);
            if (NarrowName(tape->RingEntryFromNewest(tape->selected)->tag) == "default_text") {
                break;
            }
        }
        ASSERT_EQ(screen.OnAccept(0, gui->GetInputRecord(0)), 0) << name;
        ASSERT_NE(screen.keyboard, nullptr) << name;
        reader.where = name + ", the keyboard";
        Read(screen, kSettleFrames);
        screen.OnBack(0, gui->GetInputRecord(0));
    }

    // Every screen of the table entered, walked, and left; the profiles'
    // keyboard opened.
    void ReadEveryScreen(const std::string& language)
    {
        for (u32 index = 0; index < qcGUI::kScreenCount; ++index) {
            qiScreen* screen = gui->GetScreen(index);
            if (screen == nullptr) {
                continue;
            }
            const std::string name = language + " " + qcGUI::kScreenClasses[index];
            reader.where = name;
            screen->OnEnter(gui->video_queue);
            const u8 playing = gui->video_queue->playing;
            if (index == qcGUI::kScreenStart) {
                gui->video_queue->playing = 1;
            }
            Read(*screen, 20);
            Walk(*screen, {qcGUI::kRight, qcGUI::kDown, qcGUI::kRight}, 0, name);
            Walk(*screen, {qcGUI::kDown, qcGUI::kRight}, 0, name);
            gui->video_queue->playing = playing;
            if (auto* profiles = dynamic_cast<qcProfileScreen*>(screen)) {
                ReadProfileList(*profiles, name);
                ReadKeyboard(*profiles, name);
            }
            if (auto* films = dynamic_cast<qcMovieSelectScreen*>(screen)) {
                // A film playing: only its way back is drawn over it.
                reader.where = name + ", a film playing";
                films->playing = 1;
                Read(*screen, 0);
                films->playing = 0;
            }
            screen->OnLeave(gui->video_queue);
            gui->SetMessageBox(nullptr);
        }
    }

    // The saved profiles' list, when there are saves to load (its first
    // entry loads).
    void ReadProfileList(qcProfileScreen& screen, const std::string& name)
    {
        qcTapeMenuWidget* tape = screen.tape;
        if (tape == nullptr || storage.saves.empty()) {
            return;
        }
        tape->ScrollTo(0);
        screen.OnAccept(0, gui->GetInputRecord(0));
        reader.where = name + ", the saved profiles";
        Read(screen, kSettleFrames);
        Walk(screen, {qcGUI::kRight}, 0, reader.where);
        screen.OnBack(0, gui->GetInputRecord(0));
    }

    // The boxes of a replay's save over the replays: saving, and failed.
    void ReadReplaySaveBoxes(const std::string& language)
    {
        qiScreen* screen = gui->GetScreen(qcGUI::kScreenReplaySelect);
        ASSERT_NE(screen, nullptr);
        gui->current_screen = screen;
        for (const bool accepted : {true, false}) {
            storage.accept_saves = accepted;
            reader.where = language + (accepted ? " saving a replay" : " a replay's save failed");
            qcGUIStorage::qsReplayHeader header;
            header.track = "oval";
            // Any object stands for the replay: the storage keeps no data,
            // and the request destroys it when it ends.
            gui->RequestReplaySave(qcMessageWidget::Create(), header);
            gui->SaveReplay();
            EXPECT_NE(gui->message_box, nullptr) << reader.where;
            Read(*screen, kSettleFrames);
            gui->SetMessageBox(nullptr);
            gui->ClearReplaySaveRequest();
            screen->dialog_state = 0;
        }
        gui->current_screen = nullptr;
        storage.accept_saves = true;
    }

    tcTextReader reader;
    qsLocalPlayer records[qcGUI::kLocalRecords];
    tsMemoryStorage storage;

private:
    tsScriptedPadSet m_pads;
    u8 m_connected = qcClient::sConnectedToServer;
};

TEST_F(ScreenTextWalk, NoKeyAndNoCutTextOnAnyScreenInAnyLanguage)
{
    if (!OpenWithMedia()) {
        GTEST_SKIP() << "no headless device";
    }
    Begin();
    gui->storage_device = &storage;
    FcTextWatch::Set(&reader);
    for (const char* language : kLanguages) {
        ASSERT_TRUE(GetLocalisedStringRegistry().Load(FcString("text/") + language + ".csv")) << language;
        reader.left_in_english = LeftInEnglish(language);
        LoadFonts(language);
        ReadEveryScreen(language);
        ReadReplaySaveBoxes(std::string(language));
    }
    FcTextWatch::Set(nullptr);
    std::string report;
    for (const std::string& fault : reader.faults) {
        report += fault + "\n";
    }
    EXPECT_TRUE(reader.faults.empty()) << reader.faults.size() << " texts a player should not meet:\n" << report;
}

// Texts no screen of the walk shows (the race's HUD, the loading screen's
// tips, the films' and the service's messages) are each language's own as
// well: none is left in English where another language has its own.
TEST(ScreenTexts, NoLanguageLeavesATextInEnglish)
{
    for (const char* language : kLanguages) {
        std::string report;
        for (const auto& [text, key] : LeftInEnglish(language)) {
            report += "  " + key + ": \"" + text + "\"\n";
        }
        EXPECT_TRUE(report.empty()) << language << " texts left in English:\n" << report;
    }
}

// The controller page as a German player sees it (the longest words of
// the five): its layout's name and every button's action in words, inside
// the picture.
TEST_F(ScreenTextWalk, TheControllerPageNamesItsActionsInGerman)
{
    if (!OpenWithMedia()) {
        GTEST_SKIP() << "no headless device";
    }
    PlugPad();
    ASSERT_TRUE(GetLocalisedStringRegistry().Load(FcString("text/german.csv")));
    LoadFonts("german");
    qiScreen* options = gui->GetScreen(qcGUI::kScreenOptionsMenu);
    ASSERT_NE(options, nullptr);
    for (qiWidget* widget : options->widgets) {
        if (auto* title = CastObject<qcTitleWidget>(widget)) {
            title->show_status = false;
        }
    }
    options->OnEnter(gui->video_queue);
    FcTextWatch::Set(&reader);
    reader.where = "german controller page";
    for (u32 i = 0; i < 2; ++i) {
        ASSERT_TRUE(options->OnDirection(qcGUI::kRight, 0, gui->GetInputRecord(0)));
    }
    const platform::PngImage drawn = Draw(*options, 20);
    FcTextWatch::Set(nullptr);
    options->OnLeave(gui->video_queue);
    EXPECT_NE(reader.seen.str().find("Bremse"), std::string::npos) << reader.seen.str();
    EXPECT_TRUE(reader.faults.empty()) << *reader.faults.begin();
    Compare(drawn, "options_controller_german.png");
}

// The keyboard as the pad: every prompt of every screen, its menus and
// boxes, the on-screen keyboard, the saved replays' list (one replay kept),
// the saved profiles' list (one profile kept), the film player and the
// credits names the keys, never a pad's button.
TEST_F(ScreenTextWalk, NoPadButtonOnAnyScreenWhileTheKeyboardIsThePad)
{
    if (!OpenWithMedia()) {
        GTEST_SKIP() << "no headless device";
    }
    Begin();
    tcKeyboardNamedPads keys(platform::GetPadCalls());
    platform::SetPadCalls(&keys);
    // A profile to load and a replay to watch.
    storage.AddSave("ADA", 1, FsFileTime{2026, 1, 1, 10, 0, 0});
    tsMemoryStorage::tsSave replay;
    replay.name = "REPLAY01";
    storage.saves.push_back(replay);
    gui->storage_device = &storage;
    reader.keys_named = true;
    FcTextWatch::Set(&reader);
    ASSERT_TRUE(GetLocalisedStringRegistry().Load(FcString("text/english.csv")));
    LoadFonts("english");
    ReadEveryScreen("english");
    ReadReplaySaveBoxes("english");
    FcTextWatch::Set(nullptr);
    platform::SetPadCalls(&keys.pads);
    // The saved replays' and the profiles' delete under its key, and back
    // under its own: no hint names two keys in a row ("Backspace X Delete"
    // reads as Backspace deleting).
    EXPECT_EQ(reader.keyed_texts.count("X Delete"), 1u);
    EXPECT_EQ(reader.keyed_texts.count("Backspace Back"), 1u);
    const char* const keyNames[] = {"Enter", "Backspace", "X", "Y", "Escape", "Tab", "Left Shift", "Space"};
    for (const std::string& text : reader.keyed_texts) {
        // Back and cancel always with their key.
        EXPECT_TRUE(text != "Back" && text != "Cancel") << "\"" << text << "\" names no key";
        for (const char* first : keyNames) {
            for (const char* second : keyNames) {
                EXPECT_NE(text.rfind(std::string(first) + " " + second + " ", 0), 0u) << text;
            }
        }
    }
    std::string report;
    for (const std::string& fault : reader.faults) {
        report += fault + "\n";
    }
    EXPECT_TRUE(reader.faults.empty()) << reader.faults.size() << " prompts that name a pad's button:\n" << report;
}

// Every screen of the table as it opens: a tape that is not scrolled shows
// its first tile at its home, and every panel's frame (its line, half the
// border out) stands inside the title-safe area; bands across the whole
// screen aside.
TEST_F(ScreenTextWalk, EveryTileAndPanelStandsInsideTheTitleSafeArea)
{
    if (!OpenWithMedia()) {
        GTEST_SKIP() << "no headless device";
    }
    Begin();
    gui->storage_device = &storage;
    ASSERT_TRUE(GetLocalisedStringRegistry().Load(FcString("text/english.csv")));
    LoadFonts("english");
    static std::vector<std::array<float, 4>> frames;
    qiWidget::frame_watch = [](float left, float top, float right, float bottom) {
        frames.push_back({left, top, right, bottom});
    };
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    const qsDisplayMode& mode = metrics.display_mode;
    const float safe[4] = {static_cast<float>(mode.safe_left), static_cast<float>(mode.safe_top),
                           static_cast<float>(mode.safe_right), static_cast<float>(mode.safe_bottom)};
    for (u32 index = 0; index < qcGUI::kScreenCount; ++index) {
        qiScreen* screen = gui->GetScreen(index);
        if (screen == nullptr) {
            continue;
        }
        const std::string name = qcGUI::kScreenClasses[index];
        screen->OnEnter(gui->video_queue);
        const u8 playing = gui->video_queue->playing;
        if (index == qcGUI::kScreenStart) {
            gui->video_queue->playing = 1;
        }
        frames.clear();
        Read(*screen, 30);
        gui->video_queue->playing = playing;
        for (const std::array<float, 4>& f : frames) {
            if (f[0] <= 0.0f && f[2] >= static_cast<float>(metrics.width)) {
                continue;
            }
            // A pixel's slack: the frame's line stands about half its border out.
            EXPECT_TRUE(f[0] >= safe[0] - kEdgeSlack && f[1] >= safe[1] - kEdgeSlack && f[2] <= safe[2] + kEdgeSlack &&
                        f[3] <= safe[3] + kEdgeSlack)
                << name << ": a panel from (" << f[0] << ", " << f[1] << ") to (" << f[2] << ", " << f[3]
                << ") outside the title-safe area (" << safe[0] << ", " << safe[1] << ") to (" << safe[2] << ", "
                << safe[3] << ")";
        }
        for (qiWidget* widget : screen->widgets) {
            const auto* tape = CastObject<qcTapeMenuWidget>(widget);
            if (tape == nullptr || tape->GetCount() == 0) {
                continue;
            }
            // Not scrolled: the window starts at the first (oldest) entry.
            if (tape->GetCount() - 1 - tape->selected == tape->cursor) {
                EXPECT_GE(tape->tape_x, qcTapeMenuWidget::HomeX()) << name << ": the first tile cut off";
            }
        }
        screen->OnLeave(gui->video_queue);
        gui->SetMessageBox(nullptr);
    }
    qiWidget::frame_watch = nullptr;
}

}  // namespace
