#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class FiInputFile;
class FiObject;
class FiSceneNode;
class qcClientTrack;

// Reading the client's part of a track file. The file's references are
// plain object references, so the scene, skies and crowd markers are
// checked before anything uses them: a refused file names the file and the
// field, and leaves nothing behind.

// The objects of the tree below root (nodes and items), each once: false
// with reason when a link does not match, an object is linked twice or the
// walk meets more than limit objects (a cycle).
bool CollectSceneTree(const FiSceneNode* root, u32 limit, FcArray<const FiObject*>& seen, FcString& reason);

// What a client track read from a file must hold: a sound scene tree;
// skies that are trees of their own, outside the scene, listed once, the
// sky in use one of them; crowd markers on the scene's nodes, each listed
// once; no proxies.
bool ValidateClientTrack(const qcClientTrack& track, u32 limit, FcString& reason);

// Reads a track file from a stream as LoadTrack does, taking the client's
// part (the server's is passed over) and checking it. On success the
// common track is current as LoadTrack leaves it and the client track is
// the caller's; null with error naming the file and field otherwise.
qcClientTrack* ReadClientTrack(FiInputFile* file, const FcString& trackName, FcString& error);
// The same from "tracks/<name>/<name>.fab" through the file volumes.
qcClientTrack* LoadClientTrack(const FcString& trackName, FcString& error);
