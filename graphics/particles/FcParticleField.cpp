#include "graphics/particles/FcParticleField.h"

#include "core/text/CrcOfName.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsFieldSettings.h"
#include "graphics/particles/SettingsFiles.h"

#include <algorithm>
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

bool FcParticleField::Contains(const FcVector& point, const FcVector& grown) const
{
    const FcVector q = inverse_transform.TransformPoint(point);
    return std::fabs(q.x) <= 0.5f + grown.x && std::fabs(q.y) <= 0.5f + grown.y && std::fabs(q.z) <= 0.5f + grown.z;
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
    // The previous position read from the displacement words lies up to one
    // encoding step below the true one along each world axis (the words
    // truncate). Read as it is, a particle that left from within a step of a
    // face would seem to have come from outside, and one put back there
    // would creep along the axes it moves down: out of a containment box, or
    // into an exclusion box. So a previous position that may have been on
    // the side a field keeps particles on counts as having been there, and a
    // particle put back is put on that side.
    const FcVector slack = Slack();
    // Held in locals: the particles' stores could otherwise be taken to
    // change the field and the ring, read again for every particle.
    const FcVector centre = transform.translation;
    const bool force = s.type_force;
    const bool vortex = s.type_vortex;
    const bool containment = s.type_containment;
    const bool exclusion = s.type_exclusion;
    FsParticle* const end = emitter.tail;
    FsParticle* const last = emitter.ring_last;
    FsParticle* const first = emitter.ring_start;
    for (FsParticle* p = emitter.head; p != end; p = p == last ? first : p + 1) {
        if (!Contains(p->position)) {
            if (!containment) {
                continue;
            }
            const FcVector previous = p->GetPreviousPosition();
            if (!Contains(previous, slack)) {
                continue;
            }
            p->position = Into(previous);
        } else if (exclusion) {
            const FcVector previous = p->GetPreviousPosition();
            if (!Contains(previous, -slack)) {
                p->position = OutOf(previous);
                continue;
            }
        }
        if (force) {
            p->velocity += push * p->inverse_mass;
        }
        if (vortex) {
            p->position = (p->position - centre) * turn + centre;
        }
    }
}

FcVector FcParticleField::Slack() const
{
    // One encoding step along each world axis, in field units per field
    // axis: a point maps by scaling, then the rotation.
    const float q = FsParticle::kDisplacementDecode;
    const FcVector& s = inverse_transform.scaling;
    const FcMatrix3x3& r = inverse_transform.rotation;
    const FcVector row0 = r.Row(0) * std::fabs(s.x);
    const FcVector row1 = r.Row(1) * std::fabs(s.y);
    const FcVector row2 = r.Row(2) * std::fabs(s.z);
    auto along = [&](float a, float b, float c) { return q * (std::fabs(a) + std::fabs(b) + std::fabs(c)); };
    return {along(row0.x, row1.x, row2.x), along(row0.y, row1.y, row2.y), along(row0.z, row1.z, row2.z)};
}

FcVector FcParticleField::Into(const FcVector& point) const
{
    FcVector f = inverse_transform.TransformPoint(point);
    const float edge = 0.5f - kEdgeMargin;
    if (std::fabs(f.x) <= edge && std::fabs(f.y) <= edge && std::fabs(f.z) <= edge) {
        return point;
    }
    f = {std::clamp(f.x, -edge, edge), std::clamp(f.y, -edge, edge), std::clamp(f.z, -edge, edge)};
    return transform.TransformPoint(f);
}

FcVector FcParticleField::OutOf(const FcVector& point) const
{
    FcVector f = inverse_transform.TransformPoint(point);
    const float edge = 0.5f + kEdgeMargin;
    if (!(std::fabs(f.x) < edge && std::fabs(f.y) < edge && std::fabs(f.z) < edge)) {
        return point;
    }
    // Out through the nearest face.
    float* nearest = &f.x;
    for (float* c : {&f.y, &f.z}) {
        nearest = std::fabs(*c) > std::fabs(*nearest) ? c : nearest;
    }
    *nearest = *nearest < 0.0f ? -edge : edge;
    return transform.TransformPoint(f);
}
