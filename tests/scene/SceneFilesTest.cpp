// Scenes from files: the generated demo scenes (their round trips and what
// they show), and the checks that refuse files that are not sound trees.
#include "core/files/FcMemoryInputFile.h"
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/channels/expressions/FcConstantExpression.h"
#include "scene/channels/expressions/FcSumExpression.h"
#include "scene/items/FcBookmarkItem.h"
#include "scene/items/FcCameraItem.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FcTriggeredAnimationNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "scene/nodes/SceneFiles.h"
#include "tests/scene/DemoScene.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/CommandRun.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Names are relative to the generated content folder. The round-trip test compares this list with
// the folder's listing as sets, so a scene that is added or removed there must be added or removed
// here too. The dump test walks the same list.
const char* const kSceneFiles[] = {
    "scenes/transform_tree.fab",
    "scenes/channels.fab",
    "scenes/animation.fab",
    "scenes/camera.fab",
    "scenes/models.fab",
    "scenes/skeleton.fab",
    "scenes/lights.fab",
    "scenes/sounds.fab",
    "scenes/particle_looks.fab",
    "scenes/particles.fab",
};

// Copies the whole global clock when constructed and puts it back when destroyed, also when an
// ASSERT leaves the test early. The tests declare it before they change the clock and before the
// DemoScene, so the scene is destroyed first, while the test's time still holds.
class ScopedClock {
public:
    ScopedClock() : m_saved(FcFrameClock::Global()) {}
    ~ScopedClock() { FcFrameClock::Global() = m_saved; }

private:
    FcFrameClock m_saved;
};

// The tolerance is absolute, 1e-5 for each component, which suits the small coordinates of the
// demo scenes. A failure prints the caller's text, as the three components alone would not tell
// which row or update was wrong.
void ExpectVector(const FcVector& actual, const FcVector& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Pieces of text object files.
std::string Null(const std::string& field)
{
    // Index 0 is the null pointer, so no object is numbered 0 and the numbering starts at 1 with
    // the root.
    return "<" + field + " type=\"FiObject*\" index=\"0\"/>";
}

// Points at an object that New introduces elsewhere under the same index, so it carries no module,
// class or body. The object may still be open: a child inside the root's body names its parent
// with index 1.
std::string Back(const std::string& field, int index)
{
    return "<" + field + " type=\"FiObject*\" index=\"" + std::to_string(index) + "\"/>";
}

// Introduces an object: the index is the number that Back uses for it, module and class say what
// to create, and body holds its fields already written as elements. The caller keeps the indices
// distinct, as nothing here counts them.
std::string New(const std::string& field, int index, const std::string& module, const std::string& c,
                const std::string& body)
{
    return "<" + field + " type=\"FiObject*\" index=\"" + std::to_string(index) + "\" module=\"" + module +
           "\" class=\"" + c + "\">" + body + "</" + field + ">";
}

std::string Node(const std::string& field, int index, const std::string& body)
{
    return New(field, index, "FSceneGraph", "FcSceneNode", body);
}

std::string Bookmark(const std::string& field, int index, const std::string& body)
{
    return New(field, index, "FSceneGraph", "FcBookmarkItem", body);
}

// The map goes after the item's own fields. Its entries text must start with Count, followed by
// that many Entry pieces.
std::string Channels(const std::string& field, int index, const std::string& body, const std::string& entries)
{
    return New(field, index, "FSceneGraph", "FcChannelsItem",
               body + "<channels type=\"FcMap\">" + entries + "</channels>");
}

// One key and value pair of the channel map. The value is a struct of a chain pointer and a float,
// here always 0. The members are written under the name "_", so chain has to be a New or Back made
// with the field "_".
std::string Entry(u32 key, const std::string& chain)
{
    return "<_ type=\"FtNat32\">" + std::to_string(key) + "</_><_ type=\"sExpression\">" + chain +
           "<_ type=\"FtFloat32\">0</_></_>";
}

// The number of pairs that leads a map's contents. It is not derived from the entries, so a case
// with two Entry pieces has to say Count(2), also when both have the same key.
std::string Count(u32 n)
{
    return "<_ type=\"FtNat32\">" + std::to_string(n) + "</_>";
}

std::string Root(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n" + Node("p_root", 1, body) + "\n";
}

// A snapshot of how many objects of five classes are alive, taken by the constructor. Comparing
// one from before a read with one from after it shows whether a refused or destroyed tree left
// objects behind. A class that is not counted here can't be noticed.
struct LiveCounts {
    LiveCounts()
        : nodes(LiveCount<FcSceneNode>()),
          bookmarks(LiveCount<FcBookmarkItem>()),
          channels(LiveCount<FcChannelsItem>()),
          constants(FcConstantExpression::GetStaticClass()->GetLiveInstances()),
          sums(FcSumExpression::GetStaticClass()->GetLiveInstances())
    {
    }
    // Compares member by member, so a count added below takes part without a change here.
    bool operator==(const LiveCounts&) const = default;

    u32 nodes;
    u32 bookmarks;
    u32 channels;
    u32 constants;
    u32 sums;
};

} // namespace

TEST(SceneFiles, EveryGeneratedSceneSurvivesBothFormsByteForByte)
{
    std::set<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(GeneratedContentFolder() + "/scenes")) {
        listed.insert("scenes/" + entry.path().filename().string());
    }
    // Comparing sets finds both a listed scene that was not generated and a generated one that is
    // not listed, whatever order the directory is read in.
    EXPECT_EQ(listed, std::set<std::string>(std::begin(kSceneFiles), std::end(kSceneFiles)));
    for (const char* name : kSceneFiles) {
        const std::vector<u8> bytes = ReadContentFile(name);
        ASSERT_FALSE(bytes.empty()) << name;
        FcString error;
        FiSceneNode* root = ReadScene(bytes, name, error);
        ASSERT_NE(root, nullptr) << error.GetChars();
        // Load then save.
        EXPECT_EQ(WriteBinaryBytes(root), bytes) << name;
        // .fab -> .xml -> .fab, the text form checked as a scene too.
        const std::vector<u8> text = WriteXmlBytes(root);
        // The XML bytes go in under the .fab name, so this only works if the form is told from the
        // contents and not from the extension.
        FiSceneNode* fromText = ReadScene(text, name, error);
        ASSERT_NE(fromText, nullptr) << error.GetChars();
        // Equal bytes after the detour through text mean that the text form lost nothing the
        // binary form stores, such as digits of a float or the numbering of shared objects.
        EXPECT_EQ(WriteBinaryBytes(fromText), bytes) << name;
        EXPECT_EQ(WriteXmlBytes(fromText), text) << name;
        // ReadScene hands the tree to its caller, so both trees are destroyed here, once each.
        fromText->Destroy();
        root->Destroy();
    }
}

TEST(SceneFiles, TheTransformTreesNumbers)
{
    DemoScene scene("scenes/transform_tree.fab");
    ASSERT_NE(scene.root, nullptr);
    scene.root->Update({nullptr, 0.02f});
    std::map<u32, const FcBookmarkItem*> byType;
    for (const FcBookmarkItem* bookmark : scene.Items<FcBookmarkItem>()) {
        // Keyed by type, so the rows below do not depend on the order in which the tree is walked.
        byType[bookmark->type] = bookmark;
    }
    ASSERT_EQ(byType.size(), 4u);
    struct Row {
        u32 type;
        FcVector translation;
        FcVector scaling;
        FcVector velocity;
    } rows[] = {
        // One unit along a doubled frame turned a quarter about y.
        {1, {5, 1, -2}, {2, 2, 2}, {0, 0, 0}},
        {2, {11, 1, 0}, {2, 6, 4}, {0, 0, 0}},
        // Under the two velocity nodes.
        {3, {-5, 1.5f, 1}, {1, 1, 1}, {10, 2, 0}},
        {4, {-5, 1.5f, 1}, {1, 1, 1}, {10, 2, 0}},
    };
    for (const Row& row : rows) {
        const FcBookmarkItem* bookmark = byType[row.type];
        const std::string what = "bookmark " + std::to_string(row.type);
        ExpectVector(bookmark->GetTransform()->translation, row.translation, what);
        ExpectVector(bookmark->GetTransform()->scaling, row.scaling, what);
        FcVector velocity;
        // The velocity is asked of the node that holds the bookmark, through the item's p_node
        // link, while translation and scaling come from the item.
        FiSceneNode::GetWorldVelocity(bookmark->p_node, velocity);
        ExpectVector(velocity, row.velocity, what);
    }
    // The farthest node (bookmark 2's) is 11 units from the root; bookmarks
    // have no radius.
    EXPECT_FLOAT_EQ(FiSceneNode::ComputeBoundingRadius(scene.root), 11.0f);
}

TEST(SceneFiles, TheChannelScenesValues)
{
    ScopedClock clock;
    // With the game time at 0 the sine channels sit at sin 0, which makes their values exact:
    // pulse is 0.5 + 0.5 * 0 = 0.5.
    FcFrameClock::Global().game_total = 0;
    FcFrameClock::Global().application_frame_ms = 50;
    DemoScene scene("scenes/channels.fab");
    ASSERT_NE(scene.root, nullptr);
    tDriverTable table(7);
    table.Set(CrcOfName("glow"), 2.0f);
    table.Set(CrcOfName("speed"), 50.0f);
    table.Set(CrcOfName("throttle"), 0.0f);
    FcChannelsItem* outer = scene.ChannelsOfRoot();
    ASSERT_NE(outer, nullptr);
    // Only the outer item gets the table. The inner item has to reach it through its parent, which
    // the "speed" row checks. It is set before the update because the lamp's pose depends on
    // channel values.
    outer->p_driver_table = &table;
    scene.root->Update({nullptr, 0.05f});
    std::vector<FcChannelsItem*> items = scene.Items<FcChannelsItem>();
    ASSERT_EQ(items.size(), 2u);
    // The root's own item comes first in the list, so the second one is the item further down the
    // tree.
    FcChannelsItem* inner = items[1];
    EXPECT_EQ(inner->p_parent_channels, outer);
    struct Row {
        const char* name;
        float fromInner;
    } rows[] = {
        {"glow_channel", 1.0f}, // 2 held to 1, seen through the parent
        {"pulse", 0.5f},        // 0.5 + 0.5 sin 0
        {"speed_ramp", 0.5f},   // 50 of 0..100
        {"wobble", 0.2f},       // |sin 0| is below the floor of 0.2
        {"sway", 0.0f},         // a throttle of 0 is not jittered
        {"speed", 50.0f},       // a driver value, through the parent's table
    };
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(inner->GetChannelValue(CrcOfName(row.name)), row.fromInner) << row.name;
    }
    // This channel has no single expected value, so only its range is checked.
    const float flicker = outer->GetChannelValue(CrcOfName("flicker"));
    EXPECT_GE(flicker, 0.8f);
    EXPECT_LE(flicker, 1.0f);
    // The lamp follows the pulse: phase 0.5 of a one-second rise from 3 to 4.
    const std::vector<FcAnimationNode*> lamps = scene.Nodes<FcAnimationNode>();
    ASSERT_EQ(lamps.size(), 1u);
    EXPECT_EQ(lamps[0]->duration, 1.0f);
    EXPECT_FLOAT_EQ(lamps[0]->transform.translation.y, 3.5f);
}

TEST(SceneFiles, TheAnimationScenesPhasesAndPlayback)
{
    ScopedClock clock;
    // The clock counts milliseconds, so this is the 1 s from which the door's phase is worked out
    // below.
    FcFrameClock::Global().game_total = 1000;
    DemoScene scene("scenes/animation.fab");
    ASSERT_NE(scene.root, nullptr);
    tDriverTable table(3);
    scene.ChannelsOfRoot()->p_driver_table = &table;
    FcAnimationNode* door = scene.Nodes<FcAnimationNode>().at(0);
    FcRealTimeAnimationNode* fan = scene.Nodes<FcRealTimeAnimationNode>().at(0);
    FcTriggeredAnimationNode* jump = scene.Nodes<FcTriggeredAnimationNode>().at(0);
    EXPECT_EQ(door->duration, 2.0f);
    scene.root->Update({nullptr, 0.25f});
    // Phase 1 s of 4 is 0.25: the door at time 0.5 of its 2-second swing.
    FcTransform expected;
    door->motion.EvaluateTransform(0.5f, expected);
    // Exact equality is fair here, as both sides come from the same motion evaluated at the same
    // time. It says nothing about the motion itself, so the next check compares the place with a
    // fixed number.
    EXPECT_EQ(door->transform, expected);
    ExpectVector(door->transform.translation, {2, 0, 0}, "the door keeps its place");
    fan->motion.EvaluateTransform(1.0f, expected);
    EXPECT_EQ(fan->transform, expected);
    ExpectVector(fan->transform.translation, {0, 4, 0}, "the fan keeps its place");

    // The boost fires once: the jump plays its whole rise and fall.
    table.Set(CrcOfName("boost"), 1.0f);
    // This update starts the jump and its pose is not recorded; the list below begins with the
    // update after it.
    scene.root->Update({nullptr, 0.25f});
    EXPECT_TRUE(jump->IsPlaying());
    // The driver goes back to 0 before the jump ends, so a boost that is still on can't start it
    // again and keep the loop running.
    table.Set(CrcOfName("boost"), 0.0f);
    std::vector<FcVector> poses;
    while (jump->IsPlaying()) {
        scene.root->Update({nullptr, 0.25f});
        poses.push_back(jump->transform.translation);
        // Ends the test if the jump never stops, instead of looping without end.
        ASSERT_LT(poses.size(), 10u);
    }
    // z grows by 0.25 with each step while y climbs to 1.5 and comes back to 0.75. The last two
    // poses are equal: the fifth update ends the play and leaves the node where the fourth put it.
    const std::vector<FcVector> rise{{-2, 0, 0}, {-2, 0.75f, 0.25f}, {-2, 1.5f, 0.5f}, {-2, 0.75f, 0.75f},
                                     {-2, 0.75f, 0.75f}};
    // Has to be an ASSERT, as the loop below indexes poses by the size of rise.
    ASSERT_EQ(poses.size(), rise.size());
    for (size_t i = 0; i < rise.size(); ++i) {
        ExpectVector(poses[i], rise[i], "update " + std::to_string(i));
    }
}

TEST(SceneFiles, TheCameraScenesFrame)
{
    DemoScene scene("scenes/camera.fab");
    ASSERT_NE(scene.root, nullptr);
    scene.root->Update({});
    std::vector<FcCameraItem*> cameras = scene.Items<FcCameraItem>();
    ASSERT_EQ(cameras.size(), 2u);
    // The scene holds a disabled camera ahead of the enabled one, so the frame is taken from the
    // second.
    EXPECT_FALSE(cameras[0]->enabled);
    EXPECT_TRUE(cameras[1]->enabled);
    FsCameraFrame frame;
    cameras[1]->GetViewTransform(frame, nullptr);
    ExpectVector(frame.position, {0, 2, 0}, "position");
    ExpectVector(frame.forward, {0, 0, 1}, "forward");
    ExpectVector(frame.up, {0, 1, 0}, "up");
    EXPECT_FLOAT_EQ(frame.field_of_view, 0.8f);
    // The bookmarked target is ahead of it.
    const std::vector<FcBookmarkItem*> targets = scene.Items<FcBookmarkItem>();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(FsCameraFrame::IsSphereVisible(frame, targets[0]->GetTransform()->translation, 0.5f));
}

// Each text is a well-formed tree with one thing wrong, apart from the last two, which fail before
// there is a tree to check, and the accepted ones. In "one item in two lists", bookmark 2 names
// node 1, but node 3 lists it too, so node 3 finds an item that does not name it.
TEST(SceneFiles, FilesThatAreNotSoundTreesAreRefused)
{
    // The links of a sound only child of the root: parent 1, no children, no sibling. Only the
    // first case uses it; the others write out the links they break.
    const std::string child = Back("p_parent", 1) + Null("p_first_child") + Null("p_next_sibling");
    struct Case {
        const char* what;
        std::string text;
        // Matched as a part of the message, so the object number and line before it are left open.
        const char* reason; // empty: accepted
    } cases[] = {
        {"a root with a child and a bookmark",
         Root(Null("p_parent") + Node("p_first_child", 2, child + Bookmark("p_item", 3, Back("p_node", 2)))), ""},
        {"a child that does not name its parent",
         Root(Node("p_first_child", 2, Null("p_parent"))), "p_first_child: a child does not name the node as its parent"},
        {"a child that is its own next sibling",
         Root(Node("p_first_child", 2, Back("p_parent", 1) + Back("p_next_sibling", 2))), "listed in a circle"},
        {"the root under its own child", Root(Node("p_first_child", 2, Back("p_parent", 1) + Back("p_first_child", 1))),
         "a child does not name the node as its parent"},
        {"an item without its node", Root(Bookmark("p_item", 2, Null("p_node"))), "an item does not name"},
        {"one item in two lists",
         Root(Bookmark("p_item", 2, Back("p_node", 1)) +
              Node("p_first_child", 3, Back("p_parent", 1) + Back("p_item", 2))),
         "an item does not name"},
        {"a root with a parent", Root(Node("p_parent", 2, "")), "the top node has a parent"},
        {"a field given twice leaves an object outside the tree",
         Root(Node("p_first_child", 2, Back("p_parent", 1)) + Node("p_first_child", 3, Back("p_parent", 1))),
         "not part of its scene tree"},
        {"two channels sharing one chain",
         Root(Channels("p_item", 2, Back("p_node", 1),
                       Count(2) + Entry(1, New("_", 3, "FExpression", "FcConstantExpression", "")) +
                           Entry(2, Back("_", 3)))),
         "more than once"},
        {"an expression that is its own operand",
         Root(Channels("p_item", 2, Back("p_node", 1),
                       Count(1) + Entry(1, New("_", 3, "FExpression", "FcSumExpression", Back("p_left", 3))))),
         "more than once"},
        {"a channel repeated: the chain it replaces stays the item's",
         Root(Channels("p_item", 2, Back("p_node", 1),
                       Count(2) + Entry(1, New("_", 3, "FExpression", "FcConstantExpression", "")) +
                           Entry(1, New("_", 4, "FExpression", "FcConstantExpression", "")))),
         ""},
        {"a top object that is not a scene node",
         "<p_root type=\"FiObject*\" index=\"1\" module=\"FSceneGraph\" class=\"FcBookmarkItem\"/>", "bad.xml: "},
        {"a damaged file", "<p_root type=\"FiObject*\" index=\"1\" module=\"FSceneGraph\" class=\"FcSceneNode\">",
         "bad.xml: "},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so objects left by one case are not blamed on the next.
        const LiveCounts before;
        FcString error;
        FiSceneNode* root = ReadScene(Bytes(c.text), "bad.xml", error);
        if (c.reason[0] == '\0') {
            EXPECT_NE(root, nullptr) << c.what << ": " << error.GetChars();
            if (root != nullptr) {
                root->Destroy();
            }
        } else {
            EXPECT_EQ(root, nullptr) << c.what;
            const std::string message = error.GetChars();
            // Whatever the reason, the message has to start with the file's name, as a caller
            // shows it without other context.
            EXPECT_EQ(message.rfind("bad.xml: ", 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        }
        // Holds for accepted cases too, after Destroy. For the repeated channel it means that both
        // constants, 3 and 4, are gone, though the map has a single entry for key 1.
        EXPECT_TRUE(LiveCounts() == before) << c.what << ": something was left behind";
    }
}

TEST(SceneFiles, BinaryFilesAreCheckedAsWell)
{
    // A tree broken in memory and written as it is: the child's parent link
    // names nobody.
    FcSceneNode* root = MakeNode(nullptr);
    FcSceneNode* child = MakeNode(root);
    // Only the upward link is cut. The root still lists the child, so the writer reaches it and
    // stores the mismatch.
    child->p_parent = nullptr;
    const std::vector<u8> bytes = WriteBinaryBytes(root);
    // Unlinks the child before it is destroyed, or the root would be left pointing at a dead node
    // when its own turn comes. Each of the two is then destroyed by itself.
    root->p_first_child = nullptr;
    child->Destroy();
    root->Destroy();
    // Counted after the tree built in memory is gone, so only objects made by the two reads can
    // make a difference.
    const LiveCounts before;
    FcString error;
    EXPECT_EQ(ReadScene(bytes, "broken.fab", error), nullptr);
    // The whole message is compared. Unlike the text form's message, it has no line number between
    // the file name and the object.
    EXPECT_STREQ(error.GetChars(),
                 "broken.fab: object 1 (FcSceneNode): p_first_child: a child does not name the node as its parent");
    // Cut short: the reader's own error, naming the file.
    const std::vector<u8> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    EXPECT_EQ(ReadScene(cut, "cut.fab", error), nullptr);
    // The same error string still held the previous message, so finding the new name at position 0
    // also shows that the text is replaced and not appended to.
    EXPECT_EQ(std::string(error.GetChars()).rfind("cut.fab: ", 0), 0u) << error.GetChars();
    EXPECT_TRUE(LiveCounts() == before);
}

TEST(SceneFiles, LoadingThroughTheFileVolumes)
{
    ScratchFolder folder("scene-files");
    const std::vector<u8> camera = ReadContentFile("scenes/camera.fab");
    folder.Write("scenes/camera.fab", camera.data(), camera.size());
    const std::string text = Root(Node("p_first_child", 2, Null("p_parent")));
    folder.Write("scenes/bad.xml", reinterpret_cast<const u8*>(text.data()), text.size());
    const std::string good = Root(Null("p_parent"));
    folder.Write("scenes/good.xml", reinterpret_cast<const u8*>(good.data()), good.size());
    // Declared after the folder, so it is destroyed first, while the files it serves are still
    // there.
    ScopedContentVolume volume(folder.Path());
    ASSERT_TRUE(volume.Mounted());
    struct Case {
        const char* name;
        // Matched as the start of the message, which leaves the reason for a missing file open.
        const char* error; // empty: loaded
    } cases[] = {
        {"scenes/camera.fab", ""},
        {"scenes/good.xml", ""},
        {"scenes/bad.xml", "scenes/bad.xml: line 3: object 1 (FcSceneNode): p_first_child: a child does not name"},
        {"scenes/missing.fab", "scenes/missing.fab: "},
        {"../scenes/camera.fab", "object file name not inside the content volumes (name leaves its folder "
                                 "(\"..\")): ../scenes/camera.fab"},
    };
    for (const Case& c : cases) {
        FcString error;
        FiSceneNode* root = LoadSceneFile(c.name, error);
        if (c.error[0] == '\0') {
            EXPECT_NE(root, nullptr) << c.name << ": " << error.GetChars();
            if (root != nullptr) {
                root->Destroy();
            }
        } else {
            EXPECT_EQ(root, nullptr) << c.name;
            EXPECT_EQ(std::string(error.GetChars()).rfind(c.error, 0), 0u) << error.GetChars();
        }
    }
}

// The object-file tool shows each generated scene as a tree and frees all
// of it (the sanitizers fail the tool otherwise).
TEST(SceneFiles, TheObjectFileToolDumpsTheScenes)
{
    // Ends in a slash, so the relative scene names can be appended directly.
    const std::string dumpCommand = std::string(QV_BINARY_DIR) + "/bin/objfile dump " + GeneratedContentFolder() + "/";
    for (const char* name : kSceneFiles) {
        // Sends the tool's error output into the captured text, so a failing run shows its reason
        // in the message below.
        const tCommandOutcome dump = RunCommand(dumpCommand + name + " 2>&1");
        EXPECT_EQ(dump.status, 0) << name << ": " << dump.output.substr(0, 2000);
        EXPECT_EQ(dump.output.rfind("root: #1 FcSceneNode (module FSceneGraph)\n", 0), 0u) << name;
    }
    // Beyond the root line, the dump has to reach into the tree: to an item hanging on a node and
    // to an expression inside that item's channels.
    const tCommandOutcome channels = RunCommand(dumpCommand + "scenes/channels.fab");
    EXPECT_NE(channels.output.find("FcChannelsItem"), std::string::npos);
    EXPECT_NE(channels.output.find("FcSmoothExpression"), std::string::npos);
}
