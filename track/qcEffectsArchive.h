#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "services/resource/FcResourcePtr.h"

class FiInputFile;
class FiSceneNode;
class FsEmitterSettings;

// The effect scenes and emitter settings of a race, read once from
// "graphics/effects_archive.fab" when the track loads, and handed out kind by
// kind in array order: each entry goes to exactly one effect, which owns it
// from then on. At most one archive is current; without one every effect
// reads its own file.
class qcEffectsArchive : public FiObject {
    FC_DECLARE_CLASS(qcEffectsArchive);

public:
    static constexpr const char* kFileName = "graphics/effects_archive.fab";

    // The counted kinds, in the order of their counters.
    enum eKind : u32 {
        kBladeEffectScenes = 0,
        kDebrisProxyScenes,
        kExplosionScenes,
        kWaterScenes,
        kMiniBladeExplosionScenes,
        kForceFields,
        kVisorWaterSettings,
        kKindCount
    };

    qcEffectsArchive() = default;
    // The same entries and one more reference on each texture. A copy owns
    // none of the entries: only the archive read from the file destroys
    // them.
    qcEffectsArchive(const qcEffectsArchive& other);
    qcEffectsArchive& operator=(const qcEffectsArchive&) = delete;
    // Destroys the untaken entries of the current counters, the textures'
    // references and the flare when still held.
    ~qcEffectsArchive() override;

    // Destroys the current archive, restarts the counters and reads the
    // file; no archive when no volume has it or it is refused.
    static void Load();
    // A binary archive from a stream. Accepted only when every scene entry
    // is a sound tree of its own, no object is an entry twice or part of
    // another entry, and every settings entry is emitter settings; a
    // refused file names the field and leaves nothing behind.
    static qcEffectsArchive* Read(FiInputFile* file, const char* name, FcString& error);
    // The same through the file volumes.
    static qcEffectsArchive* LoadFile(const char* name, FcString& error);
    // Destroys the current archive (race unload); the counters stay.
    static void Unload();
    static qcEffectsArchive* GetCurrent();
    // Makes archive current (the counters restart); for loaders and tests.
    static void SetCurrent(qcEffectsArchive* archive);
    // The next entry of a kind, or null when there is no archive or the
    // kind has run out.
    static FiObject* TakeNext(eKind kind);
    static u32 GetCounter(eKind kind);
    // The shared flare scene, taken once: the archive lets go of it.
    static FiSceneNode* TakeBladeExplosionFlare();
    // What an effect builds its look from: the next scene of its kind while
    // an archive is current (null once the kind has run out: the effect
    // then goes without), else the effect's own scene file.
    static FiSceneNode* TakeScene(eKind kind, const char* ownFile);

    u32 GetCount(eKind kind) const;
    FiObject* EntryAt(eKind kind, u32 index) const { return index < GetCount(kind) ? Entry(kind, index) : nullptr; }

    FcPOD32Array<FiSceneNode*> blade_effect_scenes;
    FcPOD32Array<FiSceneNode*> debris_proxy_scenes;
    FcPOD32Array<FiSceneNode*> explosion_scenes;
    FcPOD32Array<FiSceneNode*> water_scenes;
    FcPOD32Array<FiSceneNode*> mini_blade_explosion_scenes;
    FcArray<FcResourcePtr> misc_textures;
    FcPOD32Array<FiSceneNode*> force_fields;
    FiSceneNode* p_blade_explosion_flare = nullptr;
    FcPOD32Array<FsEmitterSettings*> visor_water_settings;

private:
    FiObject* Entry(eKind kind, u32 index) const;
    bool m_ownsEntries = true;
};
