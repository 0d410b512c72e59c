/*
 * Turns a track name into the path of its file, or refuses it with a reason. MakeTrackFileName
 * passes the name through NormaliseTrackName first, so the path is built from the checked,
 * lower-cased form.
 */
#include "sim/track/TrackFiles.h"

namespace {

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

bool NormaliseTrackName(const FcString& name, FcString& normalised, FcString& error)
{
    if (name.IsEmpty()) {
        error = "the track name is empty";
        return false;
    }
    if (name.GetLength() > kMaxTrackNameLength) {
        error = "the track name is longer than 63 characters";
        return false;
    }
    FcString lower = name;
    // Lower-casing has to come before the check, which accepts no capitals: "Oval-1" passes as
    // "oval-1".
    lower.ToLower();
    const char* characters = lower.GetChars();
    for (u32 i = 0; i < lower.GetLength(); ++i) {
        if (!IsNameCharacter(characters[i])) {
            error = FcString("the track name \"") + lower +
                    "\" holds a character other than a letter, a digit, '_' or '-'";
            return false;
        }
    }
    // Written on success alone; a refusal leaves the caller's string as it was.
    normalised = lower;
    return true;
}

bool MakeTrackFileName(const FcString& name, FcString& fileName, FcString& error)
{
    FcString normalised;
    if (!NormaliseTrackName(name, normalised, error)) {
        return false;
    }
    fileName = FcString("tracks/") + normalised + "/" + normalised + ".fab";
    return true;
}
