// The controller set over the input device: a controller for each usable
// entry, chosen by type and product and configured for the player of its
// place; rescans, removal, the input settings file, and a session of pads
// plugged, held, pulled out and plugged in again.
#include "client/input/qcInput.h"
#include "client/input/qcPS2Controller.h"
#include "client/input/qcXboxController.h"
#include "client/input/qcXboxWheelController.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "platform/input/ScriptedPadCalls.h"
#include "services/device/TcDeviceHolder.h"
#include "sim/controls/qcYoke.h"
#include "tests/client/InputTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using platform::PadState;
using platform::ScriptedPadCalls;

namespace {

// Opened in binary, so the bytes reach the reader as they are stored. A file that cannot be opened
// gives an empty string and no failure here, so the callers must check what they load from it.
std::string ReadFixture(const char* name)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/client/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the text through the XML object reader and casts the root to qcInput. Callers assert the
// result against null before using it, and they end it with Destroy.
qcInput* LoadSet(const std::string& text)
{
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    return CastObject<qcInput>(ReadXmlObject(qcInput::GetStaticClass(), &file));
}

// The set's array is typed by the base controller, so tests compare the run-time class by name to
// see which class a scan made.
const char* ClassName(const FiObject* object)
{
    return object->GetClass()->GetName().GetChars();
}

// The console's input device over scripted pads, installed as the
// program's input device.
class ControllerSetTest : public ::testing::Test {
protected:
    // The scripted pads go in before the device is created and initialised, so nothing in its
    // start reaches real pads. The device is installed as the program's only once Init has
    // succeeded.
    void SetUp() override
    {
        platform::SetPadCalls(&m_pads);
        ASSERT_TRUE(m_device.Create("FInputDeviceXbox"));
        ASSERT_TRUE(m_device->Init(nullptr));
        SetInputDevice(m_device.Get());
    }
    // Undoes SetUp backwards: the program lets go of the device before it is shut down, and the
    // scripted pads stay in place until the device is destroyed.
    void TearDown() override
    {
        SetInputDevice(nullptr);
        m_device->Shutdown();
        m_device.Destroy();
        platform::SetPadCalls(nullptr);
    }

    // A pad put in with Insert is looked for among the entries only after an update, so tests call
    // this between the two.
    void Updates(u32 n)
    {
        for (u32 i = 0; i < n; ++i) {
            m_device->Update();
        }
    }
    // A reference to the device's own list, not a snapshot: later updates change what a test reads
    // through it.
    FcArray<FiInputController*>& Entries() { return m_device->GetControllers(); }

    // Declared before m_device, so it is destroyed after it; members go in reverse order of
    // declaration.
    ScriptedPadCalls m_pads;
    TcDeviceHolder<FiInputDevice> m_device;
};

// Gathers, in binding order, the controls bound to one target. Several controls may serve the same
// target, hence a list; it is empty when none does.
std::vector<std::string> NamesFor(const qiInputController& c, u32 target)
{
    std::vector<std::string> names;
    for (const qsControlBinding& b : c.bindings) {
        if (b.target == target) {
            names.emplace_back(b.control_name.GetChars());
        }
    }
    return names;
}

} // namespace

TEST_F(ControllerSetTest, TwoPadsMakeTwoControllersConfiguredForPlayersZeroAndOne)
{
    // Place i holds player i's configuration, so player 0 gets 1 and player 1 gets 2. It must
    // stand before the scan, which configures the controllers as it makes them.
    tsProgressDatabase saved({1, 2, 0, 0});
    m_pads.Insert(0, 0);
    m_pads.Insert(0, 1);
    Updates(1);
    ASSERT_EQ(Entries().count, 2u);

    qcInput* set = qcInput::Create();
    EXPECT_TRUE(set->ScanDevices());
    ASSERT_EQ(set->controllers.count, 2u);
    // Place i in the set must match place i in the device's list, since the player follows from
    // the place. Both configurations give 30 bindings; they differ in content, not in number.
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_STREQ(ClassName(set->controllers[i]), "qcXboxController");
        EXPECT_EQ(set->controllers[i]->device, Entries()[i]);
        EXPECT_EQ(set->controllers[i]->bindings.count, 30u);
        EXPECT_TRUE(set->IsDeviceConnected(set->controllers[i]));
    }
    // Player 0's configuration 1 shares the pedal axis; player 1's
    // configuration 2 accelerates with "a".
    EXPECT_EQ(set->controllers[0]->shared_pedal_axis, 1);
    // Comparing the whole list also proves that no second control is bound to the throttle.
    EXPECT_EQ(NamesFor(*set->controllers[1], qcYoke::kThrottle), std::vector<std::string>{"a"});

    // Counts alone would not show a rescan that throws controllers away and makes new ones, so the
    // pointers are kept and compared.
    qiInputController* const before[] = {set->controllers[0], set->controllers[1]};
    EXPECT_TRUE(set->ScanDevices());
    ASSERT_EQ(set->controllers.count, 2u);
    EXPECT_EQ(set->controllers[0], before[0]);
    EXPECT_EQ(set->controllers[1], before[1]);
    set->Destroy();
}

TEST_F(ControllerSetTest, WheelsAndAdapterPadsGetTheirOwnClasses)
{
    m_pads.Insert(0, 0, platform::kPadSubTypeWheel);
    // The sub type is still a plain gamepad; only the product family differs, so the family alone
    // must lead to qcPS2Controller.
    m_pads.Insert(0, 1, platform::kPadSubTypeGamepad, platform::kPadFamilyAdapter);
    Updates(1);
    qcInput* set = qcInput::Create();
    EXPECT_TRUE(set->ScanDevices());
    ASSERT_EQ(set->controllers.count, 2u);
    EXPECT_STREQ(ClassName(set->controllers[0]), "qcXboxWheelController");
    EXPECT_STREQ(ClassName(set->controllers[1]), "qcPS2Controller");
    // The adapter pad's own names resolve on its entry.
    u32 resolved = 0;
    // A binding whose name the entry does not know keeps a null control. The sum equals the
    // binding count only if each name was found.
    for (const qsControlBinding& b : set->controllers[1]->bindings) {
        resolved += b.control != nullptr ? 1 : 0;
    }
    EXPECT_EQ(resolved, set->controllers[1]->bindings.count);
    set->Destroy();
}

TEST(ControllerSet, TheClassFollowsTypeAndProduct)
{
    // The adapter flag changes the class for gamepads only; a wheel on an adapter and the types 4
    // and 0 are passed over. The scan must still answer true for an ignored entry.
    const struct {
        u32 type;
        bool adapter;
        const char* made; // null: the entry is ignored
    } cases[] = {
        {FiInputController::kTypeGamepad, false, "qcXboxController"},
        {FiInputController::kTypeGamepad, true, "qcPS2Controller"},
        {FiInputController::kTypeWheel, false, "qcXboxWheelController"},
        {FiInputController::kTypeWheel, true, nullptr},
        {4, false, nullptr},
        {0, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.adapter ? " adapter" : " pad"));
        tsPadEntry entry(c.type, c.adapter);
        tsListInputDevice* device = tsListInputDevice::Create();
        // The device lists a pointer to the pad inside entry, so entry is declared first and
        // outlives the device in each round.
        device->entries.Add(&entry.pad);
        {
            // The inner scope takes the device out of the program before device->Destroy() runs
            // below, and the set is gone before that.
            tsInstalledDevice installed(device);
            qcInput* set = qcInput::Create();
            EXPECT_TRUE(set->ScanDevices());
            if (c.made == nullptr) {
                EXPECT_EQ(set->controllers.count, 0u);
            } else {
                ASSERT_EQ(set->controllers.count, 1u);
                EXPECT_STREQ(ClassName(set->controllers[0]), c.made);
            }
            set->Destroy();
        }
        device->Destroy();
    }
}

TEST(ControllerSet, WithoutAnInputDeviceNothingHappens)
{
    tsInstalledDevice none(nullptr);
    qcInput* set = qcInput::Create();
    qcXboxController* loose = qcXboxController::Create();
    // Added by hand, so the failed scan has something it could wrongly drop. The set owns what its
    // array holds: set->Destroy() ends this controller too, and the test must not destroy it
    // itself.
    set->controllers.Add(loose);
    EXPECT_FALSE(set->ScanDevices());
    EXPECT_EQ(set->controllers.count, 1u);
    EXPECT_FALSE(set->IsDeviceConnected(loose));
    set->Destroy();
}

TEST_F(ControllerSetTest, AFileOfTwoControllersEndsLikeAnEmptySetAfterOneScan)
{
    m_pads.Insert(0, 0);
    m_pads.Insert(0, 1);
    Updates(1);
    FiClass* padClass = qcXboxController::GetStaticClass();
    FiClass* wheelClass = qcXboxWheelController::GetStaticClass();
    // Live instances are counted per class for the whole program, so the test compares against the
    // numbers before the load instead of assuming zero.
    const u32 pads = padClass->GetLiveInstances();
    const u32 wheels = wheelClass->GetLiveInstances();

    // The file's controllers are handed back to the load and go after every
    // object of the file has had its PostLoad (under the sanitizers a
    // PostLoad on a destroyed controller would stop the test).
    qcInput* loaded = LoadSet(ReadFixture("input.ini"));
    ASSERT_NE(loaded, nullptr);
    // The two counted here are the ones made for the plugged pads. Controllers of the file that
    // outlived the load would push the number above pads + 2.
    EXPECT_EQ(padClass->GetLiveInstances(), pads + 2);
    EXPECT_EQ(wheelClass->GetLiveInstances(), wheels);

    qcInput* empty = qcInput::Create();
    // Only the empty set is scanned by the test; the loaded one got its controllers during the
    // load. From here on both must look alike.
    empty->ScanDevices();
    ASSERT_EQ(loaded->controllers.count, 2u);
    ASSERT_EQ(empty->controllers.count, 2u);
    for (u32 i = 0; i < 2; ++i) {
        const qiInputController& a = *loaded->controllers[i];
        const qiInputController& b = *empty->controllers[i];
        EXPECT_EQ(a.GetClass(), b.GetClass());
        EXPECT_EQ(a.device, b.device);
        EXPECT_EQ(a.controller_name, b.controller_name);
        EXPECT_EQ(a.shared_pedal_axis, b.shared_pedal_axis);
        EXPECT_EQ(a.bindings.count, b.bindings.count);
    }
    EXPECT_STREQ(loaded->controllers[1]->controller_name.GetChars(), "XBox Gamepad1");
    loaded->Destroy();
    empty->Destroy();
    // Two controllers from each set made pads + 4; destroying both sets must bring the number back
    // to pads.
    EXPECT_EQ(padClass->GetLiveInstances(), pads);
}

TEST_F(ControllerSetTest, TheBinaryFormEndsTheSameWay)
{
    m_pads.Insert(0, 0);
    // Port 1 holds a wheel while the file written below names only qcXboxController objects, so a
    // wheel controller in the loaded set can come only from the device.
    m_pads.Insert(0, 1, platform::kPadSubTypeWheel);
    Updates(1);
    // Written with controllers named for ports 3 and 1 (neither bound).
    qcInput* written = qcInput::Create();
    for (const char* name : {"XBox Gamepad3", "XBox Gamepad1"}) {
        qcXboxController* c = qcXboxController::Create();
        c->controller_name = FcString(name);
        written->controllers.Add(c);
    }
    FcMemoryOutputFile file;
    ASSERT_TRUE(WriteBinaryObject(&file, written, qcInput::GetStaticClass()));
    written->Destroy();
    // Taken after the written set is destroyed, so its two controllers are not part of the base
    // number.
    const u32 pads = qcXboxController::GetStaticClass()->GetLiveInstances();

    FcMemoryInputFile in(file.GetData(), file.GetSize());
    qcInput* loaded = CastObject<qcInput>(ReadBinaryObject(&in, qcInput::GetStaticClass()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->controllers.count, 2u);
    EXPECT_STREQ(ClassName(loaded->controllers[0]), "qcXboxController");
    EXPECT_STREQ(ClassName(loaded->controllers[1]), "qcXboxWheelController");
    EXPECT_EQ(loaded->controllers[0]->device, Entries()[0]);
    EXPECT_EQ(loaded->controllers[1]->device, Entries()[1]);
    // Only port 0 adds to this class; the wheel controller on port 1 is not counted under
    // qcXboxController.
    EXPECT_EQ(qcXboxController::GetStaticClass()->GetLiveInstances(), pads + 1);
    loaded->Destroy();
    EXPECT_EQ(qcXboxController::GetStaticClass()->GetLiveInstances(), pads);
}

TEST(ControllerSet, AFileReadWithoutPadsLeavesNoControllerBehind)
{
    tsInstalledDevice none(nullptr);
    // With no device there is nothing to make controllers for, so the file's own must vanish and
    // leave both class counts where they were.
    const u32 pads = qcXboxController::GetStaticClass()->GetLiveInstances();
    const u32 wheels = qcXboxWheelController::GetStaticClass()->GetLiveInstances();
    qcInput* loaded = LoadSet(ReadFixture("input.ini"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->controllers.count, 0u);
    EXPECT_EQ(qcXboxController::GetStaticClass()->GetLiveInstances(), pads);
    EXPECT_EQ(qcXboxWheelController::GetStaticClass()->GetLiveInstances(), wheels);
    loaded->Destroy();
}

TEST_F(ControllerSetTest, AControllerTheFileNamesTwiceGoesOnce)
{
    // The pad sits in port 2 yet is the device's first entry, so it is found at Entries()[0]
    // below.
    m_pads.Insert(0, 2);
    Updates(1);
    const u32 pads = qcXboxController::GetStaticClass()->GetLiveInstances();
    // The array names three items: a controller with index 2, the same index again without a body,
    // and index 0, which no object here carries. Dropping the file's controllers slot by slot
    // would destroy the first one twice.
    const std::string text = R"(<p_root type="FiObject*" index="1" module="Quintavale" class="qcInput">
  <controllers type="FcPOD32Array">
    <item_count type="FtNat32">3</item_count>
    <item type="FiObject*" index="2" module="Quintavale" class="qcXboxController">
      <controller_name type="FcString&amp;">XBox Gamepad2</controller_name>
    </item>
    <item type="FiObject*" index="2"/>
    <item type="FiObject*" index="0"/>
  </controllers>
</p_root>)";
    qcInput* loaded = LoadSet(text);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->controllers.count, 1u);
    EXPECT_EQ(loaded->controllers[0]->device, Entries()[0]);
    EXPECT_EQ(qcXboxController::GetStaticClass()->GetLiveInstances(), pads + 1);
    loaded->Destroy();
    EXPECT_EQ(qcXboxController::GetStaticClass()->GetLiveInstances(), pads);
}

TEST(ControllerSet, RemovingAStrangerAnswersFalseAndDestroysNothing)
{
    tsPadEntry entry;
    tsListInputDevice* device = tsListInputDevice::Create();
    device->entries.Add(&entry.pad);
    {
        tsInstalledDevice installed(device);
        qcInput* set = qcInput::Create();
        set->ScanDevices();
        ASSERT_EQ(set->controllers.count, 1u);
        // Never added to the set, so RemoveController must refuse it and leave its life to the
        // test, which destroys it below.
        qcXboxController* stranger = qcXboxController::Create();
        EXPECT_FALSE(set->RemoveController(stranger));
        EXPECT_FALSE(set->RemoveController(nullptr));
        EXPECT_EQ(set->controllers.count, 1u);
        // Writing to the stranger after the refused removal would touch freed memory if the set
        // had destroyed it.
        stranger->controller_name = FcString("still here");
        stranger->Destroy();

        EXPECT_TRUE(set->RemoveController(set->controllers[0]));
        EXPECT_EQ(set->controllers.count, 0u);
        set->Destroy();
    }
    device->Destroy();
}

TEST(ControllerSet, ACopySharesNoController)
{
    tsPadEntry a(FiInputController::kTypeGamepad, false, 0);
    tsPadEntry b(FiInputController::kTypeWheel, false, 1, "XBox Gamepad1");
    tsListInputDevice* device = tsListInputDevice::Create();
    device->entries.Add(&a.pad);
    device->entries.Add(&b.pad);
    {
        tsInstalledDevice installed(device);
        qcInput* set = qcInput::Create();
        set->ScanDevices();
        // Clone answers with the base type, so the copy is cast back before its controllers can be
        // read.
        FiObject* copy = set->Clone();
        qcInput* twin = CastObject<qcInput>(copy);
        ASSERT_NE(twin, nullptr);
        ASSERT_EQ(twin->controllers.count, 2u);
        for (u32 i = 0; i < 2; ++i) {
            // Each copied controller is an object of its own, but it points at the same device
            // entry as its model, because entries belong to the device and not to the set.
            EXPECT_NE(twin->controllers[i], set->controllers[i]);
            EXPECT_EQ(twin->controllers[i]->GetClass(), set->controllers[i]->GetClass());
            EXPECT_EQ(twin->controllers[i]->device, set->controllers[i]->device);
            EXPECT_EQ(twin->controllers[i]->bindings.count, set->controllers[i]->bindings.count);
        }
        // Both sets are destroyed in turn; a controller held by both would be destroyed twice.
        set->Destroy();
        twin->Destroy();
    }
    device->Destroy();
}

namespace {

// What a frame of the client does with the set: scan, drop controllers
// whose entries are gone, map the first player's controller.
struct tsSessionFrame {
    u32 controllers = 0;
    // True on a frame where the menu stick counts as newly pushed to the right, by the first push
    // or by a repeat.
    bool edge = false;
};

// Scanning comes before dropping, so the count returned leaves out controllers whose entry went
// away in this same update.
tsSessionFrame RunClientFrame(FiInputDevice& device, qcInput& set, qcYoke& yoke, tsClock& clock)
{
    // The clock moves before the device and the repeat are worked, so each frame sees exactly 50
    // ms more than the last.
    clock.Advance(50);
    device.Update();
    set.ScanDevices();
    // The index moves on only past a controller that stays. After a removal another one may stand
    // at place i, and stepping on would skip it.
    for (u32 i = 0; i < set.controllers.count;) {
        if (!set.IsDeviceConnected(set.controllers[i])) {
            set.RemoveController(set.controllers[i]);
        } else {
            ++i;
        }
    }
    tsSessionFrame frame;
    frame.controllers = set.controllers.count;
    if (set.controllers.count != 0) {
        set.controllers[0]->Update(yoke);
        // The repeat works on the state that Update has just written to the yoke, so it must come
        // second.
        set.controllers[0]->ApplyRepeat(yoke);
        // Both parts are needed: the stick must have changed in this frame and read as pushed
        // right, so neither holding it nor letting it go counts.
        frame.edge = yoke.menu_stick_x.changed != 0 && yoke.menu_stick_x.pressed == 1;
    } else {
        // Without a controller nothing writes to the yoke, so it is cleared; otherwise the last
        // state of the pulled pad would stay.
        yoke.Reset();
    }
    return frame;
}

} // namespace

TEST_F(ControllerSetTest, AScriptedSessionPlugsHoldsPullsAndPlugsAgain)
{
    tsClock clock;
    // Frame n plays update n (50 ms each): plugged at 0, the stick pushed
    // right from 2 to 22 (one second held), let go, pulled out at 30, plugged in
    // again at 35; then pulled out and plugged in within one update at 40.
    std::string error;
    ASSERT_TRUE(m_pads.Parse("0 insert 0\n"
                             "2 state 0 lx=32767\n"
                             "23 state 0 lx=0\n"
                             "30 remove 0\n"
                             "35 insert 0\n"
                             "40 remove 0\n"
                             "40 insert 0\n",
                             error))
        << error;
    qcInput* set = qcInput::Create();
    qcYoke yoke;
    std::vector<u32> edges;
    std::vector<u32> counts;
    for (u32 n = 0; n <= 45; ++n) {
        const tsSessionFrame frame = RunClientFrame(*m_device.Get(), *set, yoke, clock);
        counts.push_back(frame.controllers);
        if (frame.edge) {
            // Time since the push at frame 2: frame 2 gives 0, frame 10 gives (10 - 2) * 50 = 400,
            // frame 13 gives 550.
            edges.push_back((n - 2) * 50);
        }
        EXPECT_LE(frame.controllers, 1u) << n;
    }
    // The first repeat comes after 400 ms and the next ones 150 ms apart. The one at 1000 falls on
    // frame 22, the last one held; 1150 would be frame 25, after the stick is let go.
    EXPECT_EQ(edges, (std::vector<u32>{0, 400, 550, 700, 850, 1000}));
    // The pad is served in the very frame it is plugged in (0 and 35) and dropped in the very
    // frame it is pulled (30).
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[29], 1u);
    EXPECT_EQ(counts[30], 0u);
    EXPECT_EQ(counts[34], 0u);
    EXPECT_EQ(counts[35], 1u);
    // Pulled and plugged in one update: the old controller goes at once, the
    // new entry is served from the next frame.
    EXPECT_EQ(counts[40], 0u);
    EXPECT_EQ(counts[41], 1u);
    ASSERT_EQ(set->controllers.count, 1u);
    // The surviving controller must be tied to the entry of the second plugging, not to the one
    // pulled at frame 40.
    EXPECT_EQ(set->controllers[0]->device, Entries()[0]);
    set->Destroy();
}
