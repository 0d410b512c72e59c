/*
 * Checks how client tracks and blade proxies are read from files, both from the generated content
 * and from small seed files held in memory. A good file must give a complete object. A bad one
 * must give null, an error naming the file and the field at fault, and nothing left behind, which
 * is checked through the current common track or the count of live proxies. A client track brings
 * a common track with it, a global that is released separately after the client track has been
 * destroyed.
 */
#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/ClientTrackFiles.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads a whole seed file as raw bytes. A file that cannot be opened gives an empty string, not an
// error, so callers assert that the result is not empty before they parse it.
std::string Seed(const std::string& target, const std::string& name)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// Loads by name through the mounted content and checks the counts of the imported lists along with
// the scene.
TEST(ClientTrackFiles, TheGeneratedTrackLoadsWithItsClientPart)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FcString error;
    qcClientTrack* track = LoadClientTrack("oval", error);
    ASSERT_NE(track, nullptr) << error.GetChars();
    ASSERT_NE(track->p_scene, nullptr);
    // PostLoad puts the track's generated camera first among the items.
    ASSERT_NE(track->p_scene->p_item, nullptr);
    EXPECT_STREQ(track->p_scene->p_item->GetName().GetChars(), "CAM_GeneratedTrack");
    EXPECT_EQ(track->skies.count, 2u);
    EXPECT_EQ(track->static_sounds_import.count, 2u);
    EXPECT_EQ(track->ambient_sounds_import.count, 2u);
    // Equal counts mean one visibility word per segment, which is the block size for one to eight
    // static models.
    EXPECT_EQ(track->visibility.count, qcCommonTrack::GetCurrent()->segments.count);
    track->Destroy();
    // Loading also made a common track the current one. It is released in a separate call, after
    // the client track, and must leave no current track for the next test.
    ReleaseCommonTrack();
    EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
}

// Each seed holds one bad reference. Besides the null result, the common track must be gone too,
// or a refused file would leave half a track as the current one.
TEST(ClientTrackFiles, BadReferencesAreRefusedByFieldLeavingNoTrack)
{
    struct Case {
        const char* seed;
        const char* field;
    } cases[] = {
        {"sky_in_scene", "skies"},
        {"crowd_outside", "crowds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::string bytes = Seed("client_track_file", c.seed);
        ASSERT_FALSE(bytes.empty());
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FcString error;
        // The short name "bad" is expanded to tracks/bad/bad.fab, the path looked for in the error
        // below.
        EXPECT_EQ(ReadClientTrack(&file, "bad", error), nullptr);
        const std::string text = error.GetChars();
        EXPECT_NE(text.find("tracks/bad/bad.fab"), std::string::npos) << text;
        EXPECT_NE(text.find(c.field), std::string::npos) << text;
        EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
    }
    // The same file with its references in order loads.
    const std::string good = Seed("client_track_file", "straight_client");
    FcMemoryInputFile file(good.data(), static_cast<u32>(good.size()));
    FcString error;
    qcClientTrack* track = ReadClientTrack(&file, "good", error);
    ASSERT_NE(track, nullptr) << error.GetChars();
    track->Destroy();
    ReleaseCommonTrack();
}

// Runs good and bad proxy files, in both .fab and .xml form, through the same reader. The field
// column is text that the error must contain, or null for a file that has to load.
TEST(ClientTrackFiles, BladeProxyFiles)
{
    struct Case {
        const char* seed;
        const char* field;  // null: loads
    } cases[] = {
        {"radazer_proxy.fab", nullptr},
        {"vivez_proxy.xml", nullptr},
        {"names_a_track.xml", "p_track"},
        // Refused by the reader, before any PostLoad walks the scene.
        {"child_without_parent.xml", "p_first_child: a child does not name the node as its parent"},
        {"truncated.fab", "beyond the end of the file"},
    };
    // Taken once before the loop and compared after every case, so a proxy leaked by a refused
    // file shows up at the case that caused it.
    const u32 before = qcBladeProxy::GetLiveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::string bytes = Seed("blade_proxy_file", c.seed);
        ASSERT_FALSE(bytes.empty());
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FcString error;
        // The bytes come from memory; the name is passed beside them and has to turn up in the
        // error text.
        const std::string name = std::string("blades/test/") + c.seed;
        qcBladeProxy* proxy = ReadBladeProxyFile(&file, name.c_str(), error);
        if (c.field == nullptr) {
            ASSERT_NE(proxy, nullptr) << error.GetChars();
            ASSERT_NE(proxy->p_avatar, nullptr);
            EXPECT_TRUE(proxy->prediction);
            proxy->Destroy();
        } else {
            EXPECT_EQ(proxy, nullptr);
            const std::string text = error.GetChars();
            EXPECT_NE(text.find(name), std::string::npos) << text;
            EXPECT_NE(text.find(c.field), std::string::npos) << text;
        }
        EXPECT_EQ(qcBladeProxy::GetLiveCount(), before);
    }
}

TEST(ClientTrackFiles, EveryGeneratedBladeProxyCarriesItsHull)
{
    // The hull is the avatar's first model item outside the pilot, a model
    // of its own in every proxy, resting on the avatar's origin, nose ahead
    // and the engine (at z -4) behind it.
    ScopedContentVolume content(GeneratedContentFolder());
    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        SCOPED_TRACE(blade);
        FcString error;
        qcBladeProxy* proxy = LoadBladeProxyFile(qcBladeCatalogue::GetProxyFileName(blade), error);
        ASSERT_NE(proxy, nullptr) << error.GetChars();
        FcModelItem* item = nullptr;
        // Both loops also test item, so the search ends at the first model found and does not run
        // on to a later one.
        for (FcSceneNodeIterator it(proxy->p_avatar); it.current != nullptr && item == nullptr; it.Next()) {
            // Passes over the pilot's node, whose own model must not be taken for the hull.
            if (it.current == proxy->p_character) {
                continue;
            }
            for (FiSceneItem* i = it.current->p_item; i != nullptr && item == nullptr; i = i->p_next) {
                // The cast gives null for an item of another class, and the search then moves on
                // to the next item.
                item = CastObject<FcModelItem>(i);
            }
        }
        ASSERT_NE(item, nullptr);
        fiModelXbox* hull = CastObject<fiModelXbox>(item->GetModel());
        ASSERT_NE(hull, nullptr);
        // One surface a colour: the body with its canopy, the two pods.
        EXPECT_EQ(hull->surfaces.count, 2u);
        for (u32 i = 0; i < hull->surfaces.count; ++i) {
            EXPECT_NE(hull->surfaces.items[i]->p_shader, nullptr);
        }
        const FcBoundingBox& box = hull->bounding_box;
        EXPECT_TRUE(box.valid);
        EXPECT_GT(box.zmax, 0.0f);
        EXPECT_GT(box.zmin, -4.0f);
        EXPECT_LT(box.zmin, 0.0f);
        EXPECT_GE(box.ymin, 0.0f);
        EXPECT_NEAR(box.xmin, -box.xmax, 1e-5f);
        proxy->Destroy();
    }
}

// A proxy loaded while another load is open (a track naming its blades, say)
// whose enclosing load then fails: the enclosing scope destroys what it
// owns, and what the proxy made for itself on the way goes with the proxy
// alone, once.
TEST(ClientTrackFiles, ABladeProxyInsideAFailedLoadIsDestroyedOnce)
{
    ScopedContentVolume content(GeneratedContentFolder());
    const u32 before = qcBladeProxy::GetLiveCount();
    {
        // Nothing tells this scope to keep its objects, so leaving the block destroys what it has
        // adopted, just as a failed load would.
        FcObjectLoadScope enclosing;
        FcString error;
        qcBladeProxy* proxy = LoadBladeProxyFile("blades/radazer/radazer_proxy.fab", error);
        ASSERT_NE(proxy, nullptr) << error.GetChars();
        // The inner load succeeded but handed the proxy on to the enclosing scope, so the test
        // must not destroy it as well.
        EXPECT_TRUE(FcObjectLoadScope::IsAdopted(proxy));
    }
    // The count is unsigned and exact: a proxy left alive would show as one too many, and one
    // counted out twice as a different number again.
    EXPECT_EQ(qcBladeProxy::GetLiveCount(), before);
}
