// Content files that the game goes on without when they cannot be used: each
// damaged variant is said on standard error ("warning: FILE: damaged, going
// on without it (REASON)") and the loader falls back to nothing or its
// defaults; the good file loads without a word.
#include "HudTestSupport.h"

#include "client/app/qcClientApp.h"
#include "client/input/qcInput.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/SettingsFiles.h"
#include "platform/settings/PlatformSettings.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/crowds/qcCrowdItem.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/engine/qcEngineConeModelItem.h"
#include "track/qcClientTrack.h"
#include "track/qcEffectsArchive.h"
#include "track/qcTrackTweaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tBytes = std::vector<u8>;

// A missing file gives an empty list and no error; the test of the damaged files asserts that the
// good bytes are not empty before damaging them.
tBytes ReadContent(const std::string& name)
{
    std::ifstream in(GeneratedContentFolder() + "/" + name, std::ios::binary);
    return tBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Only the characters are taken, without a closing zero, as they would lie in a file.
tBytes Text(const std::string& text)
{
    return tBytes(text.begin(), text.end());
}

// The ways a file is damaged: cut short, overwritten in its middle, or a
// sound object file of another class in its place.
tBytes CutShort(const tBytes& good)
{
    // Whole-number division: 100 bytes leave the first 33, so the file starts well and breaks off.
    return tBytes(good.begin(), good.begin() + static_cast<long>(good.size() / 3));
}

tBytes Scrambled(const tBytes& good)
{
    tBytes bytes = good;
    // The length and the first 8 bytes stay, so the fault lies past the start. Bytes 8 to 199 are
    // replaced by a value that follows the position: byte 8 becomes 0xA5 ^ 8 = 0xAD.
    for (size_t i = 8; i < bytes.size() && i < 200; ++i) {
        bytes[i] = static_cast<u8>(0xA5 ^ i);
    }
    return bytes;
}

// Takes the good bytes only to fit the shape of the other damage functions; what it returns does
// not depend on them.
tBytes OtherClass(const tBytes&)
{
    return ReadContent("graphics/models/sky_dome.fab");
}

// Builds a well-formed object of the right class with a single field, so a refusal must come from
// the value. The value is passed as text because "nan" and "inf" are among those tried.
tBytes TweaksWith(const std::string& field, const std::string& value)
{
    return Text("<p_root type = \"FiObject*\" index = \"1\" module = \"Quintavale\" class = \"qcTrackTweaks\">\n"
                "\t<" + field + " type = \"FtFloat32\">" + value + "</" + field + ">\n</p_root>\n");
}

// One loader of the content: it loads the file the volume holds and answers
// whether it got the file's object (false: it goes on without it).
struct sLoader {
    // Serves both as the key LoaderOf compares and as the name expected in the warning, so it must
    // be spelled exactly as the loader reports it.
    const char* file;
    std::function<bool()> load;
};

// Counts as loaded only if LoadScenery agrees and the list is really there. The answer is taken
// before the track is destroyed, since the list is read through the track.
bool LoadRenderList()
{
    qcClientTrack* track = qcClientTrack::Create();
    track->SetName(FcString("oval"));
    const bool loaded = track->LoadScenery() && track->p_render_list != nullptr;
    track->Destroy();
    return loaded;
}

// Checks the fallback as well as the answer: even when loading fails, the track must hold a tweaks
// object whose values pass CheckValues.
bool LoadTweaks()
{
    qcClientTrack* track = qcClientTrack::Create();
    track->SetName(FcString("oval"));
    const bool loaded = track->LoadTweaks();
    // Whatever the file held, the track draws with usable values.
    FcString why;
    // The ASSERT macros return without a value and cannot be used in a function that returns bool,
    // so the null case is guarded by hand below.
    EXPECT_NE(track->p_tweaks, nullptr);
    if (track->p_tweaks != nullptr) {
        EXPECT_TRUE(track->p_tweaks->CheckValues(why)) << why.GetChars();
    }
    track->Destroy();
    return loaded;
}

// The archive is reached through the class and not through an object, so it is unloaded before
// returning; otherwise the next call could find this one's.
bool LoadEffectsArchive()
{
    qcEffectsArchive::Load();
    const bool loaded = qcEffectsArchive::GetCurrent() != nullptr;
    qcEffectsArchive::Unload();
    return loaded;
}

bool LoadCrowdResources()
{
    qcCrowdManager* crowds = qcCrowdManager::Create();
    FcPOD32Array<qcCrowdItem*> markers;
    // No markers are needed, as only the resource file of the folder matters here. Success is read
    // from p_effects_data.
    crowds->Initialise(markers, FcString("graphics/sfx/tracks/oval/"), 0, 0, 0);
    const bool loaded = crowds->p_effects_data != nullptr;
    crowds->Destroy();
    return loaded;
}

bool LoadEngineScenes()
{
    // The scenes are shared through the class, so they are released whatever the answer, and the
    // next variant starts from none.
    const bool loaded = qcEngineConeModelItem::LoadSharedScenes();
    qcEngineConeModelItem::ReleaseSharedScenes();
    return loaded;
}

bool LoadEmitterSettings()
{
    // The settings are asked for without the ".fab" that the table and the warning carry. A loaded
    // object belongs to the caller and is destroyed here; afterwards the pointer is only compared
    // with null.
    FiObject* settings = LoadSettingsObject(FcString("particles/emitters/burst"), FsEmitterSettings::GetStaticClass());
    if (settings != nullptr) {
        settings->Destroy();
    }
    return settings != nullptr;
}

const sLoader kLoaders[] = {
    {"tracks/oval/oval_render.fab", LoadRenderList},
    {"tracks/oval/tweaks.xml", LoadTweaks},
    {"graphics/effects_archive.fab", LoadEffectsArchive},
    {"graphics/sfx/tracks/oval/crowd_resources.fab", LoadCrowdResources},
    {"graphics/sfx/engine_scenes.fab", LoadEngineScenes},
    {"particles/emitters/burst.fab", LoadEmitterSettings},
};

// A reference must be returned even for an unknown file, so the failure is recorded and the first
// loader stands in; the test has failed by then.
const sLoader& LoaderOf(const std::string& file)
{
    for (const sLoader& loader : kLoaders) {
        if (file == loader.file) {
            return loader;
        }
    }
    ADD_FAILURE() << "no loader for " << file;
    return kLoaders[0];
}

} // namespace

TEST(DamagedContentWarning, EachDamagedFileIsSaidAndTheGameGoesOnWithoutIt)
{
    struct sVariant {
        const char* file;
        const char* what;
        // Gets the good bytes and gives the ones to be written. The variants that build their own
        // text ignore what they are given.
        std::function<tBytes(const tBytes&)> damage;
        const char* reason;  // a part of the reason said
    };
    const sVariant variants[] = {
        {"tracks/oval/oval_render.fab", "cut short", CutShort, ""},
        {"tracks/oval/oval_render.fab", "scrambled", Scrambled, ""},
        {"tracks/oval/oval_render.fab", "another class", OtherClass, "fcRenderListXbox is expected"},
        {"tracks/oval/tweaks.xml", "cut short", CutShort, ""},
        {"tracks/oval/tweaks.xml", "another class",
         [](const tBytes&) {
             // The tweaks are an XML file, so the wrong class comes as sound XML too: it parses,
             // and only its class is not the one wanted.
             return Text("<p_root type = \"FiObject*\" index = \"1\" module = \"Quintavale\" class = \"qcInput\"/>\n");
         },
         ""},
        {"tracks/oval/tweaks.xml", "far clip not a number", [](const tBytes&) { return TweaksWith("far_clip", "nan"); },
         "far_clip"},
        {"tracks/oval/tweaks.xml", "far clip zero", [](const tBytes&) { return TweaksWith("far_clip", "0"); },
         "far_clip = 0"},
        {"tracks/oval/tweaks.xml", "fog end infinite", [](const tBytes&) { return TweaksWith("fog_end", "inf"); },
         "fog_end"},
        {"tracks/oval/tweaks.xml", "negative exposure",
         [](const tBytes&) { return TweaksWith("default_exposure", "-1"); }, "default_exposure"},
        {"graphics/effects_archive.fab", "cut short", CutShort, ""},
        {"graphics/effects_archive.fab", "another class", OtherClass, "qcEffectsArchive is expected"},
        {"graphics/sfx/tracks/oval/crowd_resources.fab", "cut short", CutShort, ""},
        {"graphics/sfx/tracks/oval/crowd_resources.fab", "another class", OtherClass, "qcCrowdEffectsData is expected"},
        {"graphics/sfx/engine_scenes.fab", "cut short", CutShort, ""},
        {"graphics/sfx/engine_scenes.fab", "another class", OtherClass, ""},
        {"particles/emitters/burst.fab", "cut short", CutShort, ""},
        {"particles/emitters/burst.fab", "another class", OtherClass, ""},
    };
    // Stays mounted for the whole test; each variant lays only its one damaged file over it, so
    // whatever else a loader needs is still the good copy.
    ScopedContentVolume content(GeneratedContentFolder());
    // The good files load, silently.
    for (const sLoader& loader : kLoaders) {
        // Clears the record of earlier warnings, so the captured text is judged for this load
        // alone.
        ForgetContentWarnings();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(loader.load()) << loader.file;
        const std::string said = testing::internal::GetCapturedStderr();
        // Only a warning that names this loader's own file fails here; other text on standard
        // error is let through.
        EXPECT_EQ(said.find(std::string("warning: ") + loader.file), std::string::npos) << said;
    }
    for (const sVariant& v : variants) {
        SCOPED_TRACE(std::string(v.file) + ", " + v.what);
        const tBytes good = ReadContent(v.file);
        ASSERT_FALSE(good.empty());
        ScratchFolder scratch("damaged-content");
        const tBytes damaged = v.damage(good);
        scratch.Write(v.file, damaged.data(), damaged.size());
        // Mounted after the full content, and its copy must be the one found. Declared after
        // scratch, so it is unmounted before the scratch folder goes.
        ScopedContentVolume front(scratch.Path());
        ForgetContentWarnings();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LoaderOf(v.file).load());
        const std::string said = testing::internal::GetCapturedStderr();
        // Stops at the opening bracket because the reason differs per variant; its expected part
        // is searched for separately.
        const std::string expected = std::string("warning: ") + v.file + ": damaged, going on without it (";
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_NE(said.find(v.reason), std::string::npos) << said;
    }
    ForgetContentWarnings();
}

namespace {

// A controller set of 5,000 controllers, far more than a console has ports.
std::string FiveThousandControllers(const std::string& head)
{
    // The count matches the items that follow, so the file is sound in form and must be refused
    // for its size alone.
    std::string text = head + "<controllers type=\"FcPOD32Array\"><item_count type=\"FtNat32\">5000</item_count>";
    for (int i = 0; i < 5000; ++i) {
        // The root object has index 1, so the controllers take 2 to 5001 and each is an object of
        // its own.
        text += "<item type=\"FiObject*\" index=\"" + std::to_string(i + 2) +
                "\" module=\"Quintavale\" class=\"qcXboxController\"><controller_name type=\"FcString&amp;\">XBox "
                "Gamepad0</controller_name></item>";
    }
    return text + "</controllers></p_root>";
}

} // namespace

// The controller set "input.ini": every damaged form is said and read as
// the empty set (a missing file is the empty set without a word).
TEST(DamagedContentWarning, ADamagedControllerSetIsSaidAndReadAsEmpty)
{
    // Leaves the root element open; the variants built on it either close it or stop inside it.
    const std::string head = "<p_root type=\"FiObject*\" index=\"1\" module=\"Quintavale\" class=\"qcInput\">";
    struct sVariant {
        const char* what;
        std::string text;
    };
    const sVariant variants[] = {
        {"cut short", head + "<controllers"},
        {"another class", "<p_root type=\"FiObject*\" index=\"1\" module=\"Quintavale\" class=\"qcTrackTweaks\"/>"},
        {"a count of 4,000,000,000",
         head + "<controllers type=\"FcPOD32Array\"><item_count type=\"FtNat32\">4000000000</item_count>"
                "</controllers></p_root>"},
        {"5,000 controllers", FiveThousandControllers(head)},
        {"not text at all", std::string("\x01\x02\x03\xff\xfe", 5)},
    };
    for (const sVariant& v : variants) {
        SCOPED_TRACE(v.what);
        ScratchFolder scratch("damaged-input");
        scratch.Write("input.ini", reinterpret_cast<const u8*>(v.text.data()), v.text.size());
        ScopedContentVolume front(scratch.Path());
        ForgetContentWarnings();
        testing::internal::CaptureStderr();
        // Must give a set even when the file is useless, so callers need not handle null for
        // damage. The test installs no input device, so no controller can come from a scan.
        qcInput* set = qcInput::LoadSettings();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->controllers.count, 0u);
        set->Destroy();
        EXPECT_NE(said.find("warning: input.ini: damaged, going on without it ("), std::string::npos) << said;
    }
    // An existing folder without input.ini stands for the missing file. The whole of standard
    // error is compared here, so any word at all fails.
    ScratchFolder empty("no-input");
    ScopedContentVolume front(empty.Path());
    ForgetContentWarnings();
    testing::internal::CaptureStderr();
    qcInput* set = qcInput::LoadSettings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(set, nullptr);
    set->Destroy();
    ForgetContentWarnings();
}

// The console language's text file, damaged: said, and the game goes on in
// English rather than show keys.
TEST(DamagedContentWarning, ADamagedLanguageFileGivesWayToEnglish)
{
    // The settings and the texts are the program's: put back afterwards.
    tHudTexts texts;
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    // Whether a setting exists is noted apart from its value, because Get answers with its default
    // for a missing one. At the end, a setting that was not there must be left unset.
    const bool hadLanguage = settings.Has("language");
    const bool hadRegion = settings.Has("region");
    const std::string language = settings.Get("language", "");
    const std::string region = settings.Get("region", "");
    settings.Set("language", "french");
    settings.Set("region", "world");
    struct sVariant {
        const char* what;
        std::string text;
        const char* reason;
    };
    // The first text has a comma and a line end among its control bytes, so it must be refused for
    // those bytes and not for lacking the form of a line. Its length is given outright as 8.
    const sVariant variants[] = {
        {"not text", std::string("\x01\x02\x03\x04,\x05\x06\n", 8), "not a text file"},
        {"empty", "", "empty, no texts"},
        {"no key and text", "just words\n", "no line KEY,TEXT"},
    };
    for (const sVariant& v : variants) {
        SCOPED_TRACE(v.what);
        ScratchFolder scratch("damaged-language");
        // One key is enough: "Start" appears in this file alone, so finding it later proves that
        // the English texts were loaded.
        const std::string english = "menu_start,Start\n";
        scratch.Write("text/english.csv", reinterpret_cast<const u8*>(english.data()), english.size());
        scratch.Write("text/french.csv", reinterpret_cast<const u8*>(v.text.data()), v.text.size());
        ScopedContentVolume content(scratch.Path());
        qcClientApp* app = qcClientApp::Create();
        ForgetContentWarnings();
        testing::internal::CaptureStderr();
        // The damage must not stop the start: the stage still answers true and only the warning
        // tells of it.
        EXPECT_TRUE(app->StartPreamble());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("warning: text/french.csv: damaged, going on without it ("), std::string::npos) << said;
        EXPECT_NE(said.find(v.reason), std::string::npos) << said;
        EXPECT_STREQ(GetLocalisedStringRegistry().Lookup(FcString("menu_start")).GetChars(), "Start");
        // The stage's stop leaves no text behind for what runs next.
        app->StopPreamble();
        // A key without a text is answered with the key itself, which shows that the registry was
        // emptied.
        EXPECT_STREQ(GetLocalisedStringRegistry().Lookup(FcString("menu_start")).GetChars(), "menu_start");
        app->Destroy();
    }
    ForgetContentWarnings();
    // Both are unset first and then set again only if they were there before, so the values of
    // this test cannot remain.
    settings.Unset("language");
    settings.Unset("region");
    if (hadLanguage) {
        settings.Set("language", language);
    }
    if (hadRegion) {
        settings.Set("region", region);
    }
}
