#pragma once

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

class qcTapeMenuWidget;
class qcTitleWidget;
class qiScreen;
struct qsReplayInfo;

// What the gallery's screens share: the localised texts, the menu music
// coming back, the title and tape they are built from, and the replay
// saves' entries of the replay and overwrite screens.
namespace GallerySupport {

// The stored text of the key, or the key itself.
FcString Localised(const char* key);
FcUnicodeString Wide(const char* text);
FcUnicodeString Wide(const FcString& text);
// At most limit characters, each 16-bit character cut to its low byte.
FcString Narrow(const FcUnicodeString& text, u32 limit);

// Channel 0 of the music player plays the menus' music again (nothing
// when it already does).
void RestoreGuiMusic();

// The screen's title (key) and tape (accept and back hints, no extra, the
// second colour white), added to its widgets in that order; either may be
// null when it could not be made.
void AddTitleAndTape(qiScreen& screen, const char* titleKey, qcTitleWidget*& title, qcTapeMenuWidget*& tape);

// The selected entry's index counted from the left; 0 for an empty tape.
u32 SelectedIndex(const qcTapeMenuWidget& tape);

// The sub-title of a readable replay save: the track's name, the save's
// date and the recording's length.
FcString ReplayEntryText(const qsReplayInfo& info, u32 region);
// The preview film of a replay's track.
FcString ReplayFilm(const qsReplayInfo& info);
// A replay save's entry: its picture, no action, the name as title and
// third text, the text, a preview film of the track when track is given.
void AddReplayEntry(qcTapeMenuWidget& tape, const FcString& name, const FcString& text, const FcString& film,
                    u32 state);
// The localised text of key with the part from its first open marker to its
// last close marker replaced by value.
FcString TextNaming(const char* key, char open, char close, const FcString& value);

} // namespace GallerySupport
