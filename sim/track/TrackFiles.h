#pragma once

#include "core/string/FcString.h"

// A track's name becomes part of file paths, and a joining console hands the
// race server names from a remote host. Names are lower-cased, then only
// letters, digits, '_' and '-' are accepted (at most kMaxTrackNameLength), so no
// name can reach outside "tracks/<name>/".
constexpr u32 kMaxTrackNameLength = 63;

// The lower-cased name when it is acceptable; otherwise false with error
// saying why.
bool NormaliseTrackName(const FcString& name, FcString& normalised, FcString& error);

// "tracks/" + name + "/" + name + ".fab" for an acceptable name; false (with
// error) before any path is formed otherwise.
bool MakeTrackFileName(const FcString& name, FcString& fileName, FcString& error);
