/*
 * Runs the console's rendering device: Init lists the display modes, Open builds the platform
 * device with its buffers, pass targets, state cache and pipelines, and BeginFrame shows the
 * finished frame and prepares the next. Init has to succeed before Open, which picks a mode itself
 * if none was set. Close and a failing Open share ReleaseOpenResources, which lets go of the
 * handles before the platform device they came from. The state cache is shared with other code, so
 * it is detached only if it still points at this device. A generation number, raised as devices
 * come and go, is handed to the textures made here.
 */
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderlist/FcSceneRenderer.h"

#include "core/memory/FcPhysicalHeap.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderlist/fcCustomRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleBillboardRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleCornflakeRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleFlatTrailRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleTrailRenderableXbox.h"
#include "graphics/xbox/particles/fcStreakRenderableXbox.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/renderer/fcLensFlareTextures.h"
#include "graphics/xbox/renderer/OpaquePipeline.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "platform/kernel/VideoStandard.h"
#include "services/resource/FiResource.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

FC_DEFINE_CLASS(fcGraphicsDeviceXbox, FiGraphicsDevice, GetGraphicsDeviceXboxModule) {}

// The object constructed last; the destructor clears it only if it still points at the object
// being destroyed, so a newer one keeps its place.
fcGraphicsDeviceXbox* fcGraphicsDeviceXbox::Instance = nullptr;
// Raised when a device is attached and again when it is dropped, so a texture's stored number
// differs from the current one once its device has gone.
u32 fcGraphicsDeviceXbox::s_openGeneration = 1;

namespace {

constexpr u32 kPhysicalRegion = 0x3000000; // 48 MB
constexpr u32 kPhysicalPages = 3;
constexpr u32 kCommandBuffer = 0x100000;
constexpr u32 kKickOff = 0x20000;
constexpr u32 kPresentOnVerticalBlank = 0x80000001u;
constexpr u32 kShaderConstantMode = 0x11; // 192 vertex constants, none reserved
constexpr u32 kFlickerLevel = 2;
// The luminance copy is filled with this middle grey (127 of 255) in Open, so what is read before
// the first real copy is neither black nor white.
constexpr u8 kLuminanceStart = 127;
const u32 kPreloadedPrograms[] = {4, 2, 7, 6, 18, 19};

u32 VideoStandardCode()
{
    switch (platform::GetVideoStandard()) {
    case platform::VideoStandardNtscJ:
        return qsDisplayMode::kVideoNtscJ;
    case platform::VideoStandardPal:
        return qsDisplayMode::kVideoPal;
    default:
        return qsDisplayMode::kVideoNtscM;
    }
}

// Spare bits are counted too, so the result is the size of a pixel in memory and not just the bits
// that carry colour.
u32 BitsPerPixel(platform::PixelFormat format)
{
    const platform::FormatBits bits = GetFormatBits(format);
    return bits.spare + bits.red + bits.green + bits.blue + bits.alpha;
}

} // namespace

fcGraphicsDeviceXbox::fcGraphicsDeviceXbox()
{
    FsViewport::SetDefaults(viewport);
    for (fsViewRecord& record : view_states) {
        FsViewport::SetDefaults(record.viewport);
    }
    Instance = this;
}

fcGraphicsDeviceXbox::~fcGraphicsDeviceXbox()
{
    if (Instance == this) {
        Instance = nullptr;
    }
    // Destruction does not close the device; the platform device goes with
    // its holder, and the state cache must not keep pointing at it.
    if (device != nullptr && RenderStateCache::Instance().GetDevice() == device.get()) {
        // The cache is let go while the platform device still exists, and only if it is attached
        // to this one; another device's attachment stays as it is.
        RenderStateCache::Instance().Detach();
        ++s_openGeneration;
    }
    // The slots are freed here because ReleaseOpenResources leaves them in place; Open replaces
    // them when it runs again.
    for (fsViewRecord& record : view_states) {
        delete[] record.slots;
        record.slots = nullptr;
    }
    droplet_texture.Release();
    ReleaseTvTexture();
    render_target.Release();
    delete[] luminance_copy;
    luminance_copy = nullptr;
}

// Stores the reason and returns false, so that a failing step can report and leave in one
// statement.
bool fcGraphicsDeviceXbox::Fail(const std::string& why)
{
    m_error = why;
    return false;
}

// Starts the graphics library and fills the adapter list that the mode methods and Open work from.
// A repeated call changes nothing until Shutdown has cleared the flag; a failure drops the library
// again, so the next call starts afresh.
bool fcGraphicsDeviceXbox::Init(void*)
{
    if (initialised) {
        return true;
    }
    m_error.clear();
    std::string error;
    direct3d = platform::GraphicsSystem::Create(error);
    if (direct3d == nullptr) {
        return Fail("the graphics library cannot start: " + error);
    }
    qsAdapterInfo adapter;
    adapter.name = FcString(direct3d->GetAdapterDescription().c_str());
    const u32 standard = VideoStandardCode();
    for (const platform::DisplayModeDesc& desc : direct3d->GetDisplayModes()) {
        // Keeps 32-bit linear modes that are 640 wide or have square pixels; a mode 720 wide with
        // other pixels is passed over.
        if (desc.format != platform::PixelFormat::LinearA8R8G8B8 || (desc.width != 640 && !desc.square_pixels)) {
            continue;
        }
        qsDisplayMode mode;
        mode.width = desc.width;
        mode.height = desc.height;
        mode.refresh_rate = desc.refresh_rate;
        mode.bits_per_pixel = BitsPerPixel(desc.format);
        mode.video_standard = standard;
        mode.flags = (desc.widescreen ? qsDisplayMode::kWidescreen : 0u) |
                     (desc.progressive ? qsDisplayMode::kProgressive : 0u) |
                     (desc.field_rendered ? qsDisplayMode::kFieldRendered : 0u) |
                     (desc.square_pixels ? qsDisplayMode::kSquarePixels : 0u);
        // The shape of one pixel, width over height: 1 for square, 40/33 (about 1.21) for
        // widescreen and 10/11 (about 0.91) otherwise. SetViewport multiplies it into the aspect
        // ratio.
        mode.pixel_aspect = desc.square_pixels ? 1.0f : desc.widescreen ? 40.0f / 33.0f : 10.0f / 11.0f;
        mode.SetTitleSafeArea();
        if (adapter.modes.Add(mode) == nullptr) {
            direct3d.reset();
            return Fail("out of memory for the display modes");
        }
    }
    // The adapter goes into the list only once its modes are complete, so running out of memory
    // for a mode leaves no half-filled entry.
    if (adapters.Add(adapter) == nullptr) {
        direct3d.reset();
        return Fail("out of memory for the adapter list");
    }
    initialised = true;
    return true;
}

// Undoes Init alone; what Open made is left to Close. Emptying the list keeps a later Init from
// adding the adapter a second time.
bool fcGraphicsDeviceXbox::Shutdown()
{
    adapters = FcArray<qsAdapterInfo>();
    initialised = false;
    direct3d.reset();
    return true;
}

// Accepts only a mode equal to one that Init listed and otherwise leaves the current mode alone.
// Open passes the mode to the platform device, so it has to be chosen before that.
bool fcGraphicsDeviceXbox::SetDisplayMode(const qsDisplayMode& mode)
{
    if (adapters.count == 0) {
        return false;
    }
    bool found = false;
    for (const qsDisplayMode& listed : adapters[0].modes) {
        if (listed == mode) {
            display_mode = mode;
            found = true;
        }
    }
    // Once a mode has been set, a later refused request does not undo that, and Open will not fall
    // back to the default.
    m_modeSet = m_modeSet || found;
    return found;
}

// Takes the first mode with square pixels or of 640 x 480 at 60, whichever comes earlier in the
// list; without either, the first mode listed. It replaces a mode set before.
bool fcGraphicsDeviceXbox::ChooseDefaultMode()
{
    if (adapters.count == 0 || adapters[0].modes.count == 0) {
        return false;
    }
    const qsDisplayModeArray& modes = adapters[0].modes;
    const qsDisplayMode* chosen = &modes[0];
    for (const qsDisplayMode& mode : modes) {
        // The host's own picture first (a window shows it as it is drawn).
        if ((mode.flags & qsDisplayMode::kSquarePixels) != 0 ||
            (mode.width == 640 && mode.height == 480 && mode.refresh_rate == 60)) {
            chosen = &mode;
            break;
        }
    }
    display_mode = *chosen;
    m_modeSet = true;
    return true;
}

bool fcGraphicsDeviceXbox::UseDefaultDisplayMode()
{
    return ChooseDefaultMode();
}

namespace {

// Where a rectangle of an atlas lies.
struct sPlace {
    u32 x = 0;
    u32 y = 0;
};

// Rounds up: 160 gives 256, and 0 gives 1. The second test stops at the highest bit, where another
// shift would give 0 and the loop would not end.
u32 PowerOfTwoAtLeast(u32 value)
{
    u32 p = 1;
    while (p < value && p < 0x80000000u) {
        p <<= 1;
    }
    return p;
}

// Rows of rectangles, left to right, a new row when one would pass the
// width; two texels apart, so that a linear read at a rectangle's edge
// touches no neighbour's texels. Gives the height the rows take.
u32 PlaceInRows(const u32 (*sizes)[2], u32 count, u32 width, sPlace* places)
{
    constexpr u32 kGap = 2;
    u32 x = 0;
    u32 y = 0;
    u32 row = 0;
    for (u32 i = 0; i < count; ++i) {
        // A rectangle at the start of a row is placed even if it is wider than the row, since a
        // new row would not help. For width 256 and sizes 160 x 120 three times, then 40 x 30, the
        // places are (0, 0), (0, 122), (0, 244) and (162, 244).
        if (x != 0 && x + sizes[i][0] > width) {
            x = 0;
            y += row + kGap;
            row = 0;
        }
        places[i] = {x, y};
        x += sizes[i][0] + kGap;
        row = sizes[i][1] > row ? sizes[i][1] : row;
    }
    // The last row has no gap below it: in the example above the height is 244 + 120 = 364, which
    // the caller rounds up to 512.
    return y + row;
}

} // namespace

// Makes the half view and the smaller targets for a w x h display, packed into atlases where the
// device can do that. It reports nothing itself: a target that could not be made is left as 0, and
// Open checks for that.
void fcGraphicsDeviceXbox::MakePassTargets(u32 w, u32 h)
{
    const platform::PixelFormat colour = platform::PixelFormat::LinearA8R8G8B8;
    const platform::PixelFormat grey = platform::PixelFormat::LinearL8;
    // The half view is a texture of its own: the pass into it reads the back
    // buffer, so it changes target whatever it draws into.
    half_view = device->CreateTexture(w / 2, h / 2, colour);

    // The end of 3D runs in steps whose passes read only what earlier steps
    // wrote; the targets one step writes share a storage, and steps take
    // turns between two storages of each format. So a step is one piece of
    // the renderer's work that reads nothing it writes itself (the
    // renderer waits for the pieces a pass reads before it starts, once a
    // step, where a storage read and drawn into at once would make it wait
    // at every pass). The glow's pass alone reads the target it draws.
    struct sTarget {
        platform::TextureHandle* texture;
        u32 divisor;
    };
    // Has to be at least the length of the longest target list below, as it also sizes the arrays
    // of sizes and places.
    const u32 kMost = 6;
    struct sAtlas {
        platform::TextureHandle* atlas;
        platform::PixelFormat format;
        sTarget targets[kMost];
        u32 count;
    };
    const sAtlas atlases[kAtlases] = {
        // Written by the halving's second pass, the glow, the blur's
        // vertical pass, the speed-blur feedback and the glow's horizontal
        // pass, the second reduction.
        {&pass_atlases[0], colour,
         {{&post_targets[0], 4}, {&post_targets[1], 4}, {&post_targets[4], 4}, {&reduction_targets[1], 16}}, 4},
        // Written by the box and horizontal blur passes, the feedback kept,
        // the glow target, the glow mask and the first and third reductions.
        {&pass_atlases[1], colour,
         {{&post_targets[2], 4},
          {&post_targets[3], 4},
          {&post_targets[kGlowPostTarget], 4},
          {&glow_mask_target, 4},
          {&reduction_targets[0], 8},
          {&reduction_targets[2], 32}},
         6},
        // The streaks' first and last passes, and the metering readback.
        {&pass_atlases[2], grey, {{&post_targets[7], 4}, {&post_targets[8], 4}, {&luminance_readback, 32}}, 3},
        // The streaks' middle passes.
        {&pass_atlases[3], grey, {{&post_targets[6], 4}, {&streak_spare_target, 4}}, 2},
    };

    // Sides of powers of two keep texel coordinates exact in the atlas; a
    // narrow one keeps the rows of a target close together in memory (rows
    // a large power of two apart share the processor's cache lines' sets).
    const u32 side = PowerOfTwoAtLeast(w / 4 != 0 ? w / 4 : 1);
    for (const sAtlas& a : atlases) {
        u32 sizes[kMost][2];
        for (u32 i = 0; i < a.count; ++i) {
            // Sizes round down: at 640 x 480 a divisor of 32 gives 20 x 15. A small enough display
            // gives 0, which is treated below as a region that cannot be made.
            sizes[i][0] = w / a.targets[i].divisor;
            sizes[i][1] = h / a.targets[i].divisor;
        }
        sPlace places[kMost];
        const u32 height = PowerOfTwoAtLeast(PlaceInRows(sizes, a.count, side, places));
        platform::TextureHandle& atlas = *a.atlas;
        atlas = device->CreateTexture(side, height, a.format);
        // The composite's inputs must stay first in this atlas's list, since the first kInputs - 1
        // places are kept for the copies. They share one size, so it does not matter which copy
        // takes which of these places; a smaller target moved among them would leave too little
        // room.
        if (a.atlas == &pass_atlases[1]) {
            // Where the composite's quarter-size inputs lie, for their copies.
            composite_copies.atlas_size[0] = side;
            composite_copies.atlas_size[1] = height;
            for (u32 i = 0; i < sCompositeCopies::kInputs - 1; ++i) {
                composite_copies.places[i][0] = places[i].x;
                composite_copies.places[i][1] = places[i].y;
            }
        }
        // One failure ends the loop and gives up the whole atlas, so its targets are either all
        // regions or all separate textures.
        bool regions = atlas != 0;
        for (u32 i = 0; i < a.count && regions; ++i) {
            *a.targets[i].texture =
                sizes[i][0] != 0 && sizes[i][1] != 0
                    ? device->CreateTextureRegion(atlas, places[i].x, places[i].y, sizes[i][0], sizes[i][1])
                    : 0;
            regions = *a.targets[i].texture != 0;
        }
        if (regions) {
            continue;
        }
        // A device without regions: a texture each.
        for (u32 i = 0; i < a.count; ++i) {
            // Regions already made go first, then the atlas they lie in.
            device->ReleaseTexture(*a.targets[i].texture);
            *a.targets[i].texture = device->CreateTexture(sizes[i][0], sizes[i][1], a.format);
        }
        device->ReleaseTexture(atlas);
        // A zero handle also tells TakeCompositeCopies to make its copies as separate textures.
        atlas = 0;
    }
}

// Returns true when the copies hold what the composite of this view is to read, so that it can
// draw into the back buffer without reading it. Views that do not overlap can share one set of
// copies; after a failure it returns false at once until the device is released.
bool fcGraphicsDeviceXbox::TakeCompositeCopies(const FsViewport& view)
{
    sCompositeCopies& copies = composite_copies;
    if (copies.refused || device == nullptr) {
        return false;
    }
    // The copies still serve if nothing has been written since the last composite noted and this
    // view lies clear of those already drawn, because the back buffer has changed only inside
    // those views.
    if (copies.taken && device->Counters().writes == copies.writes_after) {
        bool apart = copies.composited_count < kViewRecords;
        for (u32 i = 0; i < copies.composited_count && apart; ++i) {
            const FsViewport& done = copies.composited[i];
            // Views that merely touch count as apart: one covering x 0 to 320 and another starting
            // at 320 share no pixel.
            apart = view.x >= done.x + done.width || done.x >= view.x + view.width ||
                    view.y >= done.y + done.height || done.y >= view.y + view.height;
        }
        if (apart) {
            return true;
        }
    }
    // Cleared before the copying starts, so a failure part way cannot leave old copies marked as
    // good.
    copies.taken = false;
    copies.composited_count = 0;
    // The handles are looked up at each call because BeginFrame swaps the back buffer's texture
    // with the front buffer's.
    const platform::TextureHandle sources[sCompositeCopies::kInputs] = {back_buffer_texture, post_targets[3],
                                                                        post_targets[2],
                                                                        post_targets[kGlowPostTarget]};
    // The textures are made at the first call that needs them and kept for later ones; the first
    // input stands for the whole set.
    if (copies.inputs[0] == 0) {
        u32 W = 0;
        u32 H = 0;
        bool made = GetDisplaySize(W, H);
        copies.inputs[0] = made ? device->CreateTexture(W, H, platform::PixelFormat::LinearA8R8G8B8) : 0;
        if (pass_atlases[1] != 0) {
            copies.atlas = device->CreateTexture(copies.atlas_size[0], copies.atlas_size[1],
                                                 platform::PixelFormat::LinearA8R8G8B8);
        }
        for (u32 i = 1; i < sCompositeCopies::kInputs && made; ++i) {
            const u32 w = W / 4;
            const u32 h = H / 4;
            const u32* place = copies.places[i - 1];
            // The copies lie in their atlas as the originals do in theirs, with the same size and
            // places.
            copies.inputs[i] = copies.atlas != 0
                                   ? device->CreateTextureRegion(copies.atlas, place[0], place[1], w, h)
                                   : device->CreateTexture(w, h, platform::PixelFormat::LinearA8R8G8B8);
        }
        for (platform::TextureHandle t : copies.inputs) {
            made = made && t != 0;
        }
        if (!made) {
            ReleaseCompositeCopies();
            // Set after the release, which leaves this flag alone; it keeps later calls from
            // trying the same allocation again.
            copies.refused = true;
            return false;
        }
    }
    for (u32 i = 0; i < sCompositeCopies::kInputs; ++i) {
        if (!device->CopyTexels(sources[i], copies.inputs[i])) {
            ReleaseCompositeCopies();
            copies.refused = true;
            return false;
        }
    }
    copies.taken = true;
    return true;
}

// To be called once a view's composite has been drawn: the write count then includes the
// composite's own writes, and a higher count later means that something else has drawn.
void fcGraphicsDeviceXbox::NoteCompositedFromCopies(const FsViewport& view)
{
    sCompositeCopies& copies = composite_copies;
    copies.writes_after = device->Counters().writes;
    // The count has reached kViewRecords when the list is full, and TakeCompositeCopies then takes
    // new copies and starts the list again.
    if (copies.composited_count < kViewRecords) {
        copies.composited[copies.composited_count] = view;
    }
    ++copies.composited_count;
}

void fcGraphicsDeviceXbox::ReleaseCompositeCopies()
{
    sCompositeCopies& copies = composite_copies;
    if (device != nullptr) {
        for (platform::TextureHandle& t : copies.inputs) {
            device->ReleaseTexture(t);
        }
        device->ReleaseTexture(copies.atlas);
    }
    // The handles are zeroed even without a device, so the next TakeCompositeCopies makes new
    // textures and does not use old handles.
    for (platform::TextureHandle& t : copies.inputs) {
        t = 0;
    }
    copies.atlas = 0;
    copies.taken = false;
}

// Clears a texture by making it the render target for a moment, then puts back the target, depth
// buffer and viewport. A null texture or a closed device is ignored.
void fcGraphicsDeviceXbox::ClearTexture(platform::TextureHandle texture, u32 colour)
{
    if (device == nullptr || texture == 0) {
        return;
    }
    // These calls hand out surfaces that are released again at the end, after the old target has
    // been restored.
    const platform::SurfaceHandle target = device->GetRenderTarget();
    const platform::SurfaceHandle depth = device->GetDepthStencilSurface();
    const platform::SurfaceHandle surface = device->GetTextureSurface(texture);
    u32 width = 0;
    u32 height = 0;
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (surface != 0 && device->DescribeSurface(surface, width, height, format)) {
        device->SetRenderTarget(surface, 0);
        // The viewport is opened to the whole surface first, so that the clear reaches all of it
        // and not just the current view's rectangle.
        device->SetViewport(0, 0, width, height, 0.0f, 1.0f);
        device->Clear(platform::kClearColour, colour, 1.0f, 0);
    }
    device->ReleaseSurface(surface);
    device->SetRenderTarget(target, depth);
    // The viewport comes from the member and not from the device, so SetViewport has to run before
    // this if a new view is to hold afterwards.
    device->SetViewport(viewport.x, viewport.y, static_cast<u32>(viewport.width), static_cast<u32>(viewport.height),
                        0.0f, 1.0f);
    device->ReleaseSurface(target);
    device->ReleaseSurface(depth);
}

// Builds everything in order of need: heap, platform device, buffers, targets, state cache,
// pipelines, then the texture for in-game screens. The open flag is set last, and
// ReleaseOpenResources relies on that to tell a failed Open from a Close.
bool fcGraphicsDeviceXbox::Open()
{
    if (open) {
        return true;
    }
    m_error.clear();
    if (!initialised || direct3d == nullptr) {
        return Fail("the device is not initialised");
    }
    if (!m_modeSet && !ChooseDefaultMode()) {
        return Fail("no display mode is set and the adapter lists none");
    }

    // A heap that already exists is used as it is. The flag records that this call made it, so
    // that a failure removes it again and leaves another owner's heap alone.
    if (FcPhysicalHeap::GetInstance() == nullptr) {
        if (FcPhysicalHeap::CreateInstance(kPhysicalRegion, kPhysicalPages) == nullptr) {
            return Fail("the physical-memory heap cannot be made");
        }
        m_madePhysicalHeap = true;
    }

    // The depth format follows the colour depth; D16 has no stencil bits, D24S8 has eight.
    const bool sixteenBit = display_mode.bits_per_pixel == 16;
    platform::PresentParameters parameters;
    parameters.width = display_mode.width;
    parameters.height = display_mode.height;
    parameters.back_buffer_format = sixteenBit ? platform::PixelFormat::R5G6B5 : platform::PixelFormat::LinearA8R8G8B8;
    parameters.back_buffer_count = 1;
    parameters.swap_effect = 1; // discard
    parameters.auto_depth_stencil = true;
    parameters.depth_stencil_format = sixteenBit ? platform::PixelFormat::D16 : platform::PixelFormat::D24S8;
    parameters.refresh_rate = display_mode.refresh_rate;
    parameters.presentation_interval = kPresentOnVerticalBlank;
    const bool squarePixels = (display_mode.flags & qsDisplayMode::kSquarePixels) != 0;
    parameters.flags = (squarePixels ? 0u : platform::kPresentPixelAspect10x11) |
                       ((display_mode.flags & qsDisplayMode::kProgressive) ? platform::kPresentProgressive
                                                                           : platform::kPresentInterlaced) |
                       ((display_mode.flags & qsDisplayMode::kFieldRendered) ? platform::kPresentFieldRendered : 0u) |
                       ((display_mode.flags & qsDisplayMode::kWidescreen) ? platform::kPresentWidescreen : 0u);
    std::string error;
    device = direct3d->CreateDevice(parameters, error);
    if (device == nullptr) {
        ReleaseOpenResources();
        return Fail("the rendering device cannot be made: " + error);
    }
    device->SetCommandBuffer(kCommandBuffer, kKickOff);

    front_buffer = device->GetFrontBuffer();
    // Textures laid over the display buffers let passes read the picture and the depth that were
    // drawn there.
    front_buffer_texture = device->CreateTextureOver(front_buffer);
    back_buffer = device->GetBackBuffer();
    back_buffer_texture = device->CreateTextureOver(back_buffer);
    depth_buffer = device->GetDepthBuffer();
    depth_texture = device->CreateTextureOver(depth_buffer);
    if (front_buffer_texture == 0 || back_buffer_texture == 0 || depth_texture == 0) {
        ReleaseOpenResources();
        return Fail("the display buffers cannot be made");
    }

    const u32 w = display_mode.width;
    const u32 h = display_mode.height;
    MakePassTargets(w, h);
    // The atlases are not tested, because a zero atlas is normal where each target has a texture
    // of its own.
    bool targets = luminance_readback != 0 && half_view != 0 && glow_mask_target != 0 && streak_spare_target != 0;
    for (platform::TextureHandle t : post_targets) {
        targets = targets && t != 0;
    }
    for (platform::TextureHandle t : reduction_targets) {
        targets = targets && t != 0;
    }
    if (!targets) {
        ReleaseOpenResources();
        return Fail("the post-processing targets cannot be made");
    }
    // Locked once just to learn the distance between rows, which can exceed the w / 32 texels of a
    // row when the target is a region of a wider atlas.
    if (device->LockTexture(luminance_readback, platform::kLockReadOnly, luminance_pitch) == nullptr) {
        ReleaseOpenResources();
        return Fail("the luminance readback cannot be locked");
    }
    device->UnlockTexture(luminance_readback);
    // One row for each row of the readback target, 15 of them at a height of 480; a display under
    // 32 lines gives 0, and one byte is allocated so that the pointer is still valid.
    const u32 copySize = luminance_pitch * (h / 32);
    luminance_copy = new (std::nothrow) u8[copySize == 0 ? 1 : copySize];
    if (luminance_copy == nullptr) {
        ReleaseOpenResources();
        return Fail("out of memory for the luminance copy");
    }
    std::memset(luminance_copy, kLuminanceStart, copySize);

    ClearTexture(back_buffer_texture, 0);
    ClearTexture(front_buffer_texture, 0);
    for (u32 i = 0; i < kColourPostTargets; ++i) {
        ClearTexture(post_targets[i], 0);
    }
    for (platform::TextureHandle t : reduction_targets) {
        ClearTexture(t, 0);
    }
    // ClearTexture puts back whatever target it found, so the frame's own buffers are chosen
    // explicitly once the clears are done.
    device->SetRenderTarget(back_buffer, depth_buffer);

    RenderStateCache& cache = RenderStateCache::Instance();
    // The cache must know the device before the default states, textures and programs are set
    // through it.
    cache.Attach(device.get());
    ++s_openGeneration;
    SetDefaultRenderStates();
    // Texture 0 stands for the default texture in the cache, so it has to exist before the stages
    // are set to 0.
    if (!cache.CreateDefaultTexture()) {
        ReleaseOpenResources();
        return Fail("the default texture cannot be made");
    }
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        cache.SetTexture(stage, 0);
    }
    device->SetShaderConstantMode(kShaderConstantMode);
    device->SetScreenSpaceOffset(-0.5f, -0.5f);
    SetFixedConstants();
    fcVertexProgramCache::Get().Reset();
    PixelShaderTable::GetPixelProgramTable();

    for (u32 i = 0; i < kViewRecords; ++i) {
        fsViewRecord& record = view_states[i];
        record.Reset();
        // Gives each record a range of slot numbers of its own: record 0 starts at 0, record 1 at
        // kSlots, record 2 at twice that.
        record.base_slot = fsViewRecord::kSlots * i;
        // Slots from an earlier Open are still here, as Close does not free them. If the new
        // allocation fails the pointer is null, which the destructor can delete.
        delete[] record.slots;
        record.slots = new (std::nothrow) fsViewSlot[fsViewRecord::kSlots];
        if (record.slots == nullptr) {
            ReleaseOpenResources();
            return Fail("out of memory for the view records");
        }
    }

    // If the first Init fails the second is not tried; the release below covers both either way.
    if (!OpaquePipeline::Instance().Init() || !fcLensFlareTextures::Get().Init()) {
        ReleaseOpenResources();
        return Fail("the render pipelines cannot be made ready");
    }
    FiTextureImage* tv = CreateTexture(kTvTextureSize, kTvTextureSize);
    if (tv == nullptr) {
        ReleaseOpenResources();
        return Fail("the texture for in-game screens cannot be made");
    }
    open = true;
    // The old texture gives up its name before the new one takes it, so a lookup by name does not
    // meet two. It is dropped only here, once its replacement exists and nothing more can fail.
    ReleaseTvTexture();
    tv_texture = tv;
    tv->SetName(FcString(kTvTextureName));
    // The console set its floating-point unit to single precision here; the
    // host's float arithmetic is single precision already.
    return true;
}

void fcGraphicsDeviceXbox::ReleaseTvTexture()
{
    // The texture drew with a platform device that is gone or going: it
    // loses its name, so that the name leads to the new one and the old one
    // goes with its last holder.
    if (FiResource* old = tv_texture.Get()) {
        // A texture that has been given another name in the meantime keeps it.
        if (old->GetName() == FcString(kTvTextureName)) {
            old->SetName(FcString());
        }
        tv_texture.Release();
    }
}

// Takes down whatever part of Open was done, so it has to cope with handles that are still 0 and a
// device that was not made. Texture and cache work comes before the device is destroyed.
void fcGraphicsDeviceXbox::ReleaseOpenResources()
{
    render_target.Release();
    RenderStateCache& cache = RenderStateCache::Instance();
    // Open can fail before the cache is attached, and the cache may then belong to another device;
    // the steps that go through it are skipped in that case.
    const bool attached = device != nullptr && cache.GetDevice() == device.get();
    if (attached) {
        cache.SetPixelProgram(nullptr);
        fcVertexProgramCache::Get().Reset();
        cache.ReleaseTextureStages();
    }
    OpaquePipeline::Instance().Release();
    fcLensFlareTextures::Get().Release();
    if (attached) {
        FcSceneRenderer::Get().ReleaseWater();
    }
    if (device != nullptr) {
        for (platform::TextureHandle& t : reduction_targets) {
            device->ReleaseTexture(t);
            t = 0;
        }
        for (platform::TextureHandle& t : post_targets) {
            device->ReleaseTexture(t);
            t = 0;
        }
        device->ReleaseTexture(luminance_readback);
        device->ReleaseTexture(half_view);
        device->ReleaseTexture(glow_mask_target);
        device->ReleaseTexture(streak_spare_target);
        // The atlases go after the targets, which may be regions inside them.
        for (platform::TextureHandle& t : pass_atlases) {
            device->ReleaseTexture(t);
            t = 0;
        }
        ReleaseCompositeCopies();
        // A device opened again may copy.
        composite_copies.refused = false;
        device->ReleaseTexture(back_buffer_texture);
        device->ReleaseTexture(front_buffer_texture);
        device->ReleaseTexture(depth_texture);
    }
    luminance_readback = 0;
    half_view = 0;
    glow_mask_target = streak_spare_target = 0;
    back_buffer_texture = front_buffer_texture = depth_texture = 0;
    back_buffer = front_buffer = depth_buffer = 0;
    if (attached) {
        // Detached before the device is destroyed, so the cache does not point at freed memory.
        cache.Detach();
    }
    device.reset();
    ++s_openGeneration;
    delete[] luminance_copy;
    luminance_copy = nullptr;
    // The fence belonged to the old device; BeginFrame must not wait for it on a new one.
    m_fencePending = false;
    // A heap made by an Open that failed goes again; once open, it stays for
    // the rest of the run.
    if (!open && m_madePhysicalHeap) {
        // What the failed open loaded stays cached by name with its texels
        // in this heap: it goes with it, or a later load would find it.
        FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
        FcPhysicalHeap::DestroyInstance();
    }
    m_madePhysicalHeap = false;
    open = false;
}

// Closing a device that is not open counts as success. The adapter list and the chosen mode
// remain, so Open can follow without another Init.
bool fcGraphicsDeviceXbox::Close()
{
    if (!open) {
        return true;
    }
    m_madePhysicalHeap = false;
    ReleaseOpenResources();
    return true;
}

// Shows what was drawn since the last call and sets up the next frame, so a frame's picture
// appears at the following BeginFrame. Returns false, with nothing done, when the device is not
// open.
bool fcGraphicsDeviceXbox::BeginFrame()
{
    if (!open || device == nullptr) {
        return false;
    }
    // Waits for the fence set at the previous call, so the processor gets no more than about a
    // frame ahead of the graphics chip.
    if (m_fencePending) {
        device->BlockOnFence(m_fence);
    }
    device->Present();
    // Placed after Present, so the fence is passed once the work of the frame just shown has been
    // done; KickOff then sends it on its way.
    m_fence = device->InsertFence();
    m_fencePending = true;
    device->KickOff();
    device->SetFlickerFilter(kFlickerLevel);
    // The headers follow the buffers of their names again.
    std::swap(front_buffer_texture, back_buffer_texture);

    // The programs most passes use are made resident first.
    for (u32 program : kPreloadedPrograms) {
        fcVertexProgramCache::Get().SelectBuiltIn(program);
    }
    if (display_mode.flags & qsDisplayMode::kFieldRendered) {
        // In field-rendered modes the vertical offset alternates between 0 and -0.5, moving the
        // picture by half a line from one field to the next.
        device->SetScreenSpaceOffset(-0.5f, device->IsEvenField() ? 0.0f : -0.5f);
    }
    // Starts from the current viewport to keep its other fields, then covers the whole display
    // with a depth range of 0 to 1.
    FsViewport whole = viewport;
    whole.x = 0;
    whole.y = 0;
    whole.width = static_cast<s32>(display_mode.width);
    whole.height = static_cast<s32>(display_mode.height);
    whole.near = 0.0f;
    whole.far = 1.0f;
    SetViewport(whole);
    // Depth and stencil are cleared but not colour, so the back buffer keeps its old picture until
    // something is drawn over it.
    device->Clear(platform::kClearDepth | platform::kClearStencil, 0, 1.0f, 0);
    // Comes after SetViewport, because ClearTexture restores the viewport from the member set
    // there.
    ClearTexture(post_targets[kGlowPostTarget], 0);
    scene_derived = false;

    const FcFrameClock& clock = FcFrameClock::Global();
    // The two totals are scaled by 0.001 to match the frame lengths in seconds: 2500 becomes 2.5.
    const float times[4] = {static_cast<float>(clock.application_total) * 0.001f, clock.application_frame_seconds,
                            clock.game_frame_seconds, static_cast<float>(clock.game_total) * 0.001f};
    SetShaderConstant(kTimeSlot, times, 1);
    ++frame_count;
    return true;
}

// Puts a fence behind everything queued so far and waits for it, which leaves the graphics chip
// idle; the caller stalls until then.
void fcGraphicsDeviceXbox::FinishQueuedWork()
{
    if (device != nullptr) {
        device->BlockOnFence(device->InsertFence());
    }
}

// Directs drawing into a texture, or back to the display's own buffers for null. The viewport is
// left as it was, so the caller sets one to suit the new target.
void fcGraphicsDeviceXbox::SetRenderTarget(FiTextureImage* texture)
{
    if (texture == render_target.Get() || device == nullptr) {
        return;
    }
    if (texture != nullptr) {
        fcTextureXbox* console = CastObject<fcTextureXbox>(texture);
        const platform::TextureHandle handle = console != nullptr ? console->GetPlatformTexture() : 0;
        const platform::SurfaceHandle surface = handle != 0 ? device->GetTextureSurface(handle) : 0;
        // A texture of another kind, or one without a platform surface, is ignored and the present
        // target stays.
        if (surface == 0) {
            return;
        }
        device->SetRenderTarget(surface, 0);
        // The display mode takes on the texture's size so that code reading it fits the target;
        // the return to the back buffer below restores it from that buffer's description.
        display_mode.width = texture->GetWidth();
        display_mode.height = texture->GetHeight();
        // Only the surface reference is given back; render_target holds the texture itself for as
        // long as it is drawn into.
        device->ReleaseSurface(surface);
        render_target = texture;
        return;
    }
    device->SetRenderTarget(back_buffer, depth_buffer);
    u32 width = 0;
    u32 height = 0;
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (device->DescribeSurface(back_buffer, width, height, format)) {
        display_mode.width = width;
        display_mode.height = height;
    }
    render_target.Release();
}

// Makes a black one-level R5G6B5 texture whose texels lie in the physical heap, or returns null.
// It needs the platform device but not the open flag, since Open calls it before setting that
// flag.
FiTextureImage* fcGraphicsDeviceXbox::CreateTexture(u32 width, u32 height)
{
    FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance();
    // The limit also keeps the size from overflowing: 4096 x 4096 x 2 is 32 MB, well within 32
    // bits.
    if (device == nullptr || heap == nullptr || width == 0 || height == 0 || width > 4096 || height > 4096) {
        return nullptr;
    }
    const u32 size = width * height * 2; // one level of 16-bit R5G6B5
    void* memory = heap->Allocate(size, 128, FcPhysicalHeap::kTypeTextures);
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, size);
    const platform::TextureHandle handle = device->CreateTexture(width, height, platform::PixelFormat::R5G6B5, memory);
    if (handle == 0) {
        heap->Free(memory);
        return nullptr;
    }
    fcTextureXbox* texture = fcTextureXbox::Create();
    if (texture == nullptr) {
        // The handle is released before the memory its texels lie in is freed.
        device->ReleaseTexture(handle);
        heap->Free(memory);
        return nullptr;
    }
    // The texture object takes over the handle and its memory here, together with the generation
    // of the device they were made on.
    texture->Attach(handle, s_openGeneration, width, height, platform::PixelFormat::R5G6B5, memory, size);
    return texture;
}

// Passes a view to the platform device, the camera state and the shader constants together, so
// that the three agree.
void fcGraphicsDeviceXbox::SetViewport(const FsViewport& vp)
{
    if (device != nullptr) {
        // Negative sizes become 0 for the device, while the stored viewport keeps them as given.
        // The device's depth range stays 0 to 1 whatever near and far say.
        device->SetViewport(vp.x, vp.y, static_cast<u32>(vp.width > 0 ? vp.width : 0),
                            static_cast<u32>(vp.height > 0 ? vp.height : 0), 0.0f, 1.0f);
    }
    viewport = vp;
    const float height = static_cast<float>(vp.height);
    // Worked out before the camera and the constants receive the viewport. 640 x 480 with pixels
    // of 10/11 gives about 1.21; a height of 0 gives 0 and avoids the division.
    viewport.aspect = height != 0.0f ? static_cast<float>(vp.width) / height * display_mode.pixel_aspect : 0.0f;
    FcCameraState::Global.SetViewport(viewport);
    // 16777215 is 2 to the power 24 less 1, the largest depth that the 24 bits of D24S8 can hold.
    SetViewportConstants(viewport, 16777215.0f);
}

// This and the factory methods after it return the console's own class behind the general
// interface, so callers need not name a console type.
FiRenderList* fcGraphicsDeviceXbox::CreateRenderList()
{
    return fcRenderListXbox::Create();
}

FiCustomRenderable* fcGraphicsDeviceXbox::CreateCustomRenderable()
{
    return fcCustomRenderableXbox::Create();
}

FiParticleRenderable* fcGraphicsDeviceXbox::CreateBillboardRenderable()
{
    return fcParticleBillboardRenderableXbox::Create();
}

FiParticleRenderable* fcGraphicsDeviceXbox::CreateStreakRenderable()
{
    return fcStreakRenderableXbox::Create();
}

FiParticleRenderable* fcGraphicsDeviceXbox::CreateTrailRenderable()
{
    return fcParticleTrailRenderableXbox::Create();
}

FiParticleRenderable* fcGraphicsDeviceXbox::CreateFlatTrailRenderable()
{
    return fcParticleFlatTrailRenderableXbox::Create();
}

FiParticleRenderable* fcGraphicsDeviceXbox::CreateCornflakeRenderable()
{
    return fcParticleCornflakeRenderableXbox::Create();
}

// Nothing is counted here: the caller's structure is reset to its defaults and the result is 0.
u32 fcGraphicsDeviceXbox::GetFrameStatistics(FsFrameStatistics& statistics)
{
    statistics = FsFrameStatistics{};
    return 0;
}

// Sets two words to 0 and leaves the others as the caller had them, so a caller that wants them
// clear has to do that first.
FsMemoryStatistics& fcGraphicsDeviceXbox::GetMemoryStatistics(FsMemoryStatistics& statistics)
{
    statistics.words[1] = 0;
    statistics.words[2] = 0;
    return statistics;
}
