// The control record's 18-byte wire form: the four values, the gesture byte
// and the eight button bits, both ways; what the reading side leaves alone;
// and the values it will not take from the network as they come.
#include "sim/controls/qcYoke.h"

#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::vector<u8> WireOf(const qcYoke& yoke)
{
    // The archive is new on each call, so the record starts at byte 0 and the offsets the tests
    // use hold.
    FcMemoryOutputArchive out;
    yoke.Write(out);
    // The bytes are copied out because the archive is destroyed when this function returns.
    return std::vector<u8>(out.Data(), out.Data() + out.Size());
}

float FloatAt(const std::vector<u8>& bytes, u32 offset)
{
    // The wire is little-endian, so 0.75f (0x3F400000) arrives as 00 00 40 3F. Each byte is
    // widened to u32 before its shift, as a u8 would become a signed int and a high byte shifted
    // by 24 could overflow it.
    const u32 bits = u32(bytes[offset]) | u32(bytes[offset + 1]) << 8 | u32(bytes[offset + 2]) << 16 |
                     u32(bytes[offset + 3]) << 24;
    float value = 0.0f;
    // The bits are copied over, as reading a u32 through a float pointer would break the aliasing
    // rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void Edge(FsInputControlState& entry, u8 pressed = 1)
{
    // With pressed 0 this is a release in this frame, not a press.
    entry.changed = 1;
    entry.pressed = pressed;
}

void Held(FsInputControlState& entry, u8 pressed = 1)
{
    entry.changed = 0;
    entry.pressed = pressed;
}

// An archive whose blocks never open.
class ClosedArchive : public FcMemoryInputArchive {
public:
    using FcMemoryInputArchive::FcMemoryInputArchive;
    // The bytes handed to this archive can be complete, so a record left unchanged is due to the
    // refused block alone.
    bool BeginBlock(const char*) override { return false; }
};

qcYoke Busy()
{
    // The wired fields set here differ from the zeros that a reset record sends, so reading even
    // one of them would show.
    qcYoke y;
    y.throttle = {1, 1, 0.25f};
    y.steer = {0, 1, -0.5f};
    y.look_x = {1, 1, 0.75f};
    y.menu_b = {1, 1, 1.0f};
    y.gesture = 4;
    return y;
}

} // namespace

TEST(YokeWire, ButtonBitsOfEachEvent)
{
    // Gear and repair send only the press itself, while power sends its level as 0x20 and its
    // change as 0x40, so a press this frame gives 0x60 and a release 0x40. A negative press counts
    // as held for power but not as an accept for A.
    const struct {
        const char* what;
        void (*set)(qcYoke&);
        u8 digital;
    } cases[] = {
        {"reset", [](qcYoke&) {}, 0x00},
        {"START press (menu_start and pause)", [](qcYoke& y) { Edge(y.menu_start); Edge(y.pause); }, 0x07},
        {"A press", [](qcYoke& y) { Edge(y.menu_a); }, 0x01},
        {"A with pressed -1 is no accept", [](qcYoke& y) { Edge(y.menu_a, FsInputControlState::kPressedNegative); }, 0x00},
        {"gear up press", [](qcYoke& y) { Edge(y.gear_up); }, 0x08},
        {"gear up held from before", [](qcYoke& y) { Held(y.gear_up); }, 0x00},
        {"gear down press", [](qcYoke& y) { Edge(y.gear_down); }, 0x10},
        {"power held negative", [](qcYoke& y) { Held(y.power, FsInputControlState::kPressedNegative); }, 0x20},
        {"power pressed this frame", [](qcYoke& y) { Edge(y.power); }, 0x60},
        {"power released this frame", [](qcYoke& y) { Edge(y.power, 0); }, 0x40},
        {"repair press", [](qcYoke& y) { Edge(y.repair); }, 0x80},
        {"repair held", [](qcYoke& y) { Held(y.repair); }, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qcYoke yoke;
        c.set(yoke);
        const std::vector<u8> bytes = WireOf(yoke);
        // Four floats, the gesture byte and the button byte make 18. The assertion stops the test
        // before bytes[17] could read past a shorter record.
        ASSERT_EQ(bytes.size(), 18u);
        EXPECT_EQ(bytes[17], c.digital);
    }
}

TEST(YokeWire, ValuesTravelSteerBeforePitchAndTheLowGestureByte)
{
    qcYoke yoke;
    yoke.throttle.value = 0.75f;
    yoke.brake.value = 0.125f;
    yoke.pitch.value = -0.5f;
    yoke.steer.value = 0.25f;
    // Only the low byte fits on the wire: 0x105 goes out as 0x05. The four values above all
    // differ, so two that swapped places would be noticed.
    yoke.gesture = 0x105;
    const std::vector<u8> bytes = WireOf(yoke);
    ASSERT_EQ(bytes.size(), 18u);
    EXPECT_EQ(FloatAt(bytes, 0), 0.75f);
    EXPECT_EQ(FloatAt(bytes, 4), 0.125f);
    EXPECT_EQ(FloatAt(bytes, 8), 0.25f);
    EXPECT_EQ(FloatAt(bytes, 12), -0.5f);
    EXPECT_EQ(bytes[16], 0x05);

    const std::vector<u8> reset = WireOf(qcYoke());
    EXPECT_EQ(reset, std::vector<u8>(18, 0));
}

TEST(YokeWire, ReadingBackGivesValuesGestureAndButtonsOnly)
{
    qcYoke sent;
    // The flags of throttle and steer, and all of look_x and dpad_up, are set here although the
    // wire has no room for them. The reader must not make them up.
    sent.throttle = {1, 1, 0.5f};
    sent.brake = {0, 0, 0.25f};
    sent.steer = {0, 1, -0.75f};
    sent.pitch = {0, 0, 0.125f};
    sent.gesture = 2;
    Edge(sent.menu_start);
    Edge(sent.pause);
    sent.look_x = {1, 1, 0.9f};
    sent.dpad_up = {1, 1, 1.0f};
    const std::vector<u8> bytes = WireOf(sent);

    qcYoke got;
    FcMemoryInputArchive in(bytes.data(), u32(bytes.size()));
    got.Read(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(got.throttle.value, 0.5f);
    EXPECT_EQ(got.brake.value, 0.25f);
    EXPECT_EQ(got.steer.value, -0.75f);
    EXPECT_EQ(got.pitch.value, 0.125f);
    // The value members only: changed and pressed stay as they were.
    EXPECT_EQ(got.throttle.changed, 0);
    EXPECT_EQ(got.throttle.pressed, 0);
    EXPECT_EQ(got.gesture, 2u);
    // START reads as an accept press as well.
    for (const FsInputControlState* entry : {&got.menu_a, &got.menu_start, &got.pause}) {
        // A set button bit comes back as a fresh press, with both changed and pressed at 1.
        EXPECT_EQ(entry->changed, 1);
        EXPECT_EQ(entry->pressed, 1);
    }
    EXPECT_EQ(got.look_x, FsInputControlState());
    EXPECT_EQ(got.dpad_up, FsInputControlState());
    EXPECT_EQ(got.menu_b, FsInputControlState());
}

TEST(YokeWire, ReadingLeavesTheRecordAloneWhenTheBlockOrTheBytesAreMissing)
{
    // These are the bytes of a reset record, so anything stored from them would turn a value of
    // Busy to zero.
    const std::vector<u8> bytes = WireOf(qcYoke());
    {
        qcYoke yoke = Busy();
        ClosedArchive closed(bytes.data(), u32(bytes.size()));
        yoke.Read(closed);
        EXPECT_EQ(yoke, Busy());
    }
    // The cuts fall before the first value, inside the second, before the gesture byte and before
    // the button byte. Even with 17 bytes nothing may be stored, so Read can't fill in the record
    // as it goes.
    for (u32 size : {0u, 5u, 16u, 17u}) {
        SCOPED_TRACE(size);
        qcYoke yoke = Busy();
        FcMemoryInputArchive cut(bytes.data(), size);
        yoke.Read(cut);
        EXPECT_TRUE(cut.Failed());
        EXPECT_EQ(yoke, Busy());
    }
}

TEST(YokeWire, ReadingHoldsTheValuesToTheirRangesAndTakesNaNAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Throttle and brake are held to 0..1, steer and pitch to -1..1, so a sent -1 becomes 0 for
    // the brake but stays -1 for the pitch. The last row is in range and must come through
    // unchanged.
    const struct {
        float sent[4]; // throttle, brake, steer, pitch as they arrive
        float read[4];
    } cases[] = {
        {{2.0f, -1.0f, -3.0f, 1.5f}, {1.0f, 0.0f, -1.0f, 1.0f}},
        {{nan, nan, nan, nan}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {{inf, -inf, -inf, inf}, {1.0f, 0.0f, -1.0f, 1.0f}},
        {{0.5f, 0.25f, -0.25f, -1.0f}, {0.5f, 0.25f, -0.25f, -1.0f}},
    };
    for (const auto& c : cases) {
        FcMemoryOutputArchive out;
        // The values are written straight to the archive in wire order, throttle, brake, steer,
        // pitch, so that they reach Read without passing through Write. The two zero bytes after
        // them are the gesture and the buttons.
        for (float v : c.sent) {
            out.Float32(v);
        }
        out.Nat8(0);
        out.Nat8(0);
        qcYoke yoke;
        FcMemoryInputArchive in(out.Data(), out.Size());
        yoke.Read(in);
        EXPECT_EQ(yoke.throttle.value, c.read[0]);
        EXPECT_EQ(yoke.brake.value, c.read[1]);
        EXPECT_EQ(yoke.steer.value, c.read[2]);
        EXPECT_EQ(yoke.pitch.value, c.read[3]);
    }
}

TEST(YokeWire, EntriesAreNumberedInMemberOrder)
{
    qcYoke yoke;
    // Addresses are compared, so GetEntry has to return the member itself and not a copy. The
    // count is one past the last valid number and gives null.
    EXPECT_EQ(yoke.GetEntry(qcYoke::kThrottle), &yoke.throttle);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kGlanceRight), &yoke.glance_right);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kMenuA), &yoke.menu_a);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kMenuRightStickY), &yoke.menu_right_stick_y);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kMenuBlack), &yoke.menu_black);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kEntryCount), nullptr);
}
