/*
 * Loads one archive of effect objects, refuses it unless its entries are separate, and hands them
 * out one at a time. Load and SetCurrent put an archive in s_current; TakeNext and TakeScene move
 * the per-kind counters in s_counters forward, and the destructor reads the same counters to tell
 * what still belongs to the archive. So the current archive has to be destroyed before the
 * counters restart. The flare is outside the counting and is taken by clearing its pointer. Read
 * and LoadFile differ in their source and in how they pass on a failure message; both check the
 * result with CheckEntries.
 */
#include "track/qcEffectsArchive.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/objectfile/CheckedObjectLoad.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "track/ClientTrackFiles.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/textures/FtTextureReferenceArray.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/resource/FiResource.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Set by Load and SetCurrent and cleared by the destructor of the archive it points to, so it
// doesn't dangle however the current archive is destroyed.
qcEffectsArchive* s_current = nullptr;
// For each kind, the index of the next entry to hand out: entries below it belong to their takers,
// the rest to the archive.
u32 s_counters[qcEffectsArchive::kKindCount] = {};

// Indexed by eKind, so the order has to match the enum; the names go into the refusal reasons.
const char* const kKindNames[qcEffectsArchive::kKindCount] = {
    "blade_effect_scenes", "debris_proxy_scenes", "explosion_scenes",      "water_scenes",
    "mini_blade_explosion_scenes", "force_fields", "visor_water_settings"};

// Every object of every entry, each once, across the whole archive.
bool CheckEntries(const qcEffectsArchive& archive, const FcObjectLoadScope& load, FcString& reason)
{
    const u32 made = load.GetAdoptedCount();
    // Shared by all kinds and the flare, so an object found under two different fields is refused
    // too.
    std::vector<const FiObject*> all;
    auto claim = [&all](const FiObject* object) {
        if (std::find(all.begin(), all.end(), object) != all.end()) {
            return false;
        }
        all.push_back(object);
        return true;
    };
    auto checkScene = [&](const FiSceneNode* root, const FcString& field) {
        if (root == nullptr) {
            return true;
        }
        FcArray<const FiObject*> tree;
        FcString why;
        // A node with a parent already hangs in some tree, so one effect couldn't own it alone.
        if (root->p_parent != nullptr) {
            reason = field + ": an entry has a parent";
            return false;
        }
        if (!CollectSceneTree(root, made, tree, why)) {
            reason = field + ": " + why;
            return false;
        }
        for (const FiObject* object : tree) {
            if (!claim(object)) {
                reason = field + ": an object belongs to two entries";
                return false;
            }
        }
        return true;
    };
    for (u32 k = 0; k < qcEffectsArchive::kKindCount; ++k) {
        const auto kind = static_cast<qcEffectsArchive::eKind>(k);
        for (u32 i = 0; i < archive.GetCount(kind); ++i) {
            const FiObject* entry = archive.EntryAt(kind, i);
            if (kind == qcEffectsArchive::kVisorWaterSettings) {
                // A null slot passes. claim runs only once the cast has succeeded, and puts the
                // settings in the same list as the scene objects.
                if (entry != nullptr && (CastObject<FsEmitterSettings>(entry) == nullptr || !claim(entry))) {
                    reason = FcString(kKindNames[k]) + ": not emitter settings of its own";
                    return false;
                }
            } else if (!checkScene(CastObject<FiSceneNode>(entry), FcString(kKindNames[k]))) {
                return false;
            }
        }
    }
    // The flare goes through the same check after the counted kinds, so it can't share an object
    // with any of their entries.
    return checkScene(archive.p_blade_explosion_flare, FcString("p_blade_explosion_flare"));
}

} // namespace

qcEffectsArchive* qcEffectsArchive::Read(FiInputFile* file, const char* name, FcString& error)
{
    return LoadCheckedTopObject<qcEffectsArchive>(
        name, "an effects archive",
        [&](FcString& message) -> FiObject* {
            FsObjectLoadReport report;
            FiObject* object = ReadBinaryObject(file, GetStaticClass(), report);
            // The report's message gets the name in front; a failure without one leaves message as
            // it was.
            if (object == nullptr && !report.message.IsEmpty()) {
                message = FcString(name) + ": " + report.message;
            }
            return object;
        },
        CheckEntries, error);
}

qcEffectsArchive* qcEffectsArchive::LoadFile(const char* name, FcString& error)
{
    return LoadCheckedTopObject<qcEffectsArchive>(
        name, "an effects archive",
        [&](FcString& message) -> FiObject* {
            FsObjectLoadReport report;
            FiObject* object = LoadBinaryObjectFile(name, GetStaticClass(), report);
            message = report.message;
            return object;
        },
        CheckEntries, error);
}

FC_DEFINE_CLASS(qcEffectsArchive, FiObject, GetGameModule)
{
    FC_FIELD(blade_effect_scenes);
    FC_FIELD(debris_proxy_scenes);
    FC_FIELD(explosion_scenes);
    FC_FIELD(water_scenes);
    FC_FIELD(mini_blade_explosion_scenes);
    FC_FIELD_AS(misc_textures, FtTextureReferenceArray);
    FC_FIELD(force_fields);
    FC_FIELD(p_blade_explosion_flare);
    FC_FIELD(visor_water_settings);
}

// Only pointers to the entries are copied, so m_ownsEntries must be false here, or two archives
// would destroy the same objects.
qcEffectsArchive::qcEffectsArchive(const qcEffectsArchive& other)
    : FiObject(other), p_blade_explosion_flare(other.p_blade_explosion_flare), m_ownsEntries(false)
{
    auto copy = [](auto& to, const auto& from) {
        if (to.SetCapacity(from.count)) {
            for (u32 i = 0; i < from.count; ++i) {
                to.items[to.count++] = from.items[i];
            }
        }
    };
    copy(blade_effect_scenes, other.blade_effect_scenes);
    copy(debris_proxy_scenes, other.debris_proxy_scenes);
    copy(explosion_scenes, other.explosion_scenes);
    copy(water_scenes, other.water_scenes);
    copy(mini_blade_explosion_scenes, other.mini_blade_explosion_scenes);
    copy(force_fields, other.force_fields);
    copy(visor_water_settings, other.visor_water_settings);
    copy(misc_textures, other.misc_textures);
}

qcEffectsArchive::~qcEffectsArchive()
{
    // The counters count what was taken of the current archive; of any
    // other, nothing was taken.
    const bool wasCurrent = s_current == this;
    // Cleared before any entry is destroyed, so TakeNext can't hand out entries of an archive that
    // is going away.
    if (wasCurrent) {
        s_current = nullptr;
    }
    if (m_ownsEntries) {
        // The untaken entries, each once: a file may name an object twice,
        // or one entry inside another's scene. Every scene is first taken out
        // of its parent (all parents still live), so that destroying one
        // never reaches another.
        std::vector<FiObject*> untaken;
        for (u32 k = 0; k < kKindCount; ++k) {
            const eKind kind = static_cast<eKind>(k);
            // With 5 water scenes and a counter of 2, entries 2, 3 and 4 are destroyed, while 0
            // and 1 belong to the effects that took them. An archive that isn't current starts at
            // 0.
            for (u32 i = wasCurrent ? s_counters[k] : 0; i < GetCount(kind); ++i) {
                FiObject* entry = Entry(kind, i);
                bool seen = entry == nullptr;
                for (FiObject* e : untaken) {
                    seen = seen || e == entry;
                }
                if (!seen) {
                    untaken.push_back(entry);
                }
            }
        }
        // The flare may also be listed as an entry, so it is added only when it isn't there yet.
        // Once taken it is null and skipped.
        FiObject* flare = p_blade_explosion_flare;
        bool flareListed = false;
        for (FiObject* e : untaken) {
            flareListed = flareListed || e == flare;
        }
        if (flare != nullptr && !flareListed) {
            untaken.push_back(flare);
        }
        for (FiObject* e : untaken) {
            if (FiSceneNode* node = CastObject<FiSceneNode>(e)) {
                if (node->p_parent != nullptr) {
                    FiSceneNode::RemoveChild(node->p_parent, node);
                }
            }
        }
        for (FiObject* e : untaken) {
            e->Destroy();
        }
    }
    p_blade_explosion_flare = nullptr;
    // Outside the ownership test, since a copy holds texture references of its own.
    for (FcResourcePtr& texture : misc_textures) {
        texture.Release();
    }
}

// Doesn't check index against the list, so callers must keep it below GetCount, as EntryAt and
// TakeNext do. A new kind needs a case here and in GetCount, and a name in kKindNames.
FiObject* qcEffectsArchive::Entry(eKind kind, u32 index) const
{
    switch (kind) {
    case kBladeEffectScenes:
        return blade_effect_scenes.items[index];
    case kDebrisProxyScenes:
        return debris_proxy_scenes.items[index];
    case kExplosionScenes:
        return explosion_scenes.items[index];
    case kWaterScenes:
        return water_scenes.items[index];
    case kMiniBladeExplosionScenes:
        return mini_blade_explosion_scenes.items[index];
    case kForceFields:
        return force_fields.items[index];
    case kVisorWaterSettings:
        return visor_water_settings.items[index];
    default:
        return nullptr;
    }
}

u32 qcEffectsArchive::GetCount(eKind kind) const
{
    switch (kind) {
    case kBladeEffectScenes:
        return blade_effect_scenes.count;
    case kDebrisProxyScenes:
        return debris_proxy_scenes.count;
    case kExplosionScenes:
        return explosion_scenes.count;
    case kWaterScenes:
        return water_scenes.count;
    case kMiniBladeExplosionScenes:
        return mini_blade_explosion_scenes.count;
    case kForceFields:
        return force_fields.count;
    case kVisorWaterSettings:
        return visor_water_settings.count;
    // An unknown kind counts as empty, so EntryAt returns null for it without indexing a list.
    default:
        return 0;
    }
}

void qcEffectsArchive::Load()
{
    // Has to come before the counters are cleared, because the destructor still reads them: with
    // zeros it would destroy entries that effects already own.
    Unload();
    for (u32& counter : s_counters) {
        counter = 0;
    }
    FcString error;
    s_current = LoadFile(kFileName, error);
    // The blades' and the track's effects go without it: said, not dropped.
    if (s_current == nullptr) {
        // Opened again only to tell a file that exists but was refused from one that can't be
        // opened, for the warning's wording.
        std::unique_ptr<FiInputFile> file(FcFileVolumeList::Instance().OpenRead(kFileName));
        WarnContentUnusable(kFileName, file != nullptr ? "damaged" : "missing", error.GetChars());
    }
}

void qcEffectsArchive::Unload()
{
    if (s_current != nullptr) {
        s_current->Destroy();  // which clears the current archive
    }
}

qcEffectsArchive* qcEffectsArchive::GetCurrent()
{
    return s_current;
}

void qcEffectsArchive::SetCurrent(qcEffectsArchive* archive)
{
    // The same order as in Load, for the same reason. This destroys the current archive, so the
    // argument must be a different one; null leaves none current.
    Unload();
    for (u32& counter : s_counters) {
        counter = 0;
    }
    s_current = archive;
}

FiObject* qcEffectsArchive::TakeNext(eKind kind)
{
    // kind is checked before it indexes the counters. With 3 entries the calls return entries 0, 1
    // and 2, then null, and the counter stays at 3.
    if (s_current == nullptr || kind >= kKindCount || s_counters[kind] >= s_current->GetCount(kind)) {
        return nullptr;
    }
    // A null slot uses up a turn too, so a null result alone doesn't prove that the kind has run
    // out.
    return s_current->Entry(kind, s_counters[kind]++);
}

u32 qcEffectsArchive::GetCounter(eKind kind)
{
    // An out-of-range kind gives 0 instead of reading past the counters.
    return kind < kKindCount ? s_counters[kind] : 0;
}

FiSceneNode* qcEffectsArchive::TakeScene(eKind kind, const char* ownFile)
{
    if (s_current != nullptr) {
        // This moves the counter past the entry, so the archive's destructor no longer covers it
        // and it must be returned or destroyed here.
        FiObject* entry = TakeNext(kind);
        FiSceneNode* scene = CastObject<FiSceneNode>(entry);
        // The loader checked every scene kind's entries; an entry of
        // another class is nobody's now, so it goes.
        if (scene == nullptr && entry != nullptr) {
            entry->Destroy();
        }
        return scene;
    }
    return ownFile != nullptr ? CastObject<FiSceneNode>(LoadOwnedBinaryObjectFile(ownFile, FiSceneNode::GetStaticClass()))
                              : nullptr;
}

FiSceneNode* qcEffectsArchive::TakeBladeExplosionFlare()
{
    if (s_current == nullptr) {
        return nullptr;
    }
    FiSceneNode* flare = s_current->p_blade_explosion_flare;
    // Makes a second call return null and keeps the destructor from destroying a flare that now
    // has another owner.
    s_current->p_blade_explosion_flare = nullptr;
    return flare;
}
