#pragma once

#include "core/containers/FcArray.h"
#include "core/containers/FcMap.h"
#include "core/files/FiProgressListener.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "graphics/camera/FsViewport.h"
#include "gui/GuiTextureTable.h"
#include "services/resource/FcResourcePtr.h"

class FiFramePump;
class FiRenderList;
class FiSceneNode;
class FiShader;
class FiTextureImage;
class qcGUIResourceSet;

// The GUI's pictures, sounds, animation clocks and blade previews. One
// exists while the game runs (the "resources" start-up stage makes it). In
// front-end mode (0) the 192 GUI textures, the gallery icons, the 24 preview
// scenes and the "audio/gui" bank are loaded; in race mode (1) all of that
// is released and "audio/effects" is loaded instead.
class qcGUIMediaManager : public FiProgressListener {
public:
    static constexpr u32 kFrontEnd = 0;
    static constexpr u32 kRace = 1;
    static constexpr const char* kResourceFile = "graphics/gui.fab";
    static constexpr const char* kGuiBank = "audio/gui";
    static constexpr const char* kEffectsBank = "audio/effects";
    static constexpr u32 kCharacters = 12;

    // Race mode; "audio/gui" loaded when there is a sound device; a render
    // list when there is a graphics device; the preview channels at rest.
    qcGUIMediaManager();
    ~qcGUIMediaManager() override;
    qcGUIMediaManager(const qcGUIMediaManager&) = delete;
    qcGUIMediaManager& operator=(const qcGUIMediaManager&) = delete;

    // Enters front-end or race mode; the mode in force only clears the
    // hooks. hooks keep frames pumping while loading (null at start-up).
    bool SwitchResources(FiFramePump* hooks, u32 mode);
    // The progress of reading the resource file: one loading-screen frame.
    void OnProgress(float percent) override;
    // Steps of SwitchResources.
    bool LoadGuiTextures(qcGUIResourceSet* set, FiFramePump* hooks);
    void ReleaseGuiTextures();
    void TakeResourceSetTextures(qcGUIResourceSet* set);

    // Cue 0 "event", 1 "select", 2 "error" of "audio/gui"; another number
    // plays nothing.
    void PlayGuiSound(u32 cue);
    // "select_" + the character's name; a character past 11 plays nothing.
    void PlayCharacterSelectSound(u32 character);
    // The cue name PlayGuiSound and PlayCharacterSelectSound use; null for
    // a number past their tables.
    static const char* GuiCueName(u32 cue);
    static const char* CharacterCueName(u32 character);

    // Advances the animation clocks by a frame (the GUI manager's part):
    // time wraps at 3000 s, the phases at 1 (half a unit and one unit a
    // second), the 12-frame cycle steps once every cycle_period.
    void AdvanceClocks(float dt);

    // GUI texture n; null past the table.
    FiTextureImage* GetTexture(u32 n) const;

    // Sprites by GUI texture number. An icon past the table draws nothing.
    // Icons 46, 47 and 48 draw the spinning gold, silver or bronze medal at
    // (x + 3, y + 5) at half size instead.
    void DrawIcon(u32 icon, float x, float y, float width, float height, float alpha, float r, float g, float b,
                  u32 fadeMode);
    // Medal 1 bronze, 2 silver, 3 gold at its cycle frame, 48 x scale
    // square; any other value draws nothing.
    void DrawMedal(u32 medal, float x, float y, float scale, float alpha);
    // The amber highlight shimmer: texture 4 scrolled twice by the phases.
    void DrawPanel(float x, float y, float width, float height, float alpha);
    void DrawClippedIcon(u32 icon, float edge, float split, float x, float y, float width, float height, float alpha,
                         float r, float g, float b, u32 mode);

    // Blade previews.
    bool LoadPreviewScenes(qcGUIResourceSet* set, FiFramePump* hooks);
    void ReleasePreviewScenes();
    void SetPreviewViewport(int x, int y, u32 width, u32 height, float nearPlane, float farPlane, float aspect);
    void SetPreviewTransform(const FcVector& position, u32 slot, const FcMatrix3x3& rotation);
    void SetPreviewModelTransform(u32 slot, const FcVector& position, const FcMatrix3x3& rotation);
    void RenderPreview(u32 slot, float dt);

    // What the preview renders hand the render list, for their checks.
    static constexpr float kLightColour[3] = {0.3f, 0.5f, 0.8f};
    static constexpr float kLightSecondColour[3] = {0.45f, 0.55f, 0.75f};
    static constexpr float kFogColour[3] = {0.58f, 0.52f, 0.54f};
    static constexpr float kFogStart = 50.0f;
    static constexpr float kFogEnd = 1500.0f;
    static constexpr float kSunColour[3] = {1.0f, 0.76f, 0.52f};

    FcResourcePtr textures[kGuiTextureCount];
    FiSceneNode* previews[kPreviewSlots] = {};
    u32 mode = kRace;
    FsViewport viewport;
    FiFramePump* frame_hooks = nullptr;
    FiRenderList* render_list = nullptr;
    FcMap<u32, float> channels;
    u8 gui_bank_loaded = 0;
    u8 effects_bank_loaded = 0;
    float time = 0.0f;
    float slow_phase = 0.0f;
    float fast_phase = 0.0f;
    float cycle_timer = 0.0f;
    float cycle_period = 0.042f;
    u32 cycle_frame = 0;
    FiSceneNode* preview_roots[kPreviewSlots] = {};
    FcArray<FcResourcePtr> gallery_icons;
    FcArray<FcResourcePtr> set_textures;
    FcPOD32Array<FiShader*> shaders;

private:
    void DestroyShaders();
    void PrepareBladePreview(u32 slot);
    void PreparePilotPreview(u32 slot);
    void FullScreenViewport();
};

// The one media manager, kept by the client's "resources" stage; null
// outside it.
qcGUIMediaManager* GetGUIMediaManager();
void SetGUIMediaManager(qcGUIMediaManager* media);
