#pragma once

#include "core/maths/FcTransform.h"

#include <string>
#include <vector>

class FsEmitterSettings;
class FsFieldSettings;

// One live particle at the end of one frame of a trace.
struct sTraceSample {
    unsigned frame = 0;
    float time = 0.0f;
    unsigned slot = 0; // the particle's slot in its emitter's ring
    float age = 0.0f;
    float age_limit = 0.0f;
    FcVector position;
    FcVector velocity;
};

// What a trace ran: the emitter's placement and, when a field took part, its
// box.
struct sTrace {
    std::string name;
    FcTransform emitter;
    bool has_field = false;
    FcTransform field;
    std::vector<sTraceSample> samples;
};

// An emitter of the settings at the origin firing upwards (+y), stepped for
// frames frames of 1/30 s; the settings are the trace's own (destroyed).
sTrace TraceEmitter(const std::string& name, FsEmitterSettings* settings, unsigned frames);

// A probe emitter made for the kind of field (containment: a fountain inside
// a small box; exclusion: a jet at a box; a vortex: a sheet rising through
// a large box turning about the vertical; a force: a fountain in a large
// box), traced through a field of the settings (destroyed).
sTrace TraceField(const std::string& name, FsFieldSettings* settings, unsigned frames);

// The samples as CSV, one line per particle and frame, under a header line:
// frame,time,slot,age,x,y,z,vx,vy,vz. False with the reason when the file
// cannot be written.
bool WriteTraceCsv(const sTrace& trace, const std::string& path, std::string& error);
