/*
 * Steps particle emitters and records the live particles after each step, then prints such records
 * as CSV. Both trace functions choose placements and hand over to one shared run loop. A probe
 * emitter and its field meet through a common group name, so the field is registered before the
 * run and stays registered until it is over. Settings passed in are taken over, which is why the
 * failure paths destroy them too.
 */
#include "tools/particleplot/ParticleTrace.h"

#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FcParticleField.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/FsFieldSettings.h"
#include "platform/files/ReplacingFile.h"

#include <cstdio>

namespace {

constexpr float kStep = 1.0f / 30.0f;
// The field group of the traces.
constexpr const char* kGroup = "particleplot";

// A rotation whose third row (the direction emitters fire in, and the axis
// vortices turn about) is the given axis: up (+y) or along +x.
FcMatrix3x3 Facing(bool up)
{
    // Only two rows are written in each case. The remaining one keeps its default value, which has
    // to be the identity row for the result to be a rotation.
    FcMatrix3x3 m;
    if (up) {
        m.m10 = 0.0f, m.m11 = 0.0f, m.m12 = -1.0f;
        m.m20 = 0.0f, m.m21 = 1.0f, m.m22 = 0.0f;
    } else {
        m.m00 = 0.0f, m.m01 = 0.0f, m.m02 = -1.0f;
        m.m20 = 1.0f, m.m21 = 0.0f, m.m22 = 0.0f;
    }
    return m;
}

FcTransform Place(const FcVector& at, const FcVector& scaling, bool up)
{
    FcTransform t;
    t.translation = at;
    t.scaling = scaling;
    t.rotation = Facing(up);
    return t;
}

void Run(sTrace& trace, FsEmitterSettings* settings, unsigned frames)
{
    FcEmitter* emitter = FcEmitter::Create();
    // Without an emitter to take the settings over, they are released here and the trace stays
    // without samples.
    if (emitter == nullptr) {
        settings->Destroy();
        return;
    }
    emitter->Start(trace.has_field ? kGroup : "", settings, trace.emitter);
    // Counting starts at 1 because samples are taken after the step: the first ones carry the time
    // 1/30 s.
    for (unsigned frame = 1; frame <= frames; ++frame) {
        emitter->SetTransform(trace.emitter);
        emitter->Step(kStep);
        if (emitter->head == nullptr) {
            continue;
        }
        // The live particles run from head up to but not including tail, and NextSlot handles the
        // ring's wrap. The slot recorded below is the index in the ring, not the position in this
        // walk.
        for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p)) {
            sTraceSample s;
            s.frame = frame;
            s.time = static_cast<float>(frame) * kStep;
            s.slot = static_cast<unsigned>(p - emitter->ring_start);
            s.age = p->age;
            // Read from the settings on every sample, so they must stay alive until the emitter is
            // destroyed.
            s.age_limit = settings->age_limit;
            s.position = p->position;
            s.velocity = p->velocity;
            trace.samples.push_back(s);
        }
    }
    emitter->Destroy();
}

FsEmitterSettings* Probe(float cone, float speed)
{
    FsEmitterSettings* s = FsEmitterSettings::Create();
    if (s != nullptr) {
        s->age_limit = 3.0f;
        s->emission_rate = 30.0f;
        s->direction_cone_angle = cone;
        s->speed_initial = speed;
    }
    return s;
}

} // namespace

sTrace TraceEmitter(const std::string& name, FsEmitterSettings* settings, unsigned frames)
{
    sTrace trace;
    trace.name = name;
    trace.emitter = Place({}, {0.0f, 0.0f, 0.0f}, true);
    if (settings != nullptr) {
        Run(trace, settings, frames);
    }
    return trace;
}

sTrace TraceField(const std::string& name, FsFieldSettings* settings, unsigned frames)
{
    sTrace trace;
    trace.name = name;
    trace.has_field = true;
    // The result still says that it has a field, but its placements are defaults and it holds no
    // samples.
    if (settings == nullptr) {
        return trace;
    }
    FsEmitterSettings* probe = nullptr;
    // The first flag that is set decides the probe; settings with none of the three flags get the
    // last case.
    if (settings->type_containment) {
        trace.emitter = Place({}, {0.0f, 0.0f, 0.0f}, true);
        trace.field = Place({}, {6.0f, 6.0f, 6.0f}, true);
        probe = Probe(360.0f, 3.0f);
    } else if (settings->type_exclusion) {
        // The box reaches from -2 to 2, so a jet starting at x = -6 with speed 4 has 4 units to
        // cover, about one second if nothing slows it.
        trace.emitter = Place({-6.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false);
        trace.field = Place({}, {4.0f, 4.0f, 4.0f}, true);
        probe = Probe(20.0f, 4.0f);
    } else if (settings->type_vortex) {
        // Scaling is zero along the firing axis only, which makes the source a flat horizontal
        // sheet of 6 by 6.
        trace.emitter = Place({}, {6.0f, 6.0f, 0.0f}, true);
        trace.field = Place({0.0f, 4.0f, 0.0f}, {12.0f, 12.0f, 12.0f}, true);
        probe = Probe(0.0f, 1.0f);
    } else {
        trace.emitter = Place({}, {0.0f, 0.0f, 0.0f}, true);
        // Centred at height 5 with sides of 20, the box spans y from -5 to 15 and so contains the
        // emitter at the origin.
        trace.field = Place({0.0f, 5.0f, 0.0f}, {20.0f, 20.0f, 20.0f}, true);
        probe = Probe(20.0f, 5.0f);
    }
    FcParticleField* field = new (std::nothrow) FcParticleField();
    // Either allocation may have failed, so whichever object exists is released along with the
    // caller's settings.
    if (probe == nullptr || field == nullptr) {
        if (probe != nullptr) {
            probe->Destroy();
        }
        delete field;
        settings->Destroy();
        return trace;
    }
    field->Register(kGroup, trace.field, "");
    // The field already has settings of its own at this point; they are destroyed before the
    // pointer is replaced, or they would leak.
    field->settings->Destroy();
    field->settings = settings;
    Run(trace, probe, frames);
    // The field leaves its group before its memory is freed, and after Run has destroyed the
    // emitter that used the group.
    field->Unregister();
    delete field;
    return trace;
}

bool WriteTraceCsv(const sTrace& trace, const std::string& path, std::string& error)
{
    platform::ReplacingFile file;
    if (!file.Open(path)) {
        error = "cannot be created";
        return false;
    }
    file.Print("frame,time,slot,age,x,y,z,vx,vy,vz\n");
    for (const sTraceSample& s : trace.samples) {
        // The order of the values has to match the header line above.
        file.Print("%u,%.4f,%u,%.4f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f\n", s.frame, s.time, s.slot, s.age,
                   s.position.x, s.position.y, s.position.z, s.velocity.x, s.velocity.y, s.velocity.z);
    }
    // The single prints are not checked; the outcome of the commit decides whether the file counts
    // as written.
    if (!file.Commit()) {
        error = "cannot be written";
        return false;
    }
    return true;
}
