#pragma once

// What the gallery's tests share: the GUI with its screens over the test's
// devices, a small gallery table, replay saves written as the GUI's replay
// save writes them, and a volume in memory that holds a credits file.
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FiFileVolume.h"
#include "gui/qcGUIStorage.h"
#include "services/resource/FiResource.h"
#include "tests/screens/FrontEndTestSupport.h"
#include "tests/screens/ProgressTestSupport.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <string>
#include <vector>

// Files in memory by name; everything else is missing.
class tsMemoryVolume : public FiFileVolume {
public:
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return FiFileVolume::GetStaticClass(); }
    void Initialise(int) override {}
    void SetBasePath(const FcString&) override {}
    const FcString& GetBasePath() const override { return FcString::GetEmpty(); }
    void SetWritable(bool) override {}
    bool IsWritable() const override { return false; }
    FiInputFile* OpenRead(const FcString& name) override
    {
        for (const auto& [path, bytes] : files) {
            if (path == name.GetChars()) {
                return new (std::nothrow) FcMemoryInputFile(bytes.data(), static_cast<u32>(bytes.size()));
            }
        }
        return nullptr;
    }
    FiOutputFile* OpenWrite(const FcString&) override { return nullptr; }
    bool IsFile(const FcString&) override { return false; }
    bool IsDirectory(const FcString&) override { return false; }
    bool GetFileSize(const FcString&, u32&) override { return false; }
    bool GetFileTime(const FcString&, FsFileTime&) override { return false; }
    bool GetNativePath(const FcString&, FcString&) override { return false; }
    void ListFiles(const FcString&, const FcString&, FcArray<FcString>&) override {}
    void ListDirectories(const FcString& folder, FcArray<FcString>& names) override
    {
        if (folder == FcString("tracks/")) {
            for (const std::string& track : tracks) {
                names.Add(FcString(("tracks/" + track + "/").c_str()));
            }
        }
    }
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> tracks;
};

// Categories: "0" (the root's own, open), "pictures" and "locked" at the
// root ("locked" opens with gold in the event "first"), "sketches" inside
// "pictures". Images: "poster" at the root, "ridge" and "oval" in
// "pictures"; films "intro" (two dots), "loop" (none) and "secret" (locked).
inline const char* const kGalleryText =
    "<gallery>"
    "<category><name>0</name></category>"
    "<category><name>pictures</name><parent_id>0</parent_id><thumb>pictures.fab</thumb>"
    "<flavour_text>pictures_flavour</flavour_text></category>"
    "<category><name>locked</name><parent_id>0</parent_id><thumb>locked.fab</thumb>"
    "<unlock_key><medal>gold</medal><prerequisite_id>first</prerequisite_id></unlock_key></category>"
    "<category><name>sketches</name><parent_id>pictures</parent_id><thumb>sketches.fab</thumb></category>"
    "<bonus><type>image</type><name>poster</name><filename>poster.fab</filename><category_id>0</category_id></bonus>"
    "<bonus><type>image</type><name>ridge</name><filename>ridge.fab</filename><category_id>pictures</category_id>"
    "</bonus>"
    "<bonus><type>image</type><name>oval</name><filename>oval.fab</filename><category_id>pictures</category_id>"
    "</bonus>"
    "<bonus><type>movie</type><name>secret</name><filename>secret.xmv</filename><category_id>locked</category_id>"
    "</bonus>"
    "<bonus><type>movie</type><name>intro</name><filename>intro.final.xmv</filename><category_id>0</category_id>"
    "</bonus>"
    "<bonus><type>movie</type><name>loop</name><filename>loop</filename><category_id>0</category_id></bonus>"
    "</gallery>";

inline const char* const kFirstEventText =
    "<championship><event id=\"first\"><track_list><track laps=\"2\">dud-azu</track></track_list></event>"
    "</championship>";

inline std::string Narrow(const FcUnicodeString& text)
{
    return NarrowName(text);
}

// The entries' titles, left to right.
inline std::vector<std::string> Titles(const qcTapeMenuWidget& tape)
{
    std::vector<std::string> out;
    for (u32 i = 0; i < tape.entries.count; ++i) {
        out.push_back(Narrow(tape.entries[i].title));
    }
    return out;
}

inline const qsTapeMenuEntry& Selected(const qcTapeMenuWidget& tape)
{
    return *tape.RingEntryFromNewest(tape.selected);
}

class GalleryTest : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        qcProgress::ClearDefinitions();
        ASSERT_TRUE(ReadGalleryText(kGalleryText));
        ASSERT_TRUE(ReadChampionshipText(kFirstEventText));
        gui->locked_record = &records[0];
        m_profileName = qcProgress::GetProgressDatabase().profile_name;
    }
    void TearDown() override
    {
        if (m_volume != nullptr) {
            FiFileVolume* volume = FcFileVolumeList::Instance().PopFront();
            EXPECT_EQ(volume, m_volume);
            m_volume->Destroy();
        }
        qcProgress::ClearDefinitions();
        qcProgress::GetProgressDatabase().profile_name = m_profileName;
        // Content warnings are said once per name: each test hears its own.
        ForgetContentWarnings();
        FrontEndTest::TearDown();
    }
    // A file the screens find through the volumes.
    void PutFile(const std::string& name, const std::string& bytes) { Volume().files.push_back({name, bytes}); }
    tsMemoryVolume& Volume()
    {
        if (m_volume == nullptr) {
            m_volume = new (std::nothrow) tsMemoryVolume;
            FcFileVolumeList::Instance().PushFront(m_volume);
        }
        return *m_volume;
    }
    // A replay save as the GUI writes one: its information record, then the
    // marker changed or the record cut when asked.
    void AddReplay(const std::string& name, const char* track, float seconds, FsFileTime time, u32 marker = 2,
                   u32 cutTo = 0xFFFFFFFFu)
    {
        FcMemoryOutputArchive out;
        qcGUIStorage::WriteReplayHeader(out, FcString(track), seconds, 3, 1);
        std::vector<u8> bytes(out.Data(), out.Data() + out.Size());
        bytes[0] = static_cast<u8>(marker);
        if (cutTo < bytes.size()) {
            bytes.resize(cutTo);
        }
        tsMemoryStorage::tsSave save;
        save.name = name;
        save.extra = bytes;
        save.time = time;
        storage.saves.push_back(save);
    }
    template <typename Screen>
    Screen* Screen_(u32 index)
    {
        return dynamic_cast<Screen*>(gui->GetScreen(index));
    }

private:
    tsMemoryVolume* m_volume = nullptr;
    FcUnicodeString m_profileName;
};
