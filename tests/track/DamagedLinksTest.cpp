// Files whose links run in a circle: a scene node that is its own child, its
// parent's parent, its own next sibling, an item list that never ends, a
// node listed under two parents, a crowd marker listed twice. Each is made
// here from a sound file (read, one link changed, written again in either
// form) and must be refused with its reason, quickly and leaving nothing
// behind: before, the reader's PostLoads walked such a scene for ever, and
// destroying it freed a node twice.
#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "scene/nodes/SceneFiles.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "track/ClientTrackFiles.h"
#include "track/crowds/qcCrowdItem.h"
#include "track/qcClientTrack.h"
#include "track/qcSkyNode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

std::string Seed(const std::string& target, const std::string& name)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The nodes of a scene that the damage needs.
struct sNodes {
    FiSceneNode* leaf = nullptr;        // a node with a parent and no children
    FiSceneNode* last = nullptr;        // a node with a parent and no next sibling
    FiSceneNode* stranger = nullptr;    // another node with a parent (a sibling, say)
    FiSceneItem* last_item = nullptr;   // the last item of some node
};

sNodes FindNodes(FiSceneNode* root)
{
    sNodes found;
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        FiSceneNode* node = it.current;
        if (node->p_parent != nullptr && node->p_first_child == nullptr && found.leaf == nullptr) {
            found.leaf = node;
        }
        if (node->p_parent != nullptr && node->p_next_sibling == nullptr && found.last == nullptr) {
            found.last = node;
        }
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            if (item->p_next == nullptr && found.last_item == nullptr) {
                found.last_item = item;
            }
        }
    }
    for (FcSceneNodeIterator it(root); it.current != nullptr && found.leaf != nullptr; it.Next()) {
        if (it.current->p_parent != nullptr && it.current != found.leaf) {
            found.stranger = it.current;
            break;
        }
    }
    return found;
}

struct sDamage {
    const char* what;
    std::function<bool(sNodes&)> apply; // false: the scene has no such place
    const char* reason;
};

const sDamage kSceneDamage[] = {
    {"a node its own first child",
     [](sNodes& n) { return n.leaf != nullptr && (n.leaf->p_first_child = n.leaf, true); },
     "p_first_child: the node is its own child"},
    {"a node's parent its child",
     [](sNodes& n) { return n.leaf != nullptr && (n.leaf->p_first_child = n.leaf->p_parent, true); },
     "p_first_child: a child does not name the node as its parent"},
    {"a node its own next sibling",
     [](sNodes& n) { return n.last != nullptr && (n.last->p_next_sibling = n.last, true); },
     "p_next_sibling: the node's children are listed in a circle"},
    {"an item its own next",
     [](sNodes& n) { return n.last_item != nullptr && (n.last_item->p_next = n.last_item, true); },
     "p_item: the node's items are listed in a circle"},
    {"a node listed under two parents",
     [](sNodes& n) { return n.stranger != nullptr && (n.leaf->p_first_child = n.stranger, true); },
     "p_first_child: a child does not name the node as its parent"},
};

enum class eForm { kBinary, kText };

// The object tree written in one form.
std::string Written(FiObject* root, eForm form)
{
    FcMemoryOutputFile out;
    const bool made = form == eForm::kBinary ? WriteBinaryObject(&out, root, FiObject::GetStaticClass())
                                             : WriteXmlObject(&out, root, FiObject::GetStaticClass());
    EXPECT_TRUE(made);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* file, const char* what, const char* form, double ms, const std::string& error)
{
    std::printf("  %-12s %-34s %-6s %7.2f ms  %s\n", file, what, form, ms, error.c_str());
}

} // namespace

TEST(DamagedLinks, BladeProxiesAndSceneFilesWithLoopsAreRefusedWithTheirReason)
{
    const std::string good = Seed("blade_proxy_file", "radazer_proxy.fab");
    ASSERT_FALSE(good.empty());
    const u32 proxies = qcBladeProxy::GetLiveCount();
    for (const sDamage& damage : kSceneDamage) {
        SCOPED_TRACE(damage.what);
        std::string variants[2];   // the proxy, binary and text
        std::string scene;         // its avatar alone, as a text scene file
        {
            // Everything the read makes goes with this scope, whatever the damage.
            FcObjectLoadScope made;
            FcMemoryInputFile file(good.data(), static_cast<u32>(good.size()));
            qcBladeProxy* proxy = CastObject<qcBladeProxy>(ReadBinaryObject(&file, qcBladeProxy::GetStaticClass()));
            ASSERT_NE(proxy, nullptr);
            sNodes nodes = FindNodes(proxy->p_avatar);
            ASSERT_TRUE(damage.apply(nodes));
            variants[0] = Written(proxy, eForm::kBinary);
            variants[1] = Written(proxy, eForm::kText);
            scene = Written(proxy->p_avatar, eForm::kText);
        }
        for (u32 form = 0; form < 2; ++form) {
            FcMemoryInputFile file(variants[form].data(), static_cast<u32>(variants[form].size()));
            FcString error;
            const auto start = std::chrono::steady_clock::now();
            qcBladeProxy* proxy = ReadBladeProxyFile(&file, "blades/bad/bad_proxy.fab", error);
            const double ms = MillisecondsSince(start);
            Report("blade proxy", damage.what, form == 0 ? "binary" : "text", ms, error.GetChars());
            EXPECT_EQ(proxy, nullptr);
            const std::string text = error.GetChars();
            EXPECT_NE(text.find("blades/bad/bad_proxy.fab"), std::string::npos) << text;
            EXPECT_NE(text.find(damage.reason), std::string::npos) << text;
            EXPECT_EQ(qcBladeProxy::GetLiveCount(), proxies);
        }
        FcMemoryInputFile file(scene.data(), static_cast<u32>(scene.size()));
        FcString error;
        const auto start = std::chrono::steady_clock::now();
        FiSceneNode* root = ReadSceneFile(&file, "scenes/bad.xml", error);
        Report("scene", damage.what, "text", MillisecondsSince(start), error.GetChars());
        EXPECT_EQ(root, nullptr);
        EXPECT_NE(std::string(error.GetChars()).find(damage.reason), std::string::npos) << error.GetChars();
    }
}

TEST(DamagedLinks, TracksWithLoopsOrACrowdMarkerListedTwiceAreRefusedOnBothPaths)
{
    const std::string good = Seed("client_track_file", "straight_client");
    ASSERT_FALSE(good.empty());
    std::vector<sDamage> cases(std::begin(kSceneDamage), std::end(kSceneDamage));
    qcClientTrack* damaged = nullptr;
    cases.push_back({"a crowd marker listed twice",
                     [&](sNodes&) {
                         return damaged->crowds.count != 0 && damaged->crowds.Add(damaged->crowds[0]) != nullptr;
                     },
                     "crowds: a crowd marker is listed twice"});
    for (const sDamage& damage : cases) {
        SCOPED_TRACE(damage.what);
        std::string bytes;
        {
            FcObjectLoadScope made;
            FcMemoryInputFile file(good.data(), static_cast<u32>(good.size()));
            qcTrackContainer* container =
                CastObject<qcTrackContainer>(ReadBinaryObject(&file, qcTrackContainer::GetStaticClass()));
            ASSERT_NE(container, nullptr);
            damaged = CastObject<qcClientTrack>(container->p_client_track);
            ASSERT_NE(damaged, nullptr);
            sNodes nodes = FindNodes(damaged->p_scene);
            if (nodes.stranger == nullptr && damaged->skies.count != 0) {
                nodes.stranger = damaged->skies[0]; // shared by the scene and the skies
            }
            ASSERT_TRUE(damage.apply(nodes));
            bytes = Written(container, eForm::kBinary);
        }
        // The game's client.
        {
            FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
            FcString error;
            const auto start = std::chrono::steady_clock::now();
            qcClientTrack* track = ReadClientTrack(&file, "bad", error);
            Report("track", damage.what, "binary", MillisecondsSince(start), error.GetChars());
            EXPECT_EQ(track, nullptr);
            const std::string text = error.GetChars();
            EXPECT_NE(text.find("tracks/bad/bad.fab"), std::string::npos) << text;
            EXPECT_NE(text.find(damage.reason), std::string::npos) << text;
            EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
        }
        // The race server's read passes the client's part over: it neither
        // walks nor destroys that scene, and takes its own part.
        {
            FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
            sTrackParts parts;
            FcString error;
            ASSERT_TRUE(ReadTrack(&file, "bad", qcServerTrack::GetStaticClass(), qcClientTrack::GetStaticClass(),
                                  parts, error))
                << error.GetChars();
            EXPECT_EQ(parts.client_track, nullptr);
            if (parts.server_track != nullptr) {
                parts.server_track->Destroy();
            }
            ReleaseCommonTrack();
        }
        // Read whole (any other reader of the file), the loops are refused
        // by the reader itself; a marker listed twice is the track's to refuse.
        if (std::string(damage.reason).find("crowds") == std::string::npos) {
            FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
            FsObjectLoadReport report;
            EXPECT_EQ(ReadBinaryObject(&file, qcTrackContainer::GetStaticClass(), report), nullptr);
            EXPECT_NE(std::string(report.message.GetChars()).find(damage.reason), std::string::npos)
                << report.message.GetChars();
        }
    }
}
