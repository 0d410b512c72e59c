/*
 * Writes three kinds of AI data: a track's catch-up tuning, the personalities, and a steering
 * table measured with a simulated blade. The first two serialise default objects, the catch-up
 * after an optional change by the caller. The steering table reads back a finished track file,
 * lets a blade settle on its first grid place and evaluates the steering from that pose, so the
 * track has to be written before WriteSteeringTable runs. Failures are reported on standard error
 * or passed up as false.
 */
#include "tools/mkcontent/tracks/AIFiles.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "platform/files/HostFile.h"
#include "server/ai/qcAIPersonalityData.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIRuntimeTuning.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/BladePlacement.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "tools/mkcontent/blades/BladeTemplates.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/tracks/TrackBuilder.h"

#include <cstdio>
#include <vector>

bool WriteCatchupFile(const std::string& dir, const char* track, void (*tune)(qcAICatchup&))
{
    qcAICatchup* catchup = qcAICatchup::Create();
    if (catchup == nullptr) {
        std::fprintf(stderr, "mkcontent: the catch-up of %s: out of memory\n", track);
        return false;
    }
    // The default packs are set before tune runs, so tune can change single values and leave the
    // others at their defaults.
    catchup->ResetPacks();
    if (tune != nullptr) {
        tune(*catchup);
    }
    const bool written = WriteTextObjectFile(dir, std::string("ai/") + track + "_catchup.pai", catchup);
    catchup->Destroy();
    return written;
}

bool WritePersonalityFile(const std::string& dir)
{
    qcAIPersonalityData data;
    data.SetDefaults();
    // Serialising into memory first means a failure here leaves the file on disk untouched.
    FcMemoryOutputFile bytes;
    if (!data.WriteFile(&bytes)) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", qcAIPersonalityData::kFileName);
        return false;
    }
    return WriteContentFile(dir, qcAIPersonalityData::kFileName, bytes);
}

namespace {

bool ReadHostBytes(const std::string& path, std::vector<u8>& bytes)
{
    platform::HostFile file;
    if (!file.Open(path, platform::HostFile::Mode::Read)) {
        return false;
    }
    bytes.resize(static_cast<size_t>(file.Size()));
    // An empty file counts as read; the read is skipped because there is no buffer to fill.
    return bytes.empty() || file.Read(bytes.data(), bytes.size());
}

// Steps the blade without controls, its pads probing the floor each step,
// until it rests on its hover springs; it keeps its pose and no motion.
void SettleOnTheFloor(qcBladeSim& blade)
{
    // 180 steps of 1/60 second are three simulated seconds. The loop has no early exit, so the
    // result does not hang on a threshold for being at rest.
    constexpr u32 kSettleSteps = 180;
    const qsSimFrame step = qsSimFrame::FromSeconds(1.0f / 60.0f);
    qcYoke none;
    none.Reset();
    for (u32 i = 0; i < kSettleSteps; ++i) {
        blade.ResolveGroundContact(blade.segment, blade.position, blade.orientation, blade.cursor, nullptr, 0);
        qsSimState now;
        blade.GetState(now);
        qsSimState next = now;
        blade.Integrate(&none, now, next, step, true);
        // Only up and down: the pose's heading and place on the floor stay.
        const FcVector up = blade.up_direction;
        // Keeps only the part of the move along up: with up (0, 1, 0), a move of (0.2, -0.1, 0)
        // becomes (0, -0.1, 0). This relies on up having unit length.
        next.position = now.position + up * (next.position - now.position).Dot(up);
        next.orientation = now.orientation;
        next.linear_momentum = up * next.linear_momentum.Dot(up);
        next.angular_momentum = {};
        blade.SetState(next);
    }
    qsSimState rest;
    blade.GetState(rest);
    rest.linear_momentum = {};
    blade.SetState(rest);
    // Probes once more, since the last step moved the blade after its pads were read.
    blade.ResolveGroundContact(blade.segment, blade.position, blade.orientation, blade.cursor, nullptr, 0);
}

bool BuildSteeringTable(qcServerTrack& server, qcAIRuntimeTuning& tuning, FcString& error)
{
    if (server.grid_places.count == 0) {
        error = "the track has no grid place";
        return false;
    }
    qcBladeSim* blade = MakeBladeTemplate(0);
    if (blade == nullptr) {
        error = "out of memory";
        return false;
    }
    blade->PostLoad();
    const qcServerTrack::sGridPlace& place = server.grid_places[0];
    blade->position = place.position;
    blade->orientation = place.orientation;
    // On the track, so that the pads find its floor; the track destroys it.
    server.AddSim(blade);
    // A blade the track did not take is still owned here and must be destroyed here; after a
    // successful AddSim that would destroy it twice.
    if (blade->track != &server) {
        blade->Destroy();
        error = "out of memory";
        return false;
    }
    // Hovering over the grid place's floor as a racing blade does: put at
    // its ride height, then settled where its pads carry its weight (at the
    // ride height itself they push nothing, and a prediction from there
    // falls the whole time instead of gripping the floor).
    FcVector up;
    FcQuaternion::RotateVector(up, {0.0f, 1.0f, 0.0f}, place.orientation);
    qsSimState state;
    blade->GetState(state);
    // The grid place lies at ride height, so going down by kGridRideHeight along up gives the
    // floor point this call expects.
    PlaceBladeAboveFloor(*blade, state, place.position - up * kGridRideHeight, up, blade->segment);
    SettleOnTheFloor(*blade);
    tuning.EvaluateSteering(*blade);
    tuning.NormaliseSteeringFunction();
    return true;
}

} // namespace

bool WriteSteeringTable(const std::string& dir, const char* track)
{
    const std::string trackFile = std::string("tracks/") + track + "/" + track + ".fab";
    std::vector<u8> bytes;
    if (!ReadHostBytes(dir + "/" + trackFile, bytes)) {
        std::fprintf(stderr, "mkcontent: %s/%s: cannot read the track for the steering table\n", dir.c_str(),
                     trackFile.c_str());
        return false;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    sTrackParts parts;
    FcString error;
    if (!ReadTrack(&file, track, qcServerTrack::GetStaticClass(), nullptr, parts, error)) {
        std::fprintf(stderr, "mkcontent: %s\n", error.GetChars());
        return false;
    }
    qcAIRuntimeTuning* tuning = qcAIRuntimeTuning::Create();
    // The checks run left to right, so neither pointer is dereferenced when null.
    bool ok = tuning != nullptr && parts.server_track != nullptr &&
              BuildSteeringTable(*parts.server_track, *tuning, error);
    FcMemoryOutputFile table;
    if (ok && !tuning->WriteSteeringFunction(&table)) {
        error = "out of memory";
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "mkcontent: %s: %s\n", qcAIRuntimeTuning::kSteeringFunctionFile,
                     error.IsEmpty() ? "out of memory" : error.GetChars());
    }
    if (tuning != nullptr) {
        tuning->Destroy();
    }
    // The server track owns the blade added to it, so the blade goes with it. The table's bytes
    // are already in memory by now.
    for (FiObject* part : {static_cast<FiObject*>(parts.server_track), parts.client_track}) {
        if (part != nullptr) {
            part->Destroy();
        }
    }
    ReleaseCommonTrack();
    // After a failure nothing is written, and a table from an earlier run stays as it was.
    return ok && WriteContentFile(dir, qcAIRuntimeTuning::kSteeringFunctionFile, table);
}
