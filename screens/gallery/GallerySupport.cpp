/*
 * Supplies helpers for text, music and widgets that several screens call, and keeps no state of
 * its own. The text helpers build on each other: Localised fetches a key's text, Wide and Narrow
 * convert between the two string types, and TextNaming puts a value into a fetched text. The
 * replay helpers turn a save's information into the text and film name that AddReplayEntry takes.
 */
#include "screens/gallery/GallerySupport.h"

#include "core/time/FcFrameClock.h"
#include "gui/qcGUIStorage.h"
#include "gui/qiScreen.h"
#include "screens/base/qcScreenBase.h"
#include "screens/gallery/qsReplayInfo.h"
#include <string>
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FcMusicPlayer.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

namespace GallerySupport {

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

FcUnicodeString Wide(const char* text)
{
    return FcUnicodeString::FromString(FcString(text));
}

FcUnicodeString Wide(const FcString& text)
{
    return FcUnicodeString::FromString(text);
}

// Characters above 0xFF change: 0x0141 keeps its low byte 0x41 and comes out as "A". The length is
// cut to the limit first, so the loop never reads past the text.
FcString Narrow(const FcUnicodeString& text, u32 limit)
{
    const u32 length = text.GetLength() < limit ? text.GetLength() : limit;
    std::string out(length, ' ');
    for (u32 i = 0; i < length; ++i) {
        out[i] = static_cast<char>(text.GetChars()[i] & 0xFF);
    }
    return FcString(out.c_str());
}

void RestoreGuiMusic()
{
    FcMusicPlayer::Get().Play(0, FcString("gui_music"), FcString("audio/gui"));
}

void AddTitleAndTape(qiScreen& screen, const char* titleKey, qcTitleWidget*& title, qcTapeMenuWidget*& tape)
{
    title = qcTitleWidget::Create();
    if (title != nullptr) {
        // The title receives the key itself, not the text Localised would fetch for it.
        title->text = Wide(titleKey);
        // A widget the screen refuses still belongs to this function, so it is destroyed and the
        // caller's pointer set to null. The tape below follows the same rule, and is tried even if
        // the title failed.
        if (!screen.AddWidget(title)) {
            title->Destroy();
            title = nullptr;
        }
    }
    tape = qcTapeMenuWidget::Create();
    if (tape != nullptr) {
        tape->hint_accept = FcString("gui_select");
        tape->hint_back = FcString("gui_back");
        tape->hint_extra = FcString();
        tape->panel_colour = FcColour{1.0f, 1.0f, 1.0f};
        if (!screen.AddWidget(tape)) {
            tape->Destroy();
            tape = nullptr;
        }
    }
}

u32 SelectedIndex(const qcTapeMenuWidget& tape)
{
    // selected runs from the opposite end: of five entries, selected 0 gives 4 and selected 4
    // gives 0. The test for an empty tape keeps the unsigned count - 1 from wrapping.
    return tape.entries.count == 0 ? 0 : tape.entries.count - 1 - tape.selected;
}

FcString ReplayEntryText(const qsReplayInfo& info, u32 region)
{
    // The key is built in lower case, so a track stored as "Harbour" is looked up as
    // "track_harbour".
    FcString track = info.track;
    track.ToLower();
    char duration[16];
    FormatMinutesSeconds(info.duration, duration, sizeof(duration));
    return Localised((FcString("track_") + track).GetChars()) + "    " +
           qcScreenBase::FormatSaveDate(info.time, false, region) + "    " + Localised("gui_replay_duration") +
           " " + duration;
}

FcString ReplayFilm(const qsReplayInfo& info)
{
    FcString track = info.track;
    track.ToLower();
    return FcString("videos/") + track;
}

void AddReplayEntry(qcTapeMenuWidget& tape, const FcString& name, const FcString& text, const FcString& film,
                    u32 state)
{
    tape.AddPictureEntry(FcString("gallery/thumbnails/Gal_replays.fab"), nullptr, Wide(name), Wide(text), Wide(name),
                         film, state);
}

FcString TextNaming(const char* key, char open, char close, const FcString& value)
{
    return qcGUIStorage::SpliceMarkers(Localised(key), open, close, value);
}

} // namespace GallerySupport
