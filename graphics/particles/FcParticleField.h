#pragma once

#include "core/containers/FcList.h"
#include "core/containers/FcMap.h"
#include "core/maths/FcTransform.h"
#include "core/object/FcHeapAllocated.h"
#include "core/string/FcString.h"

class FcEmitter;
class FcParticleField;
class FsFieldSettings;

// The fields of one group, in the order they registered.
using FcParticleFieldList = FcList<FcParticleField*>;

// A box placed in the world that acts on the particles of every emitter of
// its group: it pushes them, turns them about its third axis, keeps them in
// or keeps them out (FsFieldSettings). The box is the unit box from -0.5 to
// 0.5 on every axis of field space, placed by the transform.
//
// The owner (a field item) allocates a record, registers it, moves it every
// frame, unregisters it and frees it. Fields find their emitters through
// the field-group table: one list per group, keyed by the CRC of the group's
// tag, made on first use; a group's entry stays once made (emitters that
// looked it up keep its list), until the program ends.
class FcParticleField : public FcHeapAllocated {
public:
    FcParticleField() = default;
    FcParticleField(const FcParticleField&) = delete;
    FcParticleField& operator=(const FcParticleField&) = delete;
    // Destroys the settings when Unregister has not.
    ~FcParticleField();

    // Takes the tag (shared), loads the settings, joins the group's list at
    // its end and takes the transform. Returns the record.
    FcParticleField* Register(const FcString& tag, const FcTransform& placement, const FcString& settingsFile);
    // Registers this record as a copy of source: the same tag and placement,
    // a copy of its settings (or the defaults when none can be made). False
    // when the record could not join its group.
    bool RegisterCopy(const FcParticleField& source);
    // Leaves the group (a record that is not in it changes nothing), then
    // releases the tag and destroys the settings.
    void Unregister();
    // The placement and its inverse.
    void SetTransform(const FcTransform& placement);
    // Replaces the settings by those of the file; the defaults when no volume
    // has it.
    void LoadSettings(const FcString& name);
    // Acts on every live particle of the emitter's ring: once per emitter
    // step, from the emitter's Step.
    void Apply(float dt, FcEmitter& emitter) const;

    // The table operations behind Register and Unregister. AddToGroup is
    // false when memory for the entry or the list node runs out.
    bool AddToGroup();
    void RemoveFromGroup();

    // True when the point lies in the box, faces included; or in the box
    // grown (shrunk, for negative values) by that much in field units along
    // each field axis.
    bool Contains(const FcVector& point, const FcVector& grown = {}) const;

    // How far from a face, in field units, a point put back in or out lies.
    static constexpr float kEdgeMargin = 0.0001f;

    // The field-group table, made on first use with 5 buckets.
    static FcMap<u32, FcParticleFieldList*>& GetGroupTable();
    // The list of the group of that CRC, or null when none has registered.
    static FcParticleFieldList* FindGroup(u32 crc);

    FcString group_tag;
    FsFieldSettings* settings = nullptr;
    FcTransform transform;
    FcTransform inverse_transform;

private:
    // One step of the displacement encoding along every world axis, in field
    // units along each field axis.
    FcVector Slack() const;
    // The point, or the nearest point of the box (just inside its faces).
    FcVector Into(const FcVector& point) const;
    // The point, or the point just outside the face nearest to it.
    FcVector OutOf(const FcVector& point) const;
};
