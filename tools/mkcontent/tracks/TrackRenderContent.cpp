/*
 * Makes the sky dome and, for each track in the catalogue, a render list of its model and the
 * scenery around it. WriteTrackRenderContent reads the track and its model back from the content
 * folder, so both must have been written before. MakeTrackRenderList then takes the ground height
 * from the model's box and places land, pylons, lamps and a pond by the bounding spheres of the
 * segments. The helpers above them build textures, surfaces and shaders, and return null after a
 * failed creation, which the callers pass on or skip.
 */
#include "tools/mkcontent/tracks/TrackRenderContent.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FsLensFlare.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "graphics/xbox/resources/fcWaterPixelShader.h"
#include "graphics/xbox/resources/fcWaterVertexShader.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "track/qcClientTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/DrawableContent.h"

#include "tools/mkcontent/tracks/TrackCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kSkyName = "graphics/models/sky_dome.fab";
// Scenery every this many segments, alternating sides.
constexpr u32 kPylonSpacing = 6;
constexpr u32 kLampSpacing = 9;
constexpr u32 kDomeSides = 16;
constexpr u32 kDomeRings = 6;

// A file that cannot be opened and an empty one both yield no bytes, so both give null.
FiObject* ReadObjectFile(const std::string& dir, const std::string& name, FiClass* expected)
{
    std::ifstream in(dir + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return nullptr;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return ReadBinaryObject(&file, expected);
}

// The index wraps round the lap, so asking for the one after the last segment gives the first. A
// track without segments, or a null entry, gives a default vector instead of a fault.
FcVector SegmentCentre(const qcCommonTrack& track, u32 index)
{
    const qcTrackSegment* segment = track.segments.count != 0 ? track.segments[index % track.segments.count] : nullptr;
    return segment != nullptr ? segment->bounding_sphere.position : FcVector{};
}

// Wraps like SegmentCentre; a radius of 0 stands for a segment that is not there.
float SegmentRadius(const qcCommonTrack& track, u32 index)
{
    const qcTrackSegment* segment = track.segments.count != 0 ? track.segments[index % track.segments.count] : nullptr;
    return segment != nullptr ? segment->bounding_sphere.radius : 0.0f;
}

// The horizontal unit vector to the right of the track's direction at a
// segment (x of the frame whose z runs along the track).
FcVector SideOf(const qcCommonTrack& track, u32 index)
{
    const FcVector a = SegmentCentre(track, index);
    const FcVector b = SegmentCentre(track, index + 1);
    float dx = b.x - a.x;
    float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Centres that fall on the same ground point have no direction, as on a track of one segment,
    // whose next segment is itself. The x axis stands in, which avoids a division by almost zero.
    if (length < 1e-4f) {
        return FcVector{1.0f, 0.0f, 0.0f};
    }
    dx /= length;
    dz /= length;
    // A quarter turn of the direction: a track running along +z gives (1, 0, 0).
    return FcVector{dz, 0.0f, -dx};
}

// Blends each of the four bytes on its own, so no channel carries into the next. t must lie in 0
// to 1 to keep every result within a byte. Adding 0.5 rounds to the nearest: 0x2A and 0xCF at t =
// 0.5 give 124.5, stored as 125.
u32 Lerp(u32 a, u32 b, float t)
{
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const float x = static_cast<float>((a >> shift) & 0xFF);
        const float y = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<u32>(x + (y - x) * t + 0.5f) << shift;
    }
    return out;
}

// Rows from the zenith (v = 0) down to the horizon (v = 1).
fcTextureXbox* MakeSkyTexture()
{
    constexpr u32 kWidth = 4;
    constexpr u32 kHeight = 32;
    std::vector<u32> texels(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y) {
        // Dividing by kHeight - 1 makes the last row reach exactly 1, the full horizon colour.
        const float t = static_cast<float>(y) / static_cast<float>(kHeight - 1);
        // Squaring t holds the zenith colour longer: halfway down, the blend is only a quarter of
        // the way to the horizon.
        const u32 colour = Lerp(0xFF2A5FB8u, 0xFFCFE3F2u, t * t);
        for (u32 x = 0; x < kWidth; ++x) {
            texels[y * kWidth + x] = colour;
        }
    }
    fcTextureXbox* texture = fcTextureXbox::Create();
    if (texture != nullptr && !texture->SetImage(platform::PixelFormat::A8R8G8B8, kWidth, kHeight, texels.data(),
                                                 static_cast<u32>(texels.size() * 4))) {
        texture->Destroy();
        return nullptr;
    }
    return texture;
}

// Copies the bytes in the machine's own order, which matches PutWord on a little-endian machine.
void PutFloat(std::vector<u8>& out, float v)
{
    u8 b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Writes the low byte first, whatever the machine's order.
void PutWord(std::vector<u8>& out, u32 v)
{
    for (u32 i = 0; i < 4; ++i) {
        out.push_back(static_cast<u8>(v >> (8 * i)));
    }
}

// A flat square of half-size h in the plane y = 0 facing up, in the lit
// layout, its coordinates repeating `repeats` times across.
fcSurfaceXbox* FlatSquare(float h, float repeats, fiShaderXbox* shader)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    if (surface == nullptr) {
        return nullptr;
    }
    std::vector<u8> bytes;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Each corner makes 32 bytes: 12 of position, 4 of packed normal and two coordinate pairs of 8
    // each. That must equal the stride given to Resize below, because the bytes are copied over as
    // one block.
    for (const auto& c : corners) {
        PutFloat(bytes, c[0] * h);
        PutFloat(bytes, 0.0f);
        PutFloat(bytes, c[1] * h);
        PutWord(bytes, 0x3FFu << 11); // the packed normal (0, 1, 0)
        // Maps -1..1 to 0..repeats: with 4 repeats the corners get 0 and 4.
        PutFloat(bytes, (c[0] * 0.5f + 0.5f) * repeats);
        PutFloat(bytes, (c[1] * 0.5f + 0.5f) * repeats);
        PutFloat(bytes, 0.0f);
        PutFloat(bytes, 0.0f);
    }
    // The corners are listed row by row, so this order as a strip gives two triangles that share
    // the diagonal from corner 1 to corner 2.
    const u16 strip[4] = {0, 1, 2, 3};
    if (!surface->vertices.Resize(4, 32) || !surface->indices.Build(4, strip)) {
        surface->Destroy();
        return nullptr;
    }
    std::memcpy(surface->vertices.bytes, bytes.data(), bytes.size());
    surface->SetShader(shader);
    surface->bounding_box.Set(-h, -0.05f, -h, h, 0.05f, h);
    // The corners lie at h times the square root of 2, about 1.41421, so this factor, rounded up,
    // still encloses them.
    surface->radius = 1.4143f * h;
    return surface;
}

// Takes over the surface: when no model can be made, the surface is destroyed here. A null surface
// gives null, so the result of FlatSquare can be passed straight in.
fcModelXbox* ModelOfSurface(fcSurfaceXbox* surface)
{
    fcModelXbox* model = surface != nullptr ? fcModelXbox::Create() : nullptr;
    if (model == nullptr) {
        if (surface != nullptr) {
            surface->Destroy();
        }
        return nullptr;
    }
    model->AddSurface(surface);
    // The model has this one surface, so the surface's bounds are the model's too.
    // MakeTrackRenderList hands the model's radius on to the list.
    model->bounding_box = surface->bounding_box;
    model->radius = surface->radius;
    return model;
}

fcShaderXbox* PlainShader(const FcColour& colour)
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    // All three are created first and tested together, so a single branch can release whichever of
    // them do exist.
    if (shader == nullptr || vs == nullptr || ps == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{shader, vs, ps}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    vs->program = 6;
    vs->diffuse_colour = colour;
    vs->luminous_colour = FcColour{0.0f, 0.0f, 0.0f};
    ps->pixel_program = PixelShaderTable::kDiffuse;
    ps->colour_0 = colour;
    // Without culling the surface shows from both sides, whichever way its triangles wind.
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}

// A square pond: its first shader marks it for the water pass, its second
// gives the pond's bed the colour of deep water where the grid leaves it
// showing.
fcModelXbox* MakePond(float h)
{
    fcShaderXbox* marker = fcShaderXbox::Create();
    fcWaterVertexShader* vs = fcWaterVertexShader::Create();
    fcWaterPixelShader* ps = fcWaterPixelShader::Create();
    fcShaderXbox* bed = PlainShader(FcColour{0.04f, 0.12f, 0.18f});
    // PlainShader has already released its own parts when it returns null, so only these four need
    // looking after here.
    if (marker == nullptr || vs == nullptr || ps == nullptr || bed == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{marker, vs, ps, bed}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    marker->p_vertex_shader = vs;
    marker->p_pixel_shader = ps;
    // The order of the chain matters: the surface is given the marker, and the bed is reached only
    // through it.
    marker->p_next_shader = bed;
    return ModelOfSurface(FlatSquare(h, 1.0f, marker));
}

} // namespace

fcModelXbox* MakeSkyDome()
{
    fcModelXbox* model = fcModelXbox::Create();
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    fcTextureXbox* texture = MakeSkyTexture();
    if (model == nullptr || shader == nullptr || vs == nullptr || ps == nullptr || surface == nullptr ||
        texture == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{model, shader, vs, ps, surface, texture}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    vs->program = 6;
    ps->pixel_program = PixelShaderTable::kTextureTimesDiffuse;
    ps->texture_0.image = texture;
    // The dome is looked at from the inside, so with culling off the winding of its triangles does
    // not matter.
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;

    // Rings from a little below the horizon up to the zenith, in the lit
    // layout (position, packed normal, two coordinate sets).
    std::vector<u8> bytes;
    const float pi = 3.14159265f;
    for (u32 r = 0; r <= kDomeRings; ++r) {
        // Ring 0 lies 0.15 radians below the horizon and ring 6 at the zenith, with even steps of
        // about 0.287 between them. The skirt below the horizon hides the dome's edge from a level
        // view.
        const float elevation = -0.15f + (0.5f * pi + 0.15f) * static_cast<float>(r) / kDomeRings;
        // The clamp gives the ring below the horizon v = 1, so it keeps the horizon colour. Ring
        // 1, at about 0.137 radians, gets v of about 0.913, and the zenith gets 0.
        const float v = 1.0f - std::max(0.0f, elevation) / (0.5f * pi);
        // The loop includes kDomeSides, so the first column is repeated at the seam with a
        // coordinate of 1 instead of 0. Without the repeat the last side would run the whole
        // texture backwards.
        for (u32 s = 0; s <= kDomeSides; ++s) {
            const float heading = 2.0f * pi * static_cast<float>(s) / kDomeSides;
            const float c = std::cos(elevation);
            PutFloat(bytes, c * std::sin(heading));
            PutFloat(bytes, std::sin(elevation));
            PutFloat(bytes, c * std::cos(heading));
            PutWord(bytes, 0);
            PutFloat(bytes, static_cast<float>(s) / kDomeSides);
            PutFloat(bytes, v);
            PutFloat(bytes, 0.0f);
            PutFloat(bytes, 0.0f);
        }
    }
    std::vector<u16> strip;
    const u16 columns = kDomeSides + 1;
    for (u16 r = 0; r < kDomeRings; ++r) {
        // Before row 1, for example, the strip has ended on index 33, so 33 and 17 are added and
        // the row then starts with 17. Each row adds an even number of indices, so the winding
        // stays the same from row to row.
        if (r != 0) {
            // Two repeats join the rings without a visible triangle.
            strip.push_back(static_cast<u16>(r * columns + kDomeSides));
            strip.push_back(static_cast<u16>(r * columns));
        }
        for (u16 s = 0; s <= kDomeSides; ++s) {
            // Alternates between this ring and the one above, so each further pair closes one side
            // of the band.
            strip.push_back(static_cast<u16>(r * columns + s));
            strip.push_back(static_cast<u16>((r + 1) * columns + s));
        }
    }
    // 7 rings of 17 columns make 119 vertices, well within 16 bits.
    const u16 count = static_cast<u16>(bytes.size() / 32);
    // The surface is not yet joined to the shader or the model, so the three are destroyed one by
    // one.
    if (!surface->vertices.Resize(count, 32) || !surface->indices.Build(static_cast<u32>(strip.size()), strip.data())) {
        surface->Destroy();
        shader->Destroy();
        model->Destroy();
        return nullptr;
    }
    std::memcpy(surface->vertices.bytes, bytes.data(), bytes.size());
    surface->SetShader(shader);
    // The lowest ring is at a height of about -0.149, so a floor of -0.2 takes it in.
    surface->bounding_box.Set(-1.0f, -0.2f, -1.0f, 1.0f, 1.0f, 1.0f);
    surface->radius = 1.5f;
    model->AddSurface(surface);
    model->bounding_box = surface->bounding_box;
    model->radius = 1.5f;
    return model;
}

fcRenderListXbox* MakeTrackRenderList(const qcCommonTrack& track, fiModelXbox* trackModel)
{
    fcRenderListXbox* list = fcRenderListXbox::Create();
    if (list == nullptr) {
        return nullptr;
    }
    const u32 segments = track.segments.count;
    // A null model is skipped, so scenery that could not be made is left out and the rest of the
    // list still stands. The same point serves as the model's translation and as the centre given
    // to the list.
    auto place = [&](FiModel* model, const FcVector& at, float yaw) {
        if (model == nullptr) {
            return;
        }
        FcTriangle context;
        context.transform.translation = at;
        // A yaw of zero leaves the rotation that a new context starts with.
        if (yaw != 0.0f) {
            const float c = std::cos(yaw);
            const float s = std::sin(yaw);
            context.transform.rotation = FcMatrix3x3{c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
        }
        const float radius = model->GetRadius();
        list->AddStaticInstance(model, &context, at, radius);
    };
    // The floor and walls sit where the track's collision geometry is; the
    // land lies just below its lowest point.
    float ground = 0.0f;
    FcVector middle{};
    float reach = 1000.0f;
    if (trackModel != nullptr && trackModel->bounding_box.valid) {
        const FcBoundingBox& box = trackModel->bounding_box;
        middle = FcVector{0.5f * (box.xmin + box.xmax), 0.5f * (box.ymin + box.ymax), 0.5f * (box.zmin + box.zmax)};
        // The model's vertices are already in track coordinates, so it needs no transform, and the
        // middle of its box serves as its centre.
        list->AddStaticInstance(trackModel, nullptr, middle, trackModel->radius);
        ground = box.ymin - 0.5f;
        // The land reaches at least 1000 units each way; a track model of radius 800 makes that
        // 1600.
        reach = std::max(reach, 2.0f * trackModel->radius);
    }
    // The square is 2 * reach wide and repeats reach / 8 times, so one repeat covers 16 units
    // however large the land is.
    fcModelXbox* land = ModelOfSurface(FlatSquare(reach, reach / 8.0f,
                                                  MakeCheckerShader(FcColour{0.45f, 0.62f, 0.32f}, 16, 2,
                                                                    0xFFFFFFFFu, 0xFFD8E8C8u)));
    place(land, FcVector{middle.x, ground, middle.z}, 0.0f);
    fcModelXbox* pond = MakePond(20.0f);
    fcModelXbox* pylon = MakeBoxesModel({{{-1.5f, 0.0f, -1.5f}, {1.5f, 9.0f, 1.5f}, {0.85f, 0.35f, 0.2f}},
                                         {{-2.5f, 9.0f, -0.4f}, {2.5f, 10.5f, 0.4f}, {0.95f, 0.9f, 0.3f}}});
    fcModelXbox* lamp = MakeBoxesModel({{{-0.3f, 0.0f, -0.3f}, {0.3f, 14.0f, 0.3f}, {0.55f, 0.55f, 0.6f}},
                                        {{-0.8f, 14.0f, -0.8f}, {0.8f, 14.6f, 0.8f}, {1.0f, 0.95f, 0.7f}}});
    for (u32 i = 0; i < segments; ++i) {
        // Flips at each pylon: segments 0 to 5 give left, 6 to 11 right, 12 to 17 left again.
        const bool left = (i / kPylonSpacing) % 2 == 0;
        const FcVector side = SideOf(track, i);
        // Going 6 units beyond the segment's bounding sphere keeps the posts clear of that
        // segment, whatever its width.
        const float out = SegmentRadius(track, i) + 6.0f;
        const FcVector centre = SegmentCentre(track, i);
        if (i % kPylonSpacing == 0) {
            // SideOf points to the right, so -1 puts the pylon on the left.
            const float sign = left ? -1.0f : 1.0f;
            place(pylon, FcVector{centre.x + sign * out * side.x, ground, centre.z + sign * out * side.z},
                  std::atan2(side.x, side.z));
        }
        // Lamps come at segments 3, 12, 21 and so on. Segment 12 has a pylon as well, but the
        // lamp's sign is the opposite one, so they stand on opposite sides. The flare belongs to
        // the lamp, so without a lamp model neither is placed.
        if (i % kLampSpacing == 3 && lamp != nullptr) {
            const float sign = left ? 1.0f : -1.0f;
            const FcVector at{centre.x + sign * (out + 4.0f) * side.x, ground, centre.z + sign * (out + 4.0f) * side.z};
            place(lamp, at, 0.0f);
            FsLensFlare flare;
            // The first and last keys are equal, so the end of the curve meets its beginning
            // without a jump.
            flare.intensity.AddKeyframe(0.0f, 0.12f);
            flare.intensity.AddKeyframe(2.0f, 0.16f);
            flare.intensity.AddKeyframe(4.0f, 0.12f);
            flare.nominal_distance = 60.0f;
            flare.options = 1u << 3;
            flare.streak_intensity = 0x80;
            flare.argb = 0xFFFFE8B0u;
            // The lamp's head ends at 14.6 units, so the flare sits just above it.
            flare.position = FcVector{at.x, at.y + 14.8f, at.z};
            list->AddStaticFlare(flare);
        }
    }
    // A pond beside the start, on the outside of the first segment.
    if (segments != 0) {
        const FcVector side = SideOf(track, 0);
        const FcVector centre = SegmentCentre(track, 0);
        // The pond's half-diagonal is about 28 units, so even a corner turned to the track stays
        // more than 11 units outside the segment's sphere.
        const float out = SegmentRadius(track, 0) + 40.0f;
        // The lift of 0.1 keeps the water from lying in the same plane as the land.
        place(pond, FcVector{centre.x + out * side.x, ground + 0.1f, centre.z + out * side.z}, 0.0f);
    }
    // A model no instance took goes now; the others the list holds.
    for (fcModelXbox* m : {pylon, lamp, land, pond}) {
        if (m != nullptr) {
            m->AddReference();
            m->ReleaseReference();
        }
    }
    return list;
}

// Spells the names by the same pattern as WriteTrackRenderContent, so a change to one must be made
// in the other.
std::vector<std::string> TrackRenderContentFileNames()
{
    std::vector<std::string> names{kSkyName};
    for (const CatalogueTrack& entry : TrackCatalogue()) {
        const char* t = entry.name;
        names.push_back(std::string("tracks/") + t + "/" + t + "_render.fab");
    }
    return names;
}

// A failure does not end the run: it is noted in the result, and the remaining tracks are still
// tried.
bool WriteTrackRenderContent(const std::string& dir)
{
    bool ok = true;
    fcModelXbox* sky = MakeSkyDome();
    if (sky == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: cannot be made\n", kSkyName);
        ok = false;
    } else {
        // The write comes before ok in the expression, so it runs even after an earlier failure.
        ok = WriteObjectFile(dir, kSkyName, sky) && ok;
        sky->Destroy();
    }
    for (const CatalogueTrack& entry : TrackCatalogue()) {
        const char* t = entry.name;
        const std::string trackName = std::string("tracks/") + t + "/" + t + ".fab";
        const std::string modelName = std::string("graphics/models/") + t + "_track.fab";
        const std::string listName = std::string("tracks/") + t + "/" + t + "_render.fab";
        qcTrackContainer* container =
            CastObject<qcTrackContainer>(ReadObjectFile(dir, trackName, qcTrackContainer::GetStaticClass()));
        fiModelXbox* model = CastObject<fiModelXbox>(ReadObjectFile(dir, modelName, FiObject::GetStaticClass()));
        if (container == nullptr || container->p_common_track == nullptr || model == nullptr) {
            std::fprintf(stderr, "mkcontent: %s: cannot be made without %s/%s and %s/%s\n", listName.c_str(),
                         dir.c_str(), trackName.c_str(), dir.c_str(), modelName.c_str());
            ok = false;
        } else {
            // This reference keeps the model alive while the list is destroyed; the release below
            // must therefore come after that.
            model->AddReference();
            fcRenderListXbox* list = MakeTrackRenderList(*container->p_common_track, model);
            if (list == nullptr) {
                std::fprintf(stderr, "mkcontent: %s: cannot be made\n", listName.c_str());
                ok = false;
            } else {
                ok = WriteObjectFile(dir, listName, list) && ok;
                list->Destroy();
            }
            model->ReleaseReference();
        }
        // The container does not own its parts.
        if (container != nullptr) {
            // The pointers are read out of the container, so the parts must go before it does.
            FiObject* const parts[] = {container->p_server_track, container->p_common_track,
                                       container->p_client_track};
            for (FiObject* part : parts) {
                if (part != nullptr) {
                    part->Destroy();
                }
            }
            container->Destroy();
        }
    }
    return ok;
}
