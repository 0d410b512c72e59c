// The graphics records whose fields are listed once (FcRecordField.h): each
// goes out and comes back whole, through the same operations on both sides,
// in the number of bytes its stored form has. The memory archives carry no
// objects: a model or image reference stores nothing there.
#include "core/archive/FcMemoryOutputArchive.h"
#include "graphics/interfaces/FsLensFlare.h"
#include "graphics/interfaces/FsLight.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/twod/FcFont.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderlist/fsStaticInstance.h"
#include "graphics/xbox/resources/D3DVERTEXATTRIBUTEFORMAT.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "tests/support/RecordFormCheck.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The lambdas capture nothing and let T pick the Write and Read overloads. storedBytes is the size
// the record must take up, and same decides whether the copy read back equals the original.
template <typename T>
tbRecordRow Row(const char* name, const T& value, u32 storedBytes, bool (*same)(const T&, const T&))
{
    return RecordRowWith(
        name, value, storedBytes, [](FiOutputArchive& a, const T& v) { Write(a, v); },
        [](FiInputArchive& a, T& v) { Read(a, v); }, same);
}

// The intensity envelope is compared by its number of keyframes only; the test leaves it empty.
// Floats are compared exactly, as storing them must not change them.
bool SameFlare(const FsLensFlare& a, const FsLensFlare& b)
{
    return a.intensity.keyframes.count == b.intensity.keyframes.count && a.nominal_distance == b.nominal_distance &&
           a.options == b.options && a.streak_intensity == b.streak_intensity && a.argb == b.argb &&
           a.position == b.position;
}

bool SameLight(const FsLight& a, const FsLight& b)
{
    return a.type == b.type && a.colour == b.colour && a.position == b.position && a.direction == b.direction &&
           a.range == b.range;
}

bool SameGlyph(const fsGlyph& a, const fsGlyph& b)
{
    return a.u1 == b.u1 && a.v1 == b.v1 && a.u2 == b.u2 && a.v2 == b.v2 && a.offset == b.offset &&
           a.width == b.width && a.advance == b.advance;
}

bool SameTriangle(const FcTriangle& a, const FcTriangle& b)
{
    return a.transform == b.transform;
}

// The memory archive stores no model, so both sides must hold the same null reference; the row's 4
// + 12 + 4 bytes are the other three fields.
bool SameInstance(const fsStaticInstance& a, const fsStaticInstance& b)
{
    return a.model == b.model && a.context_index == b.context_index && a.centroid == b.centroid &&
           a.radius == b.radius;
}

// Count and stride come first: && stops at a mismatch, so memcmp runs only on buffers of the same
// size.
bool SameMorph(const fsMorphTarget& a, const fsMorphTarget& b)
{
    return a.morph_index == b.morph_index && a.vertices.count == b.vertices.count &&
           a.vertices.stride == b.vertices.stride &&
           std::memcmp(a.vertices.bytes, b.vertices.bytes, a.vertices.GetSize()) == 0;
}

// Goes through every slot, including those the test left at their defaults, and names the
// first-class fields one by one, so padding between them cannot matter.
bool SameFormat(const D3DVERTEXATTRIBUTEFORMAT& a, const D3DVERTEXATTRIBUTEFORMAT& b)
{
    for (u32 i = 0; i < platform::kVertexInputs; ++i) {
        const auto& x = a.Slot[i];
        const auto& y = b.Slot[i];
        if (x.StreamIndex != y.StreamIndex || x.Offset != y.Offset || x.Format != y.Format ||
            x.TessType != y.TessType || x.TessSource != y.TessSource) {
            return false;
        }
    }
    return true;
}

bool SameTexture(const FsTexture& a, const FsTexture& b)
{
    return a.GetImage() == b.GetImage() && a.flags == b.flags;
}

// Measured by writing a default envelope, so the flare's expected size follows the envelope's
// stored form instead of repeating it as a number.
u32 EmptyEnvelopeBytes()
{
    FcMemoryOutputArchive out;
    Write(out, FcEnvelope{});
    return out.Size();
}

} // namespace

TEST(GraphicsRecordForms, EveryRecordRoundTrips)
{
    FsLensFlare flare;
    flare.nominal_distance = 500;
    // The extra high bit must come back as well, which shows that the whole 16-bit field is stored
    // and not just the named options.
    flare.options = FsLensFlare::kCentre | 0x8000;
    flare.streak_intensity = 77;
    flare.argb = 0x80FF4020u;
    flare.position = {1, 2, 3};

    FsLight light;
    // Negative, so that a stored form that loses the sign is noticed.
    light.type = -2;
    light.colour = {1, 0.5f, 0.25f};
    light.position = {10, 20, 30};
    light.direction = {0, -1, 0};
    light.range = 250;

    FcTriangle triangle;
    triangle.transform.scaling = {2, 2, 2};
    triangle.transform.translation = {-1, 0, 1};

    fsStaticInstance instance;
    instance.context_index = 7;
    instance.centroid = {4, 5, 6};
    instance.radius = 9.5f;

    fsMorphTarget morph;
    morph.morph_index = 3;
    // Two vertices of 6 bytes, the 12 in the row's expected size. Fatal on failure because the
    // loop below writes into the buffer.
    ASSERT_TRUE(morph.vertices.Resize(2, 6));
    for (u32 i = 0; i < morph.vertices.GetSize(); ++i) {
        // Gives 1, 18, 35 up to 188: different, non-zero and within a byte, so swapped or dropped
        // bytes show.
        morph.vertices.bytes[i] = u8(i * 17 + 1);
    }

    D3DVERTEXATTRIBUTEFORMAT format;
    format.Set(0, 0, 0, platform::AttributeFloat3);
    // Slot 3 is filled while 1 and 2 stay at their defaults. The expected size is 14 bytes for
    // every slot, so unused ones are stored too.
    format.Set(3, 1, 12, platform::AttributeColour);
    format.Slot[3].TessType = 2;
    format.Slot[3].TessSource = 5;

    // Clamped in v only, filtering off: u_address 0, v_address 1, filter 0.
    FsTexture texture;
    texture.flags = FsTexture::kClampV | FsTexture::kFilterOff;
    FsTexture plain;

    // The sizes are sums of the stored fields. After its envelope a flare takes 4 + 2 + 1 + 4 + 12
    // = 23 bytes, with no padding.
    const tbRecordRow rows[] = {
        Row("FsLensFlare", flare, EmptyEnvelopeBytes() + 4 + 2 + 1 + 4 + 12, SameFlare),
        Row("FsLight", light, 4 + 12 + 12 + 12 + 4, SameLight),
        Row("fsGlyph", fsGlyph{0.125f, 0.25f, 0.375f, 0.5f, -1, 8, 9}, 28, SameGlyph),
        Row("FcTriangle", triangle, 12 + 1 + 12, SameTriangle),
        Row("fsStaticInstance", instance, 4 + 12 + 4, SameInstance),
        Row("fsMorphTarget", morph, 2 + 2 + 12 + 4, SameMorph),
        Row("D3DVERTEXATTRIBUTEFORMAT", format, platform::kVertexInputs * 14, SameFormat),
        Row("FsTexture", texture, 12, SameTexture),
        Row("FsTexture plain", plain, 12, SameTexture),
    };
    for (const tbRecordRow& row : rows) {
        SCOPED_TRACE(row.name);
        // check returns a message saying what differed, and an empty string when the record came
        // back whole.
        EXPECT_EQ(row.check(), "");
    }
}
