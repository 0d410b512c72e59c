/*
 * Moves the GUI between its front-end and race content, and draws sprites and preview scenes from
 * what is loaded. SwitchResources drives the change: it reads the resource set, takes over its
 * textures, scenes and shaders, fills gaps from single files, and gives it all back on the way to
 * the race. Preview scenes are prepared once at load, so that the placing methods have a node to
 * move before RenderPreview draws it. AdvanceClocks feeds the medal frame and highlight phases
 * that the sprite methods read. The viewport and channel table are shared by the preview slots, so
 * set them for one slot just before its render.
 */
#include "gui/qcGUIMediaManager.h"

#include "core/app/FiFramePump.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FcProgressInputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FiShader.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsLight.h"
#include "gui/GuiSprites.h"
#include "gui/qcGUIResourceSet.h"
#include "gui/qcLoadingScreen.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/FiCameraItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FiResource.h"
#include "services/sound/FiSoundDevice.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// Borrowed, not owned: SetGUIMediaManager replaces it without destroying the former manager, and
// the manager's destructor clears it.
qcGUIMediaManager* s_media = nullptr;

// Classes skipped while the GUI's content is read: its scenes carry no
// trails or particles. Classes not registered in this program are passed by.
const char* const kSkippedClasses[] = {"qcSpeedTrailItem", "qcEngineTrailItem", "qcTrailItem",
                                       "FcParticleEmitterItem"};

// The policy sits on the shared class objects and lasts until it is set back, so SwitchResources
// brackets its loads with kLoadSkip and kLoadNormal.
void SetSkippedLoadPolicy(s32 policy)
{
    for (const char* name : kSkippedClasses) {
        if (FiClass* c = FcModuleRegistry::Instance()->FindClass(name)) {
            c->load_policy = policy;
        }
    }
}

const char* const kGuiCues[] = {"event", "select", "error"};
// Indexed by character number, so the order decides which cue a character plays. CharacterCueName
// checks only against kCharacters, so every entry up to that count must be filled.
const char* const kCharacterCues[qcGUIMediaManager::kCharacters] = {
    "select_zizor", "select_sun",     "select_dodov",  "select_vidod",  "select_zoz",  "select_deror",
    "select_ravovir", "select_dorova", "select_verire", "select_vuvuzev", "select_rivu", "select_vavezo",
};

struct sChannel {
    const char* name;
    float value;
};
// A blade at rest with centred controls.
const sChannel kRestingChannels[] = {
    {"thrust", 0.0f},     {"glow_channel", 0.0f}, {"roll", 0.5f},     {"steering", 0.5f},
    {"brakes", 0.0f},     {"pitch", 0.5f},        {"afterburner", 0.0f}, {"throttle", 0.0f},
    {"g_force", 0.0f},    {"thrust_pitch", 0.0f}, {"speed_pitch", 0.0f},
};

// The race's camera items and the fixed camera a blade preview is seen
// through live above the GUI: they are found by class name.
FiClass* RaceCameraClass()
{
    return FcModuleRegistry::Instance()->FindClass("qiCameraItem");
}

// Gives null when the class is not registered or its instance is no FiCameraItem; such an instance
// is destroyed here because the caller gets no pointer to it. A caller that does not attach the
// camera to a node has to destroy it.
FiCameraItem* CreateFixedCamera()
{
    FiClass* fixed = FcModuleRegistry::Instance()->FindClass("qcFixedCam");
    FiObject* made = fixed != nullptr ? fixed->CreateInstance(FcString()) : nullptr;
    FiCameraItem* camera = CastObject<FiCameraItem>(made);
    if (camera == nullptr && made != nullptr) {
        made->Destroy();
    }
    return camera;
}

// A null item or a null class counts as no camera, so callers can pass a node's first item and the
// result of RaceCameraClass unchecked.
bool IsCamera(const FiSceneItem* item, FiClass* cameraClass)
{
    if (item == nullptr || cameraClass == nullptr) {
        return false;
    }
    FiClass* c = item->GetClass();
    return c == cameraClass || (c != nullptr && c->IsDerivedFrom(cameraClass));
}

// The null that the name lookups return past their tables ends here silently, which is why the two
// public play methods pass their numbers on unchecked.
void PlayCue(const char* cue)
{
    FiSoundDevice* sound = GetSoundDevice();
    if (sound == nullptr || cue == nullptr) {
        return;
    }
    sound->PlaySound(sound->FindSound(FcString(qcGUIMediaManager::kGuiBank), FcString(cue)));
}

} // namespace

qcGUIMediaManager* GetGUIMediaManager()
{
    return s_media;
}

void SetGUIMediaManager(qcGUIMediaManager* media)
{
    s_media = media;
}

qcGUIMediaManager::qcGUIMediaManager()
{
    if (FiSoundDevice* sound = GetSoundDevice()) {
        // The flag keeps the result of the load, so that a later unload is paired only with a load
        // that worked.
        gui_bank_loaded = sound->LoadBank(FcString(kGuiBank)) ? 1 : 0;
    }
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        render_list = device->CreateRenderList();
        if (render_list != nullptr) {
            render_list->Init(2048, 2048);
        }
    }
    channels.Init(17);
    // Values are keyed by the CRC of the channel name, the same key RenderPreview uses to add
    // "time". No method of this class writes these eleven again, so the slots share one resting
    // pose.
    for (const sChannel& channel : kRestingChannels) {
        channels.Set(CrcOfName(channel.name), channel.value);
    }
}

qcGUIMediaManager::~qcGUIMediaManager()
{
    if (FiSoundDevice* sound = GetSoundDevice()) {
        if (effects_bank_loaded != 0) {
            sound->UnloadBank(FcString(kEffectsBank));
        }
        if (gui_bank_loaded != 0) {
            sound->UnloadBank(FcString(kGuiBank));
        }
    }
    ReleasePreviewScenes();
    if (render_list != nullptr) {
        render_list->Destroy();
        render_list = nullptr;
    }
    DestroyShaders();
    set_textures = FcArray<FcResourcePtr>();
    gallery_icons = FcArray<FcResourcePtr>();
    channels.Clear();
    for (FcResourcePtr& texture : textures) {
        texture.Release();
    }
    // Another manager may have been registered since, so the global is cleared only while it still
    // points here.
    if (s_media == this) {
        s_media = nullptr;
    }
}

// The array is emptied after the loop, so a second call, such as race entry followed by the
// destructor, destroys nothing twice.
void qcGUIMediaManager::DestroyShaders()
{
    for (FiShader* shader : shaders) {
        if (shader != nullptr) {
            shader->Destroy();
        }
    }
    shaders = FcPOD32Array<FiShader*>();
}

// The mode starts as kRace, so the first front-end request does a full load and a first race
// request does nothing. A missing texture or scene does not make the result false, since both
// loaders return true after filling what they can.
bool qcGUIMediaManager::SwitchResources(FiFramePump* hooks, u32 requested)
{
    frame_hooks = hooks;
    if (mode == requested) {
        frame_hooks = nullptr;
        return true;
    }
    // The references are dropped before the purge so that textures held only through this array no
    // longer count as in use. The purge near the end does the same for what the switch itself let
    // go.
    set_textures = FcArray<FcResourcePtr>();
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    FiSoundDevice* sound = GetSoundDevice();
    bool result = true;
    FcFrameClock& clock = FcFrameClock::Global();
    if (requested == kFrontEnd) {
        if (sound != nullptr) {
            if (effects_bank_loaded != 0) {
                sound->UnloadBank(FcString(kEffectsBank));
                effects_bank_loaded = 0;
            }
            if (gui_bank_loaded == 0) {
                gui_bank_loaded = sound->LoadBank(FcString(kGuiBank)) ? 1 : 0;
            }
        }
        // This has to stay in force through LoadPreviewScenes as well, because that may read scene
        // files of its own after the resource file.
        SetSkippedLoadPolicy(FiClass::kLoadSkip);
        qcLoadingScreen::Get().LoadArt();

        // Stays null when the file cannot be opened or holds no set; the steps below accept null
        // and load from single files.
        qcGUIResourceSet* set = nullptr;
        if (FiInputFile* file = FcFileVolumeList::Instance().OpenRead(FcString(kResourceFile))) {
            FcProgressInputFile progress(file, this, file->GetSize() / 100);
            FsObjectLoadReport report;
            set = CastObject<qcGUIResourceSet>(ReadBinaryObject(&progress, qcGUIResourceSet::GetStaticClass(), report));
            if (set == nullptr) {
                // The menus run on the fallback rows; say which file let them down.
                std::fprintf(stderr, "warning: %s: %s\n", kResourceFile,
                             report.message.IsEmpty() ? "no GUI resource set in the file" : report.message.GetChars());
            }
            // OnProgress ignores the percentage, so this simply draws one more loading frame after
            // the read.
            OnProgress(100.0f);
            delete file;
        }
        TakeResourceSetTextures(set);
        result = LoadGuiTextures(set, hooks) && LoadPreviewScenes(set, hooks);
        if (set != nullptr) {
            shaders = set->shaders;
            // Emptying the set's array completes the handover: its destructor destroys each shader
            // it still lists, which would leave the pointers copied above dangling.
            set->shaders = FcPOD32Array<FiShader*>();
            set->Destroy();
        }
        SetSkippedLoadPolicy(FiClass::kLoadNormal);
        if (!clock.game_running) {
            clock.StartGameClock();
        }
    } else {
        if (sound != nullptr) {
            if (gui_bank_loaded != 0) {
                sound->UnloadBank(FcString(kGuiBank));
                gui_bank_loaded = 0;
            }
            if (effects_bank_loaded == 0) {
                effects_bank_loaded = sound->LoadBank(FcString(kEffectsBank)) ? 1 : 0;
            }
        }
        ReleasePreviewScenes();
        ReleaseGuiTextures();
        DestroyShaders();
        set_textures = FcArray<FcResourcePtr>();
        if (clock.game_running) {
            clock.game_frame_ms = 0;
            clock.StopGameClock();
        }
    }
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    // Set only after the work is done, so progress callbacks during the switch still see the
    // former mode.
    mode = requested;
    frame_hooks = nullptr;
    return result;
}

// Called back while the file is read, so it depends on SwitchResources having stored the hooks
// beforehand. With hooks, the frame is pumped even if BeginFrame refuses and the drawing is
// skipped. Without them the device is driven directly, and with neither nothing happens.
void qcGUIMediaManager::OnProgress(float)
{
    if (frame_hooks != nullptr) {
        frame_hooks->PumpFrame();
        if (frame_hooks->BeginFrame()) {
            qcLoadingScreen::Get().Draw(FcString("gui_loading"), false, 1);
            frame_hooks->EndFrame();
        }
    } else if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        device->BeginFrame();
        qcLoadingScreen::Get().Draw(FcString("gui_loading"), false, 1);
        device->EndFrame();
    }
}

void qcGUIMediaManager::TakeResourceSetTextures(qcGUIResourceSet* set)
{
    if (set == nullptr) {
        return;
    }
    // Copying the array takes further references, so the textures stay loaded after the set is
    // destroyed.
    set_textures = set->textures;
}

bool qcGUIMediaManager::LoadGuiTextures(qcGUIResourceSet* set, FiFramePump* hooks)
{
    for (u32 n = 0; n < kGuiTextureCount; ++n) {
        FiResource* loaded = LoadResource(FiTextureImage::GetStaticClass(), GetGuiTexturePath(n));
        if (loaded != nullptr) {
            textures[n] = loaded;
        } else {
            // Texture 0 stands in for a missing one, so it has to be loaded first: if number 5 is
            // not found, slot 5 refers to texture 0. When 0 itself is missing there is nothing to
            // stand in for it.
            textures[n] = textures[0];
        }
        if (hooks != nullptr) {
            hooks->PumpFrame();
        }
    }
    if (set != nullptr) {
        // Icons are appended, so ReleaseGuiTextures must have emptied the array since the last
        // load or they would pile up.
        for (const FcResourcePtr& icon : set->gallery_icons) {
            gallery_icons.Add(icon);
        }
    }
    return true;
}

void qcGUIMediaManager::ReleaseGuiTextures()
{
    for (FcResourcePtr& texture : textures) {
        texture.Release();
    }
    gallery_icons = FcArray<FcResourcePtr>();
}

void qcGUIMediaManager::PlayGuiSound(u32 cue)
{
    PlayCue(GuiCueName(cue));
}

void qcGUIMediaManager::PlayCharacterSelectSound(u32 character)
{
    PlayCue(CharacterCueName(character));
}

const char* qcGUIMediaManager::GuiCueName(u32 cue)
{
    return cue < 3 ? kGuiCues[cue] : nullptr;
}

const char* qcGUIMediaManager::CharacterCueName(u32 character)
{
    return character < kCharacters ? kCharacterCues[character] : nullptr;
}

// Subtracting the period instead of zeroing the timer keeps the remainder: with a period of 0.042,
// a timer of 0.040 and a dt of 0.016 give 0.056, which steps one frame and leaves 0.014. At most
// one frame is stepped per call, however long dt is.
void qcGUIMediaManager::AdvanceClocks(float dt)
{
    time += dt;
    if (time > 3000.0f) {
        time -= 3000.0f;
    }
    cycle_timer += dt;
    if (cycle_timer > cycle_period) {
        cycle_frame = (cycle_frame + 1) % kMedalFrameCount;
        cycle_timer -= cycle_period;
    }
    slow_phase += dt * 0.5f;
    if (slow_phase > 1.0f) {
        slow_phase -= 1.0f;
    }
    fast_phase += dt;
    if (fast_phase > 1.0f) {
        fast_phase -= 1.0f;
    }
}

FiTextureImage* qcGUIMediaManager::GetTexture(u32 n) const
{
    return n < kGuiTextureCount ? static_cast<FiTextureImage*>(textures[n].Get()) : nullptr;
}

void qcGUIMediaManager::DrawIcon(u32 icon, float x, float y, float width, float height, float alpha, float r, float g,
                                 float b, u32 fadeMode)
{
    if (icon >= kGuiTextureCount) {
        return;
    }
    // 49 - icon turns 46 into medal 3, 47 into 2 and 48 into 1. The medal comes out 48 * 0.5 = 24
    // units square, and the caller's width, height, colour and fadeMode are ignored.
    if (icon >= 46 && icon <= 48) {
        DrawMedal(49 - icon, x + 3.0f, y + 5.0f, 0.5f, alpha);
        return;
    }
    DrawFadedQuad(fadeMode, GetTexture(icon), x, y, width, height, alpha, r, g, b);
}

void qcGUIMediaManager::DrawMedal(u32 medal, float x, float y, float scale, float alpha)
{
    u32 first = 0;
    switch (medal) {
    case 1:
        first = kBronzeMedalFrames;
        break;
    case 2:
        first = kSilverMedalFrames;
        break;
    case 3:
        first = kGoldMedalFrames;
        break;
    default:
        return;
    }
    const float side = 48.0f * scale;
    // This goes back through DrawIcon, so the medal frame ranges must stay clear of icons 46 to
    // 48, or the two methods would call each other without end.
    DrawIcon(first + cycle_frame % kMedalFrameCount, x, y, side, side, alpha, 1.0f, 1.0f, 1.0f, 0);
}

// The two passes differ only in their scroll phase, one running at half the speed of the other.
// The picture stands still unless AdvanceClocks is called between draws.
void qcGUIMediaManager::DrawPanel(float x, float y, float width, float height, float alpha)
{
    const float amber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
    FiTextureImage* ding = GetTexture(kHighlightTexture);
    DrawScrolledQuad(1, ding, slow_phase, x, y, width, height, alpha, false, amber[0], amber[1], amber[2]);
    DrawScrolledQuad(1, ding, fast_phase, x, y, width, height, alpha, false, amber[0], amber[1], amber[2]);
}

void qcGUIMediaManager::DrawClippedIcon(u32 icon, float edge, float split, float x, float y, float width,
                                        float height, float alpha, float r, float g, float b, u32 clipMode)
{
    if (icon >= kGuiTextureCount) {
        return;
    }
    DrawClippedQuad(clipMode, GetTexture(icon), edge, split, x, y, width, height, alpha, r, g, b);
}

// Fills each empty slot from the set first and from its own file second. A slot that already has a
// scene keeps it, and the set's scene for that slot is left for the set to destroy.
bool qcGUIMediaManager::LoadPreviewScenes(qcGUIResourceSet* set, FiFramePump* hooks)
{
    for (u32 slot = 0; slot < kPreviewSlots; ++slot) {
        if (set != nullptr && slot < set->models.count && previews[slot] == nullptr) {
            previews[slot] = set->models[slot];
            // Nulling the set's pointer moves ownership here; otherwise destroying the set would
            // also destroy the scene just taken.
            set->models[slot] = nullptr;
        }
        if (previews[slot] == nullptr) {
            previews[slot] = CastObject<FiSceneNode>(
                LoadBinaryObjectFile(GetPreviewFileName(slot), FiSceneNode::GetStaticClass()));
        }
        // A null root marks a scene that is not prepared yet, which keeps a second call from
        // wrapping a blade scene in another root.
        if (previews[slot] != nullptr && preview_roots[slot] == nullptr) {
            if (slot < kBladePreviewSlots) {
                PrepareBladePreview(slot);
            } else {
                PreparePilotPreview(slot);
            }
        }
        if (hooks != nullptr) {
            hooks->PumpFrame();
        }
    }
    if (GetApplicationGraphicsDevice() != nullptr) {
        FullScreenViewport();
    }
    viewport.near = 1.0f;
    viewport.far = 200.0f;
    viewport.aspect = 1.3333f;
    return true;
}

// Hangs the scene under a new root that carries a fixed camera. RenderPreview takes the first
// enabled camera it meets, so the scene's own cameras are switched off first.
void qcGUIMediaManager::PrepareBladePreview(u32 slot)
{
    FiSceneNode* scene = previews[slot];
    FiClass* cameraClass = RaceCameraClass();
    for (FcSceneNodeIterator it(scene); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (IsCamera(item, cameraClass)) {
                static_cast<FiCameraItem*>(item)->enabled = false;
            }
        }
    }
    FcSceneNode* root = FcSceneNode::Create();
    FiCameraItem* camera = CreateFixedCamera();
    if (root == nullptr || camera == nullptr) {
        // Without memory for its camera the slot stays empty.
        if (root != nullptr) {
            root->Destroy();
        }
        if (camera != nullptr) {
            camera->Destroy();
        }
        scene->Destroy();
        previews[slot] = nullptr;
        return;
    }
    // Only a starting place: SetPreviewTransform overwrites it. The camera is an item of this root
    // and the scene its child, so both move together with it.
    root->transform.translation = FcVector{0.0f, 0.0f, -30.0f};
    camera->enabled = true;
    // An empty curve is left alone; otherwise only the first key is set, to pi / 4 radians, or 45
    // degrees.
    if (camera->field_of_view.keyframes.count != 0) {
        camera->field_of_view.keyframes[0].value = 0.785398f;
    }
    FiSceneNode::AddItem(root, camera);
    FiSceneNode::AddChild(root, scene);
    // The root replaces the scene in the slot, so updating, submitting and destroying now start
    // from the root.
    previews[slot] = root;
    preview_roots[slot] = root;
}

// Moves the first camera found from its node to a new child node, so that the camera can be placed
// without moving the node it came from. If the scene has no camera, preview_roots stays null and
// SetPreviewTransform does nothing for the slot.
void qcGUIMediaManager::PreparePilotPreview(u32 slot)
{
    FiClass* cameraClass = RaceCameraClass();
    for (FcSceneNodeIterator it(previews[slot]); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (!IsCamera(item, cameraClass)) {
                continue;
            }
            FiSceneNode* former = it.current;
            FcSceneNode* holder = FcSceneNode::Create();
            if (holder == nullptr) {
                return;
            }
            FiSceneNode::RemoveItem(former, item);
            FiSceneNode::AddItem(holder, item);
            FiSceneNode::AddChild(former, holder);
            preview_roots[slot] = holder;
            // Leaves at once, because the tree has just been changed under the iterator and only
            // the first camera gets a holder.
            return;
        }
    }
}

void qcGUIMediaManager::ReleasePreviewScenes()
{
    for (u32 slot = 0; slot < kPreviewSlots; ++slot) {
        if (previews[slot] != nullptr) {
            previews[slot]->Destroy();
            previews[slot] = nullptr;
        }
        // Cleared but not destroyed: it points either at the preview's own top node or at a node
        // inside that preview.
        preview_roots[slot] = nullptr;
    }
}

// The device is not checked here, so callers must know that there is one.
void qcGUIMediaManager::FullScreenViewport()
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = static_cast<s32>(device->GetWidth());
    viewport.height = static_cast<s32>(device->GetHeight());
}

// A zero width or height selects the full screen, or keeps the former rectangle when there is no
// device. With a device, RenderPreview puts the viewport back to full screen when it ends, so call
// this before each render that needs its own rectangle.
void qcGUIMediaManager::SetPreviewViewport(int x, int y, u32 width, u32 height, float nearPlane, float farPlane,
                                           float aspect)
{
    if (width != 0 && height != 0) {
        viewport.x = x;
        viewport.y = y;
        viewport.width = static_cast<s32>(width);
        viewport.height = static_cast<s32>(height);
    } else if (GetApplicationGraphicsDevice() != nullptr) {
        FullScreenViewport();
    }
    viewport.near = nearPlane;
    viewport.far = farPlane;
    viewport.aspect = aspect;
}

// In a blade slot this moves camera and scene together; in a pilot slot it moves only the holder
// with the camera.
void qcGUIMediaManager::SetPreviewTransform(const FcVector& position, u32 slot, const FcMatrix3x3& rotation)
{
    if (slot >= kPreviewSlots || previews[slot] == nullptr || preview_roots[slot] == nullptr) {
        return;
    }
    preview_roots[slot]->transform.translation = position;
    preview_roots[slot]->transform.rotation = rotation;
}

// Finds its target by structure: the first node whose first item passes the camera test, then that
// node's first child. A camera holder made for a pilot scene has no child, so its next sibling is
// moved instead.
void qcGUIMediaManager::SetPreviewModelTransform(u32 slot, const FcVector& position, const FcMatrix3x3& rotation)
{
    if (slot >= kPreviewSlots || previews[slot] == nullptr) {
        return;
    }
    FiClass* cameraClass = RaceCameraClass();
    for (FcSceneNodeIterator it(previews[slot]); it.current != nullptr; it.Next()) {
        if (!IsCamera(it.current->p_item, cameraClass)) {
            continue;
        }
        FiSceneNode* target = it.current->p_first_child != nullptr ? it.current->p_first_child
                                                                   : it.current->p_next_sibling;
        if (target != nullptr) {
            target->transform.translation = position;
            target->transform.rotation = rotation;
        }
        return;
    }
}

// The list is reset and given light, environment and viewport first; then the scene is updated,
// the camera read, and the scene submitted and rendered.
void qcGUIMediaManager::RenderPreview(u32 slot, float dt)
{
    if (slot >= kPreviewSlots || previews[slot] == nullptr || render_list == nullptr) {
        return;
    }
    FiSceneNode* scene = previews[slot];
    render_list->Reset();
    // The light record carries its second colour in the direction words.
    FsLight light;
    light.colour = FcColour{kLightColour[0], kLightColour[1], kLightColour[2]};
    light.direction = FcVector{kLightSecondColour[0], kLightSecondColour[1], kLightSecondColour[2]};
    light.position = FcVector{0.0f, 0.0f, 0.0f};
    light.range = FLT_MAX;
    render_list->AddLight(light);
    FsRenderEnvironment environment;
    environment.first_flag = 1;
    environment.first[0] = kFogColour[0];
    environment.first[1] = kFogColour[1];
    environment.first[2] = kFogColour[2];
    environment.first[3] = kFogStart;
    environment.first[4] = kFogEnd;
    render_list->SetEnvironment(environment);
    render_list->SetViewport(viewport);
    channels.Set(CrcOfName("time"), time);

    // Lends the shared channel table to the scene for this render, and is destroyed only after the
    // list has been rendered.
    FcChannelsItem* channelItem = FcChannelsItem::Create();
    if (channelItem != nullptr) {
        channelItem->p_driver_table = &channels;
    }
    FsSceneUpdateContext context;
    context.p_channels = channelItem;
    context.time_step = dt;
    // Updating before the camera search lets the view be read from this frame's state of the
    // scene.
    scene->Update(context);

    // Tests against the base camera class, unlike the placing methods, so an enabled camera of
    // whatever derived class can provide the view.
    FiClass* cameraClass = FiCameraItem::GetStaticClass();
    bool found = false;
    for (FcSceneNodeIterator it(scene); it.current != nullptr && !found; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (!IsCamera(item, cameraClass) || !static_cast<FiCameraItem*>(item)->enabled) {
                continue;
            }
            FsCameraFrame frame;
            static_cast<FiCameraItem*>(item)->GetViewTransform(frame, nullptr);
            render_list->SetCamera(frame);
            // The sun direction is the reversed view direction turned by -45 degrees about the y
            // axis, so it follows the camera. With forward (0, 0, -1), v is (0, 0, 1) and the
            // result is about (0.707, 0, 0.707).
            const FcVector v{-frame.forward.x, -frame.forward.y, -frame.forward.z};
            const float c = std::cos(-0.7853982f);
            const float s = std::sin(-0.7853982f);
            const float sun[6] = {kSunColour[0], kSunColour[1], kSunColour[2],
                                  v.x * c - v.z * s, v.y, v.x * s + v.z * c};
            render_list->SetGlobalConstants(sun);
            found = true;
            break;
        }
    }
    scene->Submit(render_list);
    render_list->Render(nullptr);
    if (channelItem != nullptr) {
        channelItem->Destroy();
    }
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        // Undoes a rectangle set by SetPreviewViewport, so that drawing after the preview covers
        // the whole screen again.
        FullScreenViewport();
        viewport.near = 1.0f;
        viewport.far = 200.0f;
        viewport.aspect = 1.3333f;
        device->SetViewport(viewport);
    }
}
