#pragma once

#include "core/string/FcString.h"

class FiClass;
class FiInputFile;
class FiObject;

class qcServerTrack;

// What a track loader takes from a track file besides the common track: the
// race server's part or the client's (the caller owns what it gets).
struct sTrackParts {
    qcServerTrack* server_track = nullptr;
    FiObject* client_track = nullptr;
};

// A check of the client's part that a loader of that part supplies, run
// before the load is accepted (so that a refusal leaves nothing behind):
// made is the number of objects the load made. False with reason to refuse.
using tClientPartCheck = bool (*)(const FiObject* client, u32 made, FcString& reason);

// Loads "tracks/<name>/<name>.fab" the way both track loaders do. The file's
// common track is read only when none is current (otherwise the current one
// is shared); the class `wanted` is read and the class `skipped` passed over
// (either may be null). A common track read from the file is validated
// before anything uses it, then gets its segments' collision grids; a bad
// file is refused and everything the load made is destroyed again. On success the common track is current, its
// reference count one higher and its strip flag set from the name. On
// failure error says what went wrong, naming the file.
bool LoadTrack(const FcString& trackName, FiClass* wanted, FiClass* skipped, sTrackParts& parts, FcString& error,
               tClientPartCheck checkClient = nullptr);

// The same from a stream that holds the track file.
bool ReadTrack(FiInputFile* file, const FcString& trackName, FiClass* wanted, FiClass* skipped, sTrackParts& parts,
               FcString& error, tClientPartCheck checkClient = nullptr);

// Whether the object is one of the track's own (container, common track,
// segment, AI section), which the common track owns.
bool IsTrackObject(const FiObject* object);

// A loader is done with the current common track: the last one destroys it.
void ReleaseCommonTrack();
