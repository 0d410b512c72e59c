/*
 * Checks how a qcYoke record is reset, tested for press edges, looked up by entry number and
 * carried over its wire form. The wire tests fill a record, write it to an archive, read the bytes
 * into another record and compare what arrives, what is dropped and what the receiver keeps. The
 * message is 18 bytes: throttle, brake, steer and pitch as floats, then a gesture byte and a byte
 * of digital bits. Entries with no place in it are set in some tests to show that they neither
 * travel nor get overwritten.
 */
#include "sim/controls/qcYoke.h"
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Nonzero but not 1, so with changed set it counts as a press edge and fails the rules that want
// pressed to be exactly 1.
constexpr u8 kNegative = FsInputControlState::kPressedNegative;

// The value defaults to 0 because digital entries are expected back with just their two bytes: a
// menu_start sent with value 1.0 returns as Entry(1, 1), value 0.
FsInputControlState Entry(u8 changed, u8 pressed, float value = 0.0f)
{
    FsInputControlState entry;
    entry.changed = changed;
    entry.pressed = pressed;
    entry.value = value;
    return entry;
}

// Block markers add no bytes in this archive, so the result is four floats and two single bytes,
// 18 in all.
std::vector<u8> WireForm(const qcYoke& yoke)
{
    FcMemoryOutputArchive out;
    yoke.Write(out);
    return std::vector<u8>(out.Data(), out.Data() + out.Size());
}

// Reads a wire form into a reset record.
qcYoke ReadBack(const std::vector<u8>& bytes)
{
    FcMemoryInputArchive in(bytes.data(), u32(bytes.size()));
    qcYoke yoke;
    yoke.Read(in);
    // Leftover bytes would mean that Write and Read disagree on the length. The check is not
    // fatal, so the caller still gets the record.
    EXPECT_TRUE(in.AtEnd());
    return yoke;
}

} // namespace

TEST(qcYoke, ResetZeroesEveryMember)
{
    qcYoke yoke;
    // Filled with nonzero bytes first: a member that Reset forgot would keep 0x5A5A... and fail
    // the comparison, where a fresh record could hide it by being zero already.
    std::memset(static_cast<void*>(&yoke), 0x5A, sizeof yoke);
    yoke.Reset();
    // The comparison covers every member; the spot checks show that neutral
    // means zero.
    EXPECT_EQ(yoke, qcYoke());
    const FsInputControlState zero = Entry(0, 0, 0.0f);
    for (const FsInputControlState* entry : {&yoke.throttle, &yoke.steer, &yoke.glance_right, &yoke.menu_a,
                                             &yoke.pause, &yoke.menu_black}) {
        EXPECT_EQ(*entry, zero);
    }
    EXPECT_EQ(yoke.gesture, 0u);
}

// A press edge needs both bytes; the accept buttons, pause and the respawn
// request need pressed to be exactly 1.
TEST(qcYoke, PressedRule)
{
    struct Case {
        u8 changed;
        u8 pressed;
        bool edge;
        bool positiveEdge;
    };
    // (0, 1) is a control held since before and (1, 0) a release; neither is an edge. (1,
    // kNegative) is the one row where the two rules differ.
    const Case cases[] = {
        {0, 0, false, false}, {1, 0, false, false}, {0, 1, false, false},
        {1, 1, true, true},   {1, kNegative, true, false}, {0, kNegative, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.changed) << "/" << int(c.pressed));
        const FsInputControlState entry = Entry(c.changed, c.pressed);
        EXPECT_EQ(qcYoke::IsPressEdge(entry), c.edge);
        EXPECT_EQ(qcYoke::IsPositivePressEdge(entry), c.positiveEdge);
    }
}

// Each case sets some entries of a reset record, writes it, and reads the
// wire form into a reset record.
TEST(qcYoke, DigitalBits)
{
    // The check is null where a digital byte of 0x00 is all there is to show. The lambdas must
    // capture nothing, or they would not convert to these plain function pointers.
    struct Case {
        const char* name;
        void (*set)(qcYoke&);
        u8 bits;
        void (*check)(const qcYoke&);
    };
    // START gives 0x07: the 0x01 that A sets alone plus two bits for menu_start and pause, so
    // menu_a reads as pressed though nobody set it. Direction is lost on the way: gear_down goes
    // out as kNegative and returns as 1. Power has separate bits for held (0x20) and changed
    // (0x40), so a release is 0x40 alone, while a gear held without an edge sends nothing.
    const Case cases[] = {
        {"START press", [](qcYoke& y) { y.menu_start = y.pause = Entry(1, 1, 1.0f); }, 0x07,
         [](const qcYoke& y) {
             EXPECT_EQ(y.menu_a, Entry(1, 1));
             EXPECT_EQ(y.menu_start, Entry(1, 1));
             EXPECT_EQ(y.pause, Entry(1, 1));
         }},
        {"A press", [](qcYoke& y) { y.menu_a = Entry(1, 1, 1.0f); }, 0x01,
         [](const qcYoke& y) { EXPECT_EQ(y.menu_start, Entry(0, 0)); }},
        {"A pushed the negative way", [](qcYoke& y) { y.menu_a = Entry(1, kNegative); }, 0x00, nullptr},
        {"gear up held", [](qcYoke& y) { y.gear_up = Entry(0, 1, 1.0f); }, 0x00, nullptr},
        {"gear up and down edges", [](qcYoke& y) { y.gear_up = Entry(1, 1), y.gear_down = Entry(1, kNegative); },
         0x18,
         [](const qcYoke& y) {
             EXPECT_EQ(y.gear_up, Entry(1, 1));
             EXPECT_EQ(y.gear_down, Entry(1, 1));
         }},
        {"power held on the negative side", [](qcYoke& y) { y.power = Entry(0, kNegative, -1.0f); }, 0x20,
         [](const qcYoke& y) { EXPECT_EQ(y.power, Entry(0, 1)); }},
        {"power released this frame", [](qcYoke& y) { y.power = Entry(1, 0); }, 0x40,
         [](const qcYoke& y) { EXPECT_EQ(y.power, Entry(1, 0)); }},
        {"repair edge", [](qcYoke& y) { y.repair = Entry(1, 1); }, 0x80,
         [](const qcYoke& y) { EXPECT_EQ(y.repair, Entry(1, 1)); }},
        {"menu entries do not travel", [](qcYoke& y) { y.menu_b = y.dpad_up = y.cycle_camera = Entry(1, 1); },
         0x00, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qcYoke yoke;
        c.set(yoke);
        const std::vector<u8> wire = WireForm(yoke);
        // Fatal on purpose: with a shorter message, wire[17] below would index past the end.
        ASSERT_EQ(wire.size(), 18u);
        EXPECT_EQ(wire[17], c.bits);
        // Read even when there is no check to run, so that ReadBack still tests that the whole
        // message is consumed.
        const qcYoke read = ReadBack(wire);
        if (c.check) {
            c.check(read);
        }
    }
}

TEST(qcYoke, WireOrderAndRoundTrip)
{
    // Zero fields are written like others, not left out, which keeps the message length fixed.
    qcYoke reset;
    FcRecordingOutputArchive zero;
    reset.Write(zero);
    EXPECT_EQ(std::string(zero.Calls()),
              "BeginBlock qcYoke; Float32 0; Float32 0; Float32 0; Float32 0; Nat8 0; Nat8 0; EndBlock");

    qcYoke yoke;
    yoke.throttle = Entry(1, 1, 0.75f);
    yoke.brake = Entry(0, 0, 0.125f);
    yoke.pitch = Entry(0, 0, -0.5f);
    yoke.steer = Entry(1, kNegative, -0.25f);
    yoke.gesture = 0x104; // only the low byte travels
    // Edges on entries that have no wire field: the digital byte must stay 0 all the same, and the
    // reader must not see them.
    yoke.look_x = yoke.glance_left = yoke.menu_b = yoke.dpad_down = Entry(1, 1, 1.0f);

    FcMemoryOutputArchive bytes;
    // The recorder logs the calls and hands them on to bytes, so one Write yields both the call
    // list and the message read back below.
    FcRecordingOutputArchive out(&bytes);
    yoke.Write(out);
    // Steer goes before pitch on the wire.
    EXPECT_EQ(std::string(out.Calls()),
              "BeginBlock qcYoke; Float32 0.75; Float32 0.125; Float32 -0.25; Float32 -0.5; Nat8 4; Nat8 0; EndBlock");

    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    qcYoke read;
    read.steer = Entry(1, 1); // the bytes of the analog entries are left as they were
    // Not on the wire, so Read must leave it as set here instead of resetting the record first.
    read.look_y = Entry(1, 1, 0.5f);
    read.Read(in);
    EXPECT_EQ(std::string(in.Calls()),
              "BeginBlock qcYoke; FieldName throttle; Float32 0.75; FieldName brake; Float32 0.125; "
              "FieldName steer; Float32 -0.25; FieldName pitch; Float32 -0.5; FieldName gesture; Nat8 4; "
              "FieldName digital_vals; Nat8 0; EndBlock");
    // Only the value of an analog entry travels. Throttle was sent with bytes 1, 1 but shows the
    // reader's 0, 0; steer was sent as kNegative but keeps the reader's 1.
    EXPECT_EQ(read.throttle, Entry(0, 0, 0.75f));
    EXPECT_EQ(read.brake, Entry(0, 0, 0.125f));
    EXPECT_EQ(read.steer, Entry(1, 1, -0.25f));
    EXPECT_EQ(read.pitch, Entry(0, 0, -0.5f));
    EXPECT_EQ(read.gesture, 4u);
    EXPECT_EQ(read.look_y, Entry(1, 1, 0.5f));
    EXPECT_EQ(read.look_x, Entry(0, 0));
    EXPECT_EQ(read.glance_left, Entry(0, 0));
    EXPECT_EQ(read.menu_b, Entry(0, 0));
    EXPECT_EQ(read.dpad_down, Entry(0, 0));

    // With the block refused, Read must stop after BeginBlock, ask for no field and leave the
    // record as it was, not reset it.
    qcYoke kept = yoke;
    FcRecordingInputArchive absent;
    absent.RefuseBlock("qcYoke");
    kept.Read(absent);
    EXPECT_EQ(std::string(absent.Calls()), "BeginBlock qcYoke (absent)");
    EXPECT_EQ(kept, yoke);
}

// Values from the wire are made finite and held to their ranges before they
// reach the record, so a damaged or hostile message cannot feed NaN or
// infinity into the simulation.
TEST(qcYoke, NonFiniteAndOutOfRangeValuesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float sent[4]; // throttle, brake, steer, pitch in wire order
        float read[4];
    };
    // Throttle and brake are held to 0..1, steer and pitch to -1..1, so minus infinity becomes 0
    // for the first two and -1 for the others. NaN becomes 0, and the last row, already in range,
    // passes unchanged.
    const Case cases[] = {
        {{nan, nan, nan, nan}, {0, 0, 0, 0}},
        {{INFINITY, INFINITY, INFINITY, INFINITY}, {1, 1, 1, 1}},
        {{-INFINITY, -INFINITY, -INFINITY, -INFINITY}, {0, 0, -1, -1}},
        {{1.5f, -0.5f, -2.0f, 3.0f}, {1, 0, -1, 1}},
        {{0.5f, 1.0f, -1.0f, 0.25f}, {0.5f, 1.0f, -1.0f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent[0] << " " << c.sent[1] << " " << c.sent[2] << " " << c.sent[3]);
        // Built by hand because the writer clamps too: through Write, the raw values would never
        // reach Read.
        FcMemoryOutputArchive out;
        for (float value : c.sent) {
            out.Float32(value);
        }
        // The gesture and digital bytes complete the message; without them Read would fail and
        // store nothing.
        out.Nat8(0);
        out.Nat8(0);
        const qcYoke read = ReadBack(std::vector<u8>(out.Data(), out.Data() + out.Size()));
        EXPECT_EQ(read.throttle.value, c.read[0]);
        EXPECT_EQ(read.brake.value, c.read[1]);
        EXPECT_EQ(read.steer.value, c.read[2]);
        EXPECT_EQ(read.pitch.value, c.read[3]);

        // The writer holds them the same way.
        qcYoke yoke;
        yoke.throttle.value = c.sent[0];
        yoke.brake.value = c.sent[1];
        yoke.steer.value = c.sent[2];
        yoke.pitch.value = c.sent[3];
        const qcYoke again = ReadBack(WireForm(yoke));
        // One entry of each range: throttle for 0..1, pitch for -1..1.
        EXPECT_EQ(again.throttle.value, c.read[0]);
        EXPECT_EQ(again.pitch.value, c.read[3]);
    }
}

// A message cut short fails the archive; the record keeps what it held
// rather than taking the zeros of the missing bytes as controls.
TEST(qcYoke, AMessageCutShortChangesNothing)
{
    qcYoke sent;
    sent.throttle = Entry(1, 1, 0.5f);
    sent.steer = Entry(0, 1, -0.75f);
    sent.gesture = 2;
    sent.menu_start = sent.pause = Entry(1, 1, 1.0f);
    const std::vector<u8> wire = WireForm(sent);

    // Differs from sent in throttle, steer, gesture and the digital entries, so a field taken from
    // a cut message would show.
    qcYoke busy;
    busy.throttle = Entry(1, 1, 0.25f);
    busy.look_x = Entry(1, 1, 0.75f);
    busy.gear_up = Entry(1, 1, 1.0f);
    busy.gesture = 4;
    // 5 ends inside brake, 16 has the four floats but neither byte, and 17 lacks just the digital
    // byte. Read therefore has to take in the whole message and check for failure before it stores
    // anything.
    for (u32 size : {0u, 5u, 16u, 17u}) {
        SCOPED_TRACE(size);
        qcYoke yoke = busy;
        FcMemoryInputArchive cut(wire.data(), size);
        yoke.Read(cut);
        EXPECT_TRUE(cut.Failed());
        EXPECT_EQ(yoke, busy);
    }
}

// Controller bindings name their target entry by number.
TEST(qcYoke, EntriesAreNumberedInMemberOrder)
{
    qcYoke yoke;
    EXPECT_EQ(yoke.GetEntry(qcYoke::kThrottle), &yoke.throttle);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kSteer), &yoke.steer);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kGlanceRight), &yoke.glance_right);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kMenuA), &yoke.menu_a);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kMenuRightStickY), &yoke.menu_right_stick_y);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kMenuRightStickX), &yoke.menu_right_stick_x);
    EXPECT_EQ(yoke.GetEntry(qcYoke::kMenuBlack), &yoke.menu_black);
    // The count is not an entry number: the lookup answers null, not a pointer beyond the entries.
    EXPECT_EQ(yoke.GetEntry(qcYoke::kEntryCount), nullptr);
    const qcYoke& constant = yoke;
    // The const lookup must reach the very same member, not a copy.
    EXPECT_EQ(constant.GetEntry(qcYoke::kPause), &yoke.pause);
}
