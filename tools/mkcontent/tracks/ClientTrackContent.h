#pragma once

#include "core/string/FcString.h"

#include <string>

class qcTrackContainer;

// The client's part of a generated track: a client track in the container
// ("p_client_track") whose scene holds the track's models, with two skies,
// two looping positioned sounds, two ambient regions and one visibility word
// per segment; and the track's look settings "tracks/<name>/tweaks.xml".
// False with error when memory runs out or the tweaks cannot be written.
bool AddClientTrack(const std::string& dir, const char* trackName, qcTrackContainer& container, FcString& error);
