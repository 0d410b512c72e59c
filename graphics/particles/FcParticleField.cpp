#include "graphics/particles/FcParticleField.h"

#include "core/text/CrcOfName.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsFieldSettings.h"
#include "graphics/particles/SettingsFiles.h"

#include <cmath>
#include <numbers>

namespace {

// The table and the lists it owns, freed when the program ends.
struct FcFieldGroupTable {
    FcFieldGroupTable() { map.Init(5); }
    ~FcFieldGroupTable()
    {
        for (auto it = map.Begin(); it.node != nullptr; map.Next(it)) {
            delete it.node->value;
        }
    }

    FcMap<u32, FcParticleFieldList*> map;
};

void DestroySettings(FsFieldSettings*& settings)
{
    if (settings != nullptr) {
        settings->Destroy();
        settings = nullptr;
    }
}

} // namespace

FcMap<u32, FcParticleFieldList*>& FcParticleField::GetGroupTable()
{
    static FcFieldGroupTable table;
    return table.map;
}

FcParticleFieldList* FcParticleField::FindGroup(u32 crc)
{
    FcParticleFieldList** found = GetGroupTable().Find(crc);
    return found != nullptr ? *found : nullptr;
}

FcParticleField::~FcParticleField()
{
    DestroySettings(settings);
}

FcParticleField* FcParticleField::Register(const FcString& tag, const FcTransform& placement,
                                           const FcString& settingsFile)
{
    group_tag = tag;
    LoadSettings(settingsFile);
    AddToGroup();
    SetTransform(placement);
    return this;
}

bool FcParticleField::RegisterCopy(const FcParticleField& source)
{
    group_tag = source.group_tag;
    DestroySettings(settings);
    settings = source.settings != nullptr ? static_cast<FsFieldSettings*>(source.settings->Clone()) : nullptr;
    if (settings == nullptr) {
        settings = FsFieldSettings::Create();
    }
    SetTransform(source.transform);
    return AddToGroup();
}

void FcParticleField::Unregister()
{
    GetGroupTable();
    RemoveFromGroup();
    group_tag.Clear();
    DestroySettings(settings);
}

void FcParticleField::SetTransform(const FcTransform& placement)
{
    transform = placement;
    inverse_transform = placement;
    inverse_transform.Invert();
}

void FcParticleField::LoadSettings(const FcString& name)
{
    DestroySettings(settings);
    settings = static_cast<FsFieldSettings*>(LoadSettingsObject(name, FsFieldSettings::GetStaticClass()));
    if (settings == nullptr) {
        settings = FsFieldSettings::Create();
    }
}

bool FcParticleField::AddToGroup()
{
    FcMap<u32, FcParticleFieldList*>& table = GetGroupTable();
    const u32 key = CrcOfName(group_tag.GetChars());
    FcParticleFieldList* list = FindGroup(key);
    if (list == nullptr) {
        list = new (std::nothrow) FcParticleFieldList();
        if (list == nullptr) {
            return false;
        }
        if (table.Set(key, list) == nullptr) {
            delete list;
            return false;
        }
    }
    return list->Insert(this, list->tail) != nullptr;
}

void FcParticleField::RemoveFromGroup()
{
    FcParticleFieldList* list = FindGroup(CrcOfName(group_tag.GetChars()));
    if (list == nullptr) {
        return;
    }
    for (FcParticleFieldList::Node* node = list->head; node != nullptr; node = node->Next()) {
        if (node->value == this) {
            if (list->head == node) {
                list->head = node->Next();
            }
            if (list->tail == node) {
                list->tail = node->Prev();
            }
            // Deleting the node joins its neighbours.
            delete node;
            --list->count;
            return;
        }
    }
}

bool FcParticleField::Contains(const FcVector& point) const
{
    const FcVector q = inverse_transform.TransformPoint(point);
    return q.x >= -0.5f && q.x <= 0.5f && q.y >= -0.5f && q.y <= 0.5f && q.z >= -0.5f && q.z <= 0.5f;
}

void FcParticleField::Apply(float dt, FcEmitter& emitter) const
{
    if (settings == nullptr || emitter.head == nullptr) {
        return;
    }
    const FsFieldSettings& s = *settings;
    const FcMatrix3x3& r = transform.rotation;
    FcVector push;
    if (s.type_force) {
        const FcVector f = s.force * dt;
        push = r.Row(0) * f.x + r.Row(1) * f.y + r.Row(2) * f.z;
    }
    FcMatrix3x3 turn;
    if (s.type_vortex) {
        const float a = s.angular_velocity * dt * (std::numbers::pi_v<float> / 180.0f);
        const float c = std::cos(a);
        const float sn = std::sin(a);
        FcMatrix3x3 z;
        z.m00 = c;
        z.m01 = -sn;
        z.m10 = sn;
        z.m11 = c;
        FcMatrix3x3::Multiply(turn, inverse_transform.rotation, z);
        FcMatrix3x3::Multiply(turn, turn, r);
    }
    const FcVector& centre = transform.translation;
    for (FsParticle* p = emitter.head; p != emitter.tail; p = emitter.NextSlot(p)) {
        const FcVector previous = p->GetPreviousPosition();
        const bool before = Contains(previous);
        const bool now = Contains(p->position);
        if (!before && !now) {
            continue;
        }
        if (before && !now) {
            if (!s.type_containment) {
                continue;
            }
            p->position = previous;
        } else if (!before && now && s.type_exclusion) {
            p->position = previous;
            continue;
        }
        if (s.type_force) {
            p->velocity += push * p->inverse_mass;
        }
        if (s.type_vortex) {
            p->position = (p->position - centre) * turn + centre;
        }
    }
}
