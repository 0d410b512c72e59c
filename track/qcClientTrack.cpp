#include "track/qcClientTrack.h"

#include "blades/qcBladeProxy.h"
#include "blades/qiProxy.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/resource/FiResource.h"
#include "services/sound/Fi3DSound.h"
#include "services/sound/FiFixedSound.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "track/ClientTrackLinks.h"
#include "track/crowds/qcCrowdItem.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/qcSkyNode.h"
#include "track/qcTrackTweaks.h"
#include "core/text/CrcOfName.h"

#include <cstring>

namespace {

FiResource* s_shadowTexture = nullptr;
bool s_sharedLoaded = false;
FcBoundingBox s_bladeTypeBoxes[qcClientTrack::kBladeTypes];

// Appends with the growth the track's lists use: count x 3/2 + 1.
template <typename A, typename T>
bool AppendGrowing(A& array, const T& value)
{
    if (array.count == array.capacity) {
        const u64 grown = static_cast<u64>(array.count) * 3 / 2 + 1;
        if (grown > 0xFFFFFFFFu || !array.SetCapacity(static_cast<u32>(grown))) {
            return false;
        }
    }
    array.items[array.count++] = value;
    return true;
}

// A capacity change that never drops listed entries.
template <typename A>
void SetCapacityKeepingCount(A& array, u32 capacity)
{
    array.SetCapacity(capacity > array.count ? capacity : array.count);
}

} // namespace

FC_DEFINE_CLASS(qcClientTrack, FiObject, GetGameModule)
{
    FC_FIELD(proxies);
    FC_FIELD(p_scene);
    FC_FIELD(p_sky);
    FC_FIELD(skies);
    FC_FIELD(visibility);
    FC_FIELD(static_model_count);
    FC_FIELD(p_render_list);
    FC_FIELD(crowds);
    FC_FIELD(p_tweaks);
    FC_FIELD(static_sounds_import);
    FC_FIELD(ambient_sounds_import);
}

qcClientTrack::qcClientTrack()
{
    driver_table.Init(17);

    FiSoundDevice* sound = GetSoundDevice();
    if (sound != nullptr) {
        const u32 id = sound->FindSound("audio/effects", "crowd");
        crowd_sound = sound->CreateFixedSound(id);
        if (crowd_sound != nullptr) {
            crowd_sound->SetLooping(true);
        }
    }

    crowd_manager = qcCrowdManager::Create();
    proxies.SetCapacity(9);
}

qcClientTrack::~qcClientTrack()
{
    // Proxies leave the list as they are destroyed: take them from the end,
    // so every one is destroyed once and none is skipped.
    while (proxies.count != 0) {
        qiProxy* proxy = proxies.items[proxies.count - 1];
        if (proxy == nullptr) {
            --proxies.count;
            continue;
        }
        if (qcBladeProxy* blade = CastObject<qcBladeProxy>(proxy)) {
            blade->SetCharacterVisible(true);
        }
        const u32 before = proxies.count;
        proxy->Destroy();
        if (proxies.count == before) {
            // A proxy that did not remove itself is dropped from the list.
            RemoveProxy(proxy);
            if (proxies.count == before) {
                --proxies.count;
            }
        }
    }

    // The camera director's item hangs in the scene it does not own: let
    // it go before the scene goes.
    DetachTrackFromCameras(*this);

    if (m_generatedCamera != nullptr) {
        if (p_scene != nullptr && m_generatedCamera->p_node == p_scene) {
            FiSceneNode::RemoveItem(p_scene, m_generatedCamera);
        } else {
            // The scene was taken from the track (a failed or discarded
            // load clears every reference before destroying what it read):
            // its node may be gone, so the camera is let go without it.
            m_generatedCamera->p_node = nullptr;
            m_generatedCamera->p_next = nullptr;
        }
        m_generatedCamera->Destroy();
        m_generatedCamera = nullptr;
    }
    // The skies before the scene: a sky hung in the scene goes with it, and
    // asking a sky for its parent after the scene went would read freed
    // memory.
    for (u32 i = 0; i < skies.count; ++i) {
        if (skies.items[i] != nullptr && skies.items[i]->p_parent == nullptr) {
            skies.items[i]->Destroy();
        }
    }
    skies.count = 0;
    p_sky = nullptr;
    if (p_scene != nullptr) {
        p_scene->Destroy();
        p_scene = nullptr;
    }
    if (p_render_list != nullptr) {
        p_render_list->Destroy();
        p_render_list = nullptr;
    }
    if (s_shadowTexture != nullptr) {
        s_shadowTexture->ReleaseReference();
        s_shadowTexture = nullptr;
    }
    s_sharedLoaded = false;
    if (crowd_sound != nullptr) {
        crowd_sound->Destroy();
        crowd_sound = nullptr;
    }
    if (crowd_manager != nullptr) {
        crowd_manager->Destroy();
        crowd_manager = nullptr;
    }
    if (p_tweaks != nullptr) {
        p_tweaks->Destroy();
        p_tweaks = nullptr;
    }
    for (u32 i = 0; i < static_sounds.count; ++i) {
        if (static_sounds.items[i] != nullptr) {
            static_sounds.items[i]->Destroy();
        }
    }
    static_sounds.count = 0;
}

void qcClientTrack::PostLoad()
{
    if (p_scene != nullptr) {
        HandDriverTableToScene(*p_scene, driver_table);
    }
    if (p_render_list != nullptr) {
        p_render_list->Init(2048, 2048);
    }
    if (p_scene != nullptr) {
        m_generatedCamera = AddGeneratedTrackCamera(*p_scene);
    }
}

void qcClientTrack::BeforeSave()
{
    // The generated camera is the track's own, not the file's: the scene
    // is written as it was read.
    if (m_generatedCamera != nullptr && m_generatedCamera->p_node == p_scene && p_scene != nullptr) {
        FiSceneNode::RemoveItem(p_scene, m_generatedCamera);
        m_cameraUnlinked = true;
    }
}

void qcClientTrack::AfterSave()
{
    if (m_cameraUnlinked) {
        m_cameraUnlinked = false;
        if (!FiSceneNode::AddItem(p_scene, m_generatedCamera)) {
            m_generatedCamera->Destroy();
            m_generatedCamera = nullptr;
        }
    }
}

bool qcClientTrack::SharedResourcesLoaded()
{
    return s_sharedLoaded;
}

void qcClientTrack::AddProxy(qiProxy* proxy)
{
    if (proxy == nullptr) {
        return;
    }
    AppendGrowing(proxies, proxy);
    proxy->SetTrack(this);
    if (proxy->p_avatar != nullptr && p_scene != nullptr && proxy->p_avatar->p_parent == nullptr) {
        FiSceneNode::AddChild(p_scene, proxy->p_avatar);
    }
}

void qcClientTrack::RemoveProxy(qiProxy* proxy)
{
    if (proxy == nullptr) {
        return;
    }
    for (u32 i = 0; i < proxies.count; ++i) {
        if (proxies.items[i] == proxy) {
            proxies.items[i] = proxies.items[proxies.count - 1];
            --proxies.count;
            break;
        }
    }
    proxy->SetTrack(nullptr);
    if (proxy->p_avatar != nullptr && proxy->p_avatar->p_parent != nullptr) {
        FiSceneNode::RemoveChild(proxy->p_avatar->p_parent, proxy->p_avatar);
    }
}

void qcClientTrack::CreateStaticSounds(bool (*pump)())
{
    FiSoundDevice* sound = GetSoundDevice();
    if (sound != nullptr) {
        for (u32 i = 0; i < static_sounds_import.count; ++i) {
            const qsClientTrackStaticSound& record = static_sounds_import.items[i];
            const u32 id = sound->FindSound(record.bank_name, record.sound_name);
            Fi3DSound* made = sound->Create3DSound(id, record.position, FcVector{});
            if (made != nullptr) {
                made->SetLooping(true);
                made->SetMaxDistance(record.range);
                if (!AppendGrowing(static_sounds, made)) {
                    made->Destroy();
                }
            }
            if (pump != nullptr) {
                pump();
            }
        }
    }
    static_sounds_import = FcArray<qsClientTrackStaticSound>();

    if (sound != nullptr) {
        SetCapacityKeepingCount(ambient_sounds, ambient_sounds.count + ambient_sounds_import.count);
        for (u32 i = 0; i < ambient_sounds_import.count; ++i) {
            const qsClientTrackStaticSound& record = ambient_sounds_import.items[i];
            const u32 id = sound->FindSound(record.bank_name, record.sound_name);
            if (id != 0xFFFFFFFFu) {
                AppendGrowing(ambient_sounds, qsAmbientSound{static_cast<s32>(id), record.position, record.range});
            }
        }
    }
    ambient_sounds_import = FcArray<qsClientTrackStaticSound>();

    SetCapacityKeepingCount(proxies, 21);
}

bool qcClientTrack::LoadTweaks()
{
    const FcString path = FcString("tracks/") + track_name + "/tweaks.xml";
    FsXmlLoadReport report;
    FiObject* loaded = LoadXmlObjectFile(path.GetChars(), qcTrackTweaks::GetStaticClass(), report);
    qcTrackTweaks* tweaks = CastObject<qcTrackTweaks>(loaded);
    // A file that cannot be used gives way to the defaults, said: a far
    // clip that is not a number draws nothing at all.
    FcString why;
    if (tweaks != nullptr && !tweaks->CheckValues(why)) {
        WarnContentUnusable(path.GetChars(), "damaged", why.GetChars());
        tweaks = nullptr;
    } else if (tweaks == nullptr && loaded != nullptr) {
        WarnContentUnusable(path.GetChars(), "damaged", "it holds no track tweaks");
    } else if (tweaks == nullptr && report.status != FsObjectLoadReport::kNotFound) {
        WarnContentUnusable(path.GetChars(), report);
    }
    if (tweaks == nullptr && loaded != nullptr) {
        loaded->Destroy();
    }
    const bool found = tweaks != nullptr;
    if (tweaks == nullptr) {
        tweaks = qcTrackTweaks::Create();
    }
    if (p_tweaks != nullptr) {
        p_tweaks->Destroy();
    }
    p_tweaks = tweaks;
    ApplySun();
    return found;
}

void qcClientTrack::SaveTweaks()
{
    if (p_tweaks == nullptr) {
        return;
    }
    const FcString path = FcString("tracks/") + track_name + "/tweaks_edit.xml";
    SaveXmlObjectFile(path.GetChars(), p_tweaks, qcTrackTweaks::GetStaticClass());
}

void qcClientTrack::ApplySun()
{
    if (p_tweaks == nullptr) {
        return;
    }
    sun_colour = p_tweaks->sun_colour;
    sun_direction = SunDirection(p_tweaks->sun_yaw, p_tweaks->sun_pitch);
}

float qcClientTrack::GetDriverValue(const char* name) const
{
    const float* value = driver_table.Find(CrcOfName(name));
    return value != nullptr ? *value : 0.0f;
}

void qcClientTrack::LoadSharedResources()
{
    s_sharedLoaded = true;
    FiResource* shadow = LoadResource(FiTextureImage::GetStaticClass(), "graphics/sfx/shadow.fab");
    // The texture may be one a resource set already holds: the track keeps
    // its own reference, so the set letting go cannot free it under the
    // track (the track releases it when it goes).
    if (shadow != nullptr) {
        shadow->AddReference();
    }
    if (s_shadowTexture != nullptr) {
        s_shadowTexture->ReleaseReference();
    }
    s_shadowTexture = shadow;

    qcBladeCatalogue& catalogue = GetBladeSimTemplates();
    for (u32 type = 0; type < kBladeTypes; ++type) {
        qcBladeSim* sim = catalogue.GetTemplate(type) != nullptr ? catalogue.CreateBladeSim(type) : nullptr;
        if (sim != nullptr) {
            s_bladeTypeBoxes[type] = sim->bounds;
            sim->Destroy();
        }
    }
}

FiResource* qcClientTrack::GetShadowTexture()
{
    return s_shadowTexture;
}

const FcBoundingBox& qcClientTrack::GetBladeTypeBox(u32 type)
{
    return s_bladeTypeBoxes[type < kBladeTypes ? type : 0];
}
