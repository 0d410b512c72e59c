/*
 * Generates a set of particle files: emitter and field settings, textures, atlases, appearances,
 * and a scene that uses them. Constant tables hold the presets, a maker turns a row into a new
 * object, and WriteAndDestroy writes that object and frees it. Files refer to one another by path:
 * an atlas names its texture, and the scene's items name settings and appearances, so the names in
 * the tables must agree with the paths in MakeScene. WriteParticleContent runs the tables in turn
 * and keeps going after a failure.
 */
#include "tools/mkcontent/effects/ParticleContent.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/Pixels.h"

#include "core/memory/FcHeap.h"
#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/FsFieldSettings.h"
#include "graphics/particles/FsFlatTrailSettings.h"
#include "graphics/particles/FsStreakSettings.h"
#include "graphics/particles/FsTrailSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "platform/graphics/GraphicsTypes.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/FcParticleEmitterItem.h"
#include "scene/items/FcParticleFieldItem.h"
#include "scene/nodes/FcSceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Writes the object and destroys it; an object that could not be made
// (null) is reported as out of memory.
bool WriteAndDestroy(const std::string& dir, const std::string& name, FiObject* object, tContentWriter write)
{
    // Makers can be called right in the argument list, because a null result ends up here as a
    // reported failure.
    if (object == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", name.c_str());
        return false;
    }
    const bool written = write(dir, name, object);
    // Runs whether or not the write worked, so the caller must not use object afterwards.
    object->Destroy();
    return written;
}

// ---- emitters --------------------------------------------------------------

struct sEmitter {
    const char* name;
    float age_limit;
    float rate;
    // The burst row sets this and has a rate of 0; the other rows leave it at 0 and give a rate.
    u32 fixed_count;
    float cone;
    float speed;
    float speed_variance;
    FcVector force;
    float drag;
};

// Continuous, burst, cones of 0, 90 and 360 degrees, force and drag.
const sEmitter kEmitters[] = {
    {"continuous", 1.0f, 50.0f, 0, 20.0f, 3.0f, 0.5f, {}, 0.0f},
    {"burst", 0.0f, 0.0f, 200, 360.0f, 5.0f, 2.0f, {}, 1.5f},
    {"cone_0", 1.5f, 60.0f, 0, 0.0f, 4.0f, 0.0f, {}, 0.0f},
    {"cone_90", 1.5f, 60.0f, 0, 90.0f, 4.0f, 0.0f, {}, 0.0f},
    {"cone_360", 1.5f, 60.0f, 0, 360.0f, 4.0f, 0.0f, {}, 0.0f},
    {"force_drag", 2.0f, 40.0f, 0, 25.0f, 9.0f, 1.0f, {0.0f, -9.81f, 0.0f}, 0.6f},
};

FsEmitterSettings* MakeEmitter(const sEmitter& e)
{
    FsEmitterSettings* s = FsEmitterSettings::Create();
    if (s != nullptr) {
        s->age_limit = e.age_limit;
        // A tenth of the life: a limit of 2.0 gives 0.2, and burst, whose limit is 0, gets none.
        s->age_variance = e.age_limit > 0.0f ? 0.1f * e.age_limit : 0.0f;
        s->emission_rate = e.rate;
        s->fixed_count = e.fixed_count;
        s->direction_cone_angle = e.cone;
        s->speed_initial = e.speed;
        s->speed_variance = e.speed_variance;
        s->force = e.force;
        s->drag = e.drag;
        // This and the mass variance are not in the table: the six presets share them.
        s->size_variance = 0.2f;
        s->mass_variance = 0.1f;
    }
    return s;
}

// ---- fields ----------------------------------------------------------------

struct sField {
    const char* name;
    // The four flags pick the kind of field, and each row of kFields sets exactly one of them.
    bool force;
    bool vortex;
    bool containment;
    bool exclusion;
    // Given by the force row alone, as a non-zero angular_velocity is by the vortex row.
    FcVector push;
    float angular_velocity;
};

const sField kFields[] = {
    {"force", true, false, false, false, {4.0f, 0.0f, 0.0f}, 0.0f},
    {"vortex", false, true, false, false, {}, 180.0f},
    {"containment", false, false, true, false, {}, 0.0f},
    {"exclusion", false, false, false, true, {}, 0.0f},
};

FsFieldSettings* MakeField(const sField& f)
{
    FsFieldSettings* s = FsFieldSettings::Create();
    if (s != nullptr) {
        s->type_force = f.force;
        s->type_vortex = f.vortex;
        s->type_containment = f.containment;
        s->type_exclusion = f.exclusion;
        s->force = f.push;
        s->angular_velocity = f.angular_velocity;
    }
    return s;
}

// ---- textures --------------------------------------------------------------

// A generated texture of 2^log2w x 2^log2h linear 32-bit texels; colour
// gives each texel as ARGB from its coordinates in [0, 1).
using tTexelColour = std::function<u32(float u, float v)>;

struct sTexture {
    const char* name;
    u32 log2_width;
    u32 log2_height;
    // Called once per texel by MakeTexture, with the coordinates of the texel's centre.
    tTexelColour colour;
};

// A soft round spot of radius 0.5 about the centre of a cell.
float Spot(float u, float v, float sharpness)
{
    // The distance is doubled so that d reaches 1 at radius 0.5. With u = 0.75, v = 0.5 and a
    // sharpness of 2, d is 0.5 and the result 0.25. The test for d >= 1 also keeps a negative base
    // away from pow, which would give NaN for a sharpness such as 1.5.
    const float dx = u - 0.5f;
    const float dy = v - 0.5f;
    const float d = std::sqrt(dx * dx + dy * dy) * 2.0f;
    return d >= 1.0f ? 0.0f : std::pow(1.0f - d, sharpness);
}

const sTexture kTextures[] = {
    // A white-hot spark.
    {"spark", 5, 5, [](float u, float v) {
         // The spot's strength also sets the colour: at a = 1 it is white, and at a = 0.25 green
         // is 0.85 and blue 0.55, so it grows warmer towards the rim.
         const float a = Spot(u, v, 2.0f);
         return Argb(a, 1.0f, 0.8f + 0.2f * a, 0.4f + 0.6f * a);
     }},
    // Sixteen puffs of smoke, growing and thinning cell by cell (4 x 4).
    {"smoke", 6, 6, [](float u, float v) {
         // cu and cv are the cell's column and row, and cell counts from 0 to 15 row by row.
         const float cu = std::floor(u * 4.0f);
         const float cv = std::floor(v * 4.0f);
         const float cell = cv * 4.0f + cu;
         // Goes from 0.5 in cell 0 to 1.0 in cell 15. Dividing the offset from the cell's centre
         // by it makes the puff's radius a quarter of a cell at first and half a cell at last, so
         // a puff does not spill into its neighbours.
         const float grow = 0.5f + cell / 30.0f;
         const float lu = 0.5f + (u * 4.0f - cu - 0.5f) / grow;
         const float lv = 0.5f + (v * 4.0f - cv - 0.5f) / grow;
         // The second factor falls from 1 in the first cell to 0.25 in the last (1 - 15 / 20).
         const float a = Spot(lu, lv, 1.0f) * (1.0f - cell / 20.0f);
         return Argb(a, 0.55f, 0.55f, 0.6f);
     }},
    // Four flakes (2 x 2), each a different diamond.
    {"flake", 5, 5, [](float u, float v) {
         const float cu = std::floor(u * 2.0f);
         const float cv = std::floor(v * 2.0f);
         // Distances from the cell's centre, folded by fabs so that one test shapes the four
         // quarters of the diamond.
         const float lu = std::fabs(u * 2.0f - cu - 0.5f);
         const float lv = std::fabs(v * 2.0f - cv - 0.5f);
         const float stretch = 1.0f + cu + cv;
         // Gives a hard edge. In the last cell stretch is 3, so the half width is 0.45 / 3 = 0.15
         // while the half height stays 0.45, under the 0.5 at which the cell ends.
         const float inside = lu * stretch + lv < 0.45f ? 1.0f : 0.0f;
         return Argb(inside, 0.9f, 0.95f, 1.0f);
     }},
    // A water drop, long along v.
    {"drop", 4, 5, [](float u, float v) {
         // Halving the v offset makes the spot reach twice as far along v as along u.
         const float a = Spot(0.5f + (u - 0.5f), 0.5f + (v - 0.5f) * 0.5f, 1.5f);
         return Argb(a * 0.8f, 0.7f, 0.85f, 1.0f);
     }},
};

fcTextureXbox* MakeTexture(const sTexture& t)
{
    fcTextureXbox* texture = fcTextureXbox::Create();
    if (texture == nullptr) {
        return nullptr;
    }
    // The table holds logarithms, which keeps the sizes powers of two and is what MakeFormat takes
    // below; 6 gives 64 texels.
    const u32 w = 1u << t.log2_width;
    const u32 h = 1u << t.log2_height;
    std::vector<u8> texels;
    texels.reserve(w * h * 4);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            // Sampling at centres keeps u and v strictly between 0 and 1: in 64 texels the last
            // one is 63.5 / 64, which times 4 floors to cell 3, not 4.
            const u32 argb = t.colour((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
            // The 32-bit word little-endian: blue, green, red, alpha.
            texels.insert(texels.end(), {u8(argb), u8(argb >> 8), u8(argb >> 16), u8(argb >> 24)});
        }
    }
    // Texels from the engine heap: no physical memory while content is made.
    fsTexture& record = texture->texture;
    record.texels = static_cast<u8*>(FcHeap::Instance().Allocate(static_cast<u32>(texels.size()), true));
    if (record.texels == nullptr) {
        texture->Destroy();
        return nullptr;
    }
    std::memcpy(record.texels, texels.data(), texels.size());
    record.byte_count = static_cast<u32>(texels.size());
    // Must agree with the allocation above, which took the texels from the heap.
    record.physical = false;
    record.common = 1;
    // The format word carries the log2 sizes and the size word the plain ones; both come from the
    // same row, so they describe the same image.
    record.format = fsTexture::MakeFormat(static_cast<u32>(platform::PixelFormat::LinearA8R8G8B8), 1,
                                          t.log2_width, t.log2_height);
    record.size = fsTexture::MakeSize(w, h);
    return texture;
}

// The writer and the atlases both get texture paths from here, so an atlas made for "smoke" names
// the very file written for the smoke row.
std::string TextureName(const char* name)
{
    return std::string("graphics/sfx/particles/") + name + ".fab";
}

// The cell counts must match the grid drawn into the texture: 4 x 4 for smoke, 2 x 2 for flake, 1
// x 1 for the single images.
FcTextureMatrix* MakeAtlas(const char* texture, u32 cellsX, u32 cellsY)
{
    FcTextureMatrix* atlas = FcTextureMatrix::Create();
    if (atlas != nullptr) {
        atlas->file_name = TextureName(texture).c_str();
        atlas->cells_x = cellsX;
        atlas->cells_y = cellsY;
        // Takes no arguments, so the cell counts have to be in place first.
        atlas->BuildCells();
    }
    return atlas;
}

// ---- appearances -----------------------------------------------------------

// A fade: full at birth, gone at the end of life.
FcCurve Fade(float start = 1.0f)
{
    FcCurve c;
    // Fade(0.6f) gives 0.6, 0.48, 0.24 and 0 over the range 0 to 1.
    c.Set(start, start * 0.8f, start * 0.4f, 0.0f, 0.0f, 1.0f);
    return c;
}

// Four values over the range 0 to 1, which runs from birth to the end of life as in Fade.
FcCurve Ramp(float v0, float v1, float v2, float v3)
{
    FcCurve c;
    c.Set(v0, v1, v2, v3, 0.0f, 1.0f);
    return c;
}

// Every settings object gets its atlas; false (settings destroyed) when
// either could not be made.
template <typename T>
T* WithAtlas(T* settings, FcTextureMatrix* atlas)
{
    // The arguments are both made before this call, so when one is null the other must be
    // destroyed here or it would be lost.
    if (settings == nullptr || atlas == nullptr) {
        if (settings != nullptr) {
            settings->Destroy();
        }
        if (atlas != nullptr) {
            atlas->Destroy();
        }
        return nullptr;
    }
    settings->p_texture_matrix = atlas;
    return settings;
}

FiObject* MakeBillboard()
{
    FsBillboardSettings* s = WithAtlas(FsBillboardSettings::Create(), MakeAtlas("spark", 1, 1));
    if (s != nullptr) {
        s->rotation_speed = 3.0f;
        s->alpha = Fade();
        s->width = Ramp(0.3f, 0.4f, 0.5f, 0.6f);
        // Copies the finished width curve, so it must follow that line; the billboard stays square
        // as it grows.
        s->height = s->width;
        // Red is left as created while green falls to 0.3 and blue to 0.1, which shifts the colour
        // towards red with age.
        s->green = Ramp(1.0f, 0.8f, 0.5f, 0.3f);
        s->blue = Ramp(1.0f, 0.5f, 0.2f, 0.1f);
    }
    return s;
}

FiObject* MakeStreak()
{
    FsStreakSettings* s = WithAtlas(FsStreakSettings::Create(), MakeAtlas("drop", 1, 1));
    if (s != nullptr) {
        s->size = Ramp(0.05f, 0.05f, 0.04f, 0.03f);
        s->alpha = Fade(0.8f);
    }
    return s;
}

FiObject* MakeTrail()
{
    FsTrailSettings* s = WithAtlas(FsTrailSettings::Create(), MakeAtlas("smoke", 4, 4));
    if (s != nullptr) {
        // Thins out from 0.6 while the scale below grows sevenfold, from 0.2 to 1.4.
        s->alpha = Fade(0.6f);
        s->scale = Ramp(0.2f, 0.5f, 0.9f, 1.4f);
    }
    return s;
}

FiObject* MakeCornflake()
{
    FsCornflakeSettings* s = WithAtlas(FsCornflakeSettings::Create(), MakeAtlas("flake", 2, 2));
    if (s != nullptr) {
        // A random frame needs an atlas of more than one cell to make a difference; this one has 2
        // x 2.
        s->use_random_frame = true;
        s->additive = false;
        s->colour = {0.9f, 0.95f, 1.0f};
        s->rotation_speed = 2.0f;
        // Cornflakes keep their own range: seconds of age.
        s->alpha.Set(1.0f, 1.0f, 0.6f, 0.0f, 0.0f, 3.0f);
        // Uses the same 0 to 3 range as alpha, so size and opacity run on one clock.
        s->scale.Set(0.15f, 0.15f, 0.12f, 0.1f, 0.0f, 3.0f);
    }
    return s;
}

FiObject* MakeFlatTrail()
{
    FsFlatTrailSettings* s = WithAtlas(FsFlatTrailSettings::Create(), MakeAtlas("smoke", 4, 4));
    if (s != nullptr) {
        // The cycling has the sixteen cells of the smoke atlas to go through.
        s->use_cycling_frame = true;
        s->v_length = 2.0f;
        s->alpha = Fade(0.7f);
        s->scale = Ramp(0.4f, 0.6f, 0.8f, 1.0f);
    }
    return s;
}

// Function pointers that return the base type let makers of five different settings classes share
// one table.
struct sAppearance {
    const char* name;
    FiObject* (*make)();
};

// The names become file names under particles/appearance, which MakeScene spells out in full, so a
// rename must be made in both places.
const sAppearance kAppearances[] = {
    {"billboard", MakeBillboard}, {"streak", MakeStreak},        {"trail", MakeTrail},
    {"cornflake", MakeCornflake}, {"flat_trail", MakeFlatTrail},
};

// ---- the scene -------------------------------------------------------------

// A fountain of sparks stirred by a vortex, snow drifting down through a
// box that keeps it in, and an exhaust that a game effect drives.
FiSceneNode* MakeScene(bool& ok)
{
    // ok turns false as soon as a step fails, but a root that was made is still returned with what
    // was built, so the caller must test ok and destroy the tree itself.
    FcSceneNode* root = FcSceneNode::Create();
    ok = root != nullptr;
    if (!ok) {
        return nullptr;
    }
    auto node = [&](const FcVector& at, const FcVector& scaling) -> FcSceneNode* {
        FcSceneNode* n = FcSceneNode::Create();
        // A node that could not be linked is destroyed here, because root does not hold it.
        if (n == nullptr || !FiSceneNode::AddChild(root, n)) {
            ok = false;
            if (n != nullptr) {
                n->Destroy();
            }
            return nullptr;
        }
        n->transform.translation = at;
        n->transform.scaling = scaling;
        return n;
    };
    // Takes over item: on failure it is destroyed, so the caller must not touch it after a false
    // return. A null n is accepted, which lets the result of node go straight in.
    auto attach = [&](FiSceneNode* n, FiSceneItem* item) {
        if (item == nullptr || n == nullptr || !FiSceneNode::AddItem(n, item)) {
            ok = false;
            if (item != nullptr) {
                item->Destroy();
            }
            return false;
        }
        return true;
    };

    FcParticleEmitterItem* fountain = FcParticleEmitterItem::Create();
    // The fields are set inside the if because after a failed attach the pointer is null or its
    // object has been destroyed.
    if (attach(node({0.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.2f}), fountain)) {
        fountain->group_tag = "fountain";
        fountain->settings_file = "particles/emitters/force_drag.fab";
        fountain->appearance_type = FiParticleEmitterItem::kBillboard;
        fountain->appearance_file = "particles/appearance/billboard.fab";
    }
    FcParticleFieldItem* swirl = FcParticleFieldItem::Create();
    if (attach(node({0.0f, 2.0f, 0.0f}, {6.0f, 4.0f, 6.0f}), swirl)) {
        // The same tag as the fountain's; the two strings must be kept equal, as must those of
        // snow and box below.
        swirl->group_tag = "fountain";
        swirl->settings_file = "particles/fields/vortex.fab";
    }

    FcParticleEmitterItem* snow = FcParticleEmitterItem::Create();
    if (attach(node({10.0f, 4.0f, 0.0f}, {4.0f, 0.1f, 4.0f}), snow)) {
        snow->group_tag = "snow";
        snow->settings_file = "particles/emitters/cone_90.fab";
        snow->appearance_type = FiParticleEmitterItem::kCornflake;
        snow->appearance_file = "particles/appearance/cornflake.fab";
    }
    FcParticleFieldItem* box = FcParticleFieldItem::Create();
    if (attach(node({10.0f, 2.0f, 0.0f}, {5.0f, 5.0f, 5.0f}), box)) {
        box->group_tag = "snow";
        box->settings_file = "particles/fields/containment.fab";
    }

    // Carries a control_tag in place of a group_tag, being the emitter that a game effect drives.
    FcControlledParticleEmitterItem* exhaust = FcControlledParticleEmitterItem::Create();
    if (attach(node({-10.0f, 0.5f, 0.0f}, {0.1f, 0.1f, 0.1f}), exhaust)) {
        exhaust->control_tag = "exhaust";
        exhaust->settings_file = "particles/emitters/continuous.fab";
        exhaust->appearance_type = FiParticleEmitterItem::kTrail;
        exhaust->appearance_file = "particles/appearance/trail.fab";
    }
    return root;
}

} // namespace

bool WriteParticleContent(const std::string& dir, tContentWriter write)
{
    bool ok = true;
    for (const sEmitter& e : kEmitters) {
        // The write comes before ok, so a failure is remembered without skipping the files after
        // it.
        ok = WriteAndDestroy(dir, std::string("particles/emitters/") + e.name + ".fab", MakeEmitter(e), write) && ok;
    }
    for (const sField& f : kFields) {
        ok = WriteAndDestroy(dir, std::string("particles/fields/") + f.name + ".fab", MakeField(f), write) && ok;
    }
    for (const sTexture& t : kTextures) {
        ok = WriteAndDestroy(dir, TextureName(t.name), MakeTexture(t), write) && ok;
    }
    // Writes atlases as files of their own, besides those that the appearances hold through
    // p_texture_matrix.
    ok = WriteAndDestroy(dir, "particles/atlases/smoke.fab", MakeAtlas("smoke", 4, 4), write) && ok;
    ok = WriteAndDestroy(dir, "particles/atlases/flakes.fab", MakeAtlas("flake", 2, 2), write) && ok;
    for (const sAppearance& a : kAppearances) {
        ok = WriteAndDestroy(dir, std::string("particles/appearance/") + a.name + ".fab", a.make(), write) && ok;
    }
    // Cornflakes read their text form first: it is written as well.
    ok = WriteAndDestroy(dir, "particles/appearance/cornflake.xml", MakeCornflake(), WriteTextObjectFile) && ok;
    bool made = true;
    FiSceneNode* scene = MakeScene(made);
    // A tree with made false is incomplete. Turning it into null sends it down WriteAndDestroy's
    // failure path, so no partial scene is written and the failure is counted.
    if (!made && scene != nullptr) {
        scene->Destroy();
        scene = nullptr;
    }
    ok = WriteAndDestroy(dir, "scenes/particles.fab", scene, write) && ok;
    return ok;
}
