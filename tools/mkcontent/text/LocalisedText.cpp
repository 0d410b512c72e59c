/*
 * Builds each of the five language files as one string in memory and writes it out only when
 * complete. WriteLocalisedText walks kLanguages and WriteLanguage fills the buffer: first the
 * texts kept in this file, then those of the other text and screen sources, which get the same
 * buffer and the bare language name. TextInLanguage and AppendTextLines are the shared helpers
 * that turn tables of sTextLine into lines. Failures are gathered instead of ending the work at
 * once, so one run reports as many bad lines as it can; a language with a bad line gets no file.
 */
#include "tools/mkcontent/text/LocalisedText.h"

#include "platform/files/HostFile.h"
#include "platform/files/ReplacingFile.h"
#include "services/locale/FcLocalisedTextParser.h"
#include "tools/mkcontent/gui/HudContent.h"
#include "tools/mkcontent/gui/ReplayOverlayContent.h"
#include "tools/mkcontent/gui/StartupContent.h"
#include "tools/mkcontent/text/FrontEndText.h"
#include "tools/mkcontent/text/GalleryText.h"
#include "tools/mkcontent/text/InRaceMenuText.h"
#include "tools/mkcontent/text/InRaceText.h"
#include "tools/mkcontent/text/MultiplayerText.h"
#include "tools/mkcontent/text/NamesText.h"
#include "tools/mkcontent/text/OnlineLogonText.h"
#include "tools/mkcontent/text/OnlineRecordsText.h"
#include "tools/mkcontent/text/OnlineScreensText.h"
#include "tools/mkcontent/text/OnlineText.h"
#include "tools/mkcontent/text/OverlayMenuText.h"
#include "tools/mkcontent/text/RaceSetupText.h"
#include "tools/mkcontent/text/ReplaySaveText.h"

#include <cctype>
#include <cstdio>

namespace {

// The pilots by character index.
constexpr const char* kPilots[] = {
    "zizor", "sun", "dodov", "vidod", "zoz", "deror", "ravovir", "dorova", "verire", "vuvuzev", "rivu", "vavezo",
};

// The texts WriteLanguage adds by hand, one record per language. Unlike sTextLine there is no
// fallback to English: every field must be set, because the pointers are turned into std::string,
// which may not be built from null.
struct sLanguageText {
    // Serves as the path below the output directory and as the source of the language name, so it
    // must keep the form "text/" + name + ".csv". WriteLanguage drops the 5 characters in front
    // and the 4 at the end: "text/german.csv" has 15 characters, and 15 - 9 = 6 are kept,
    // "german".
    const char* file;
    const char* player;     // a human player without a name: this, a blank and the place
    // Joined to the name with one blank: "Pilote" and "zizor" give "Pilote Zizor" in the French
    // file.
    const char* pilotTitle; // before a pilot's name in the full form
    const char* connecting;
    const char* disconnected;
    const char* invalidSession;
    const char* disconnectedSub;
};

// One entry per file written. A further language also needs a field in sTextLine and a branch in
// TextInLanguage; without them its file would take the English wording for the rows of the tables.
constexpr sLanguageText kLanguages[] = {
    {"text/english.csv", "Player", "Pilot", "Connecting to the session...", "The connection to the host was lost",
     "That session is no longer available", "Press \"A\" to continue, or \"B\" to go back"},
    {"text/french.csv", "Joueur", "Pilote", "Connexion \xE0 la session...", "La connexion avec l'h\xF4te est perdue",
     "Cette session n'est plus disponible", "Appuyez sur \"A\" pour continuer, ou sur \"B\" pour revenir"},
    {"text/german.csv", "Spieler", "Pilot", "Verbindung zur Sitzung...", "Die Verbindung zum Host wurde getrennt",
     "Diese Sitzung ist nicht mehr verf\xFC" "gbar", "Dr\xFC" "cke \"A\" zum Fortfahren oder \"B\" zum Zur\xFC" "ckgehen"},
    {"text/spanish.csv", "Jugador", "Piloto", "Conectando con la sesi\xF3n...", "Se ha perdido la conexi\xF3n con el anfitri\xF3n",
     "Esa sesi\xF3n ya no est\xE1 disponible", "Pulsa \"A\" para continuar o \"B\" para volver"},
    {"text/italian.csv", "Giocatore", "Pilota", "Connessione alla sessione...", "La connessione con l'host \xE8 stata persa",
     "Quella sessione non \xE8 pi\xF9 disponibile", "Premi \"A\" per continuare o \"B\" per tornare indietro"},
};

// Turns a pilot's key into the name shown, "zizor" into "Zizor"; only the first byte changes. An
// empty name comes back empty.
std::string Capitalised(const char* name)
{
    std::string text = name;
    if (!text.empty()) {
        // The cast to unsigned char is required: toupper is undefined for negative values other
        // than EOF, which a plain char can hold for bytes above 0x7F.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// Adds one text and names the key on standard error when it is refused, so that the bad entry can
// be found. The language is not part of the message.
bool AddLine(std::string& out, const std::string& key, const std::string& text)
{
    if (!AppendLocalisedTextLine(out, key, text)) {
        std::fprintf(stderr, "mkcontent: text \"%s\" cannot be written as a line\n", key.c_str());
        return false;
    }
    return true;
}

// Gives false without touching the file if any text was refused, so a file already there is not
// replaced by one that lacks lines.
bool WriteLanguage(const std::string& dir, const sLanguageText& language)
{
    std::string out;
    // Starts the running result; the calls below each stand in front of "&& ok", so they run even
    // after a failure. Written as "ok && call" they would be skipped and their bad lines would go
    // unreported.
    bool ok = AddLine(out, "gui_player", language.player);
    for (const char* pilot : kPilots) {
        // Two keys per pilot: "sun" gives "player_short_sun" with "Sun" and, in the English file,
        // "player_sun" with "Pilot Sun". The twelve pilots make 24 lines.
        ok = AddLine(out, std::string("player_short_") + pilot, Capitalised(pilot)) && ok;
        ok = AddLine(out, std::string("player_") + pilot, std::string(language.pilotTitle) + " " + Capitalised(pilot)) &&
             ok;
    }
    ok = AddLine(out, "online_session_connect", language.connecting) && ok;
    // The title that goes with this text and "multi_disconnected_sub" has the key
    // "multi_disconnected_title" and comes from InRaceMenuText.cpp.
    ok = AddLine(out, "multi_disconnected", language.disconnected) && ok;
    ok = AddLine(out, "multi_invalid_session_id", language.invalidSession) && ok;
    ok = AddLine(out, "multi_disconnected_sub", language.disconnectedSub) && ok;
    // "text/NAME.csv" -> NAME
    const std::string name = std::string(language.file).substr(5, std::string(language.file).size() - 9);
    ok = AppendStartupText(out, name) && ok;
    ok = AppendHudText(out, name) && ok;
    ok = AppendReplayOverlayText(out, name) && ok;
    ok = AppendInRaceText(out, name) && ok;
    ok = AppendOnlineText(out, name) && ok;
    ok = AppendInRaceMenuText(out, name) && ok;
    ok = AppendMultiplayerText(out, name) && ok;
    ok = AppendRaceSetupText(out, name) && ok;
    ok = AppendNamesText(out, name) && ok;
    ok = AppendFrontEndText(out, name) && ok;
    ok = AppendGalleryText(out, name) && ok;
    ok = AppendReplaySaveText(out, name) && ok;
    ok = AppendOnlineScreensText(out, name) && ok;
    ok = AppendOnlineLogonText(out, name) && ok;
    ok = AppendOverlayMenuText(out, name) && ok;
    ok = AppendOnlineRecordsText(out, name) && ok;
    if (!ok) {
        return false;
    }
    const std::string path = dir + "/" + language.file;
    // The directory has to exist before the file can be put in it, and "||" skips the write when
    // it could not be made. Both failures give the same message. The "/text" here must agree with
    // the start of each language's file field.
    if (!platform::HostFile::MakeDirectories(dir + "/text") ||
        !platform::ReplaceFileContents(path, out.data(), out.size())) {
        std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool WriteLocalisedText(const std::string& dir)
{
    bool ok = true;
    for (const sLanguageText& language : kLanguages) {
        // The call comes first so that one language's failure does not keep the remaining ones
        // from being written.
        ok = WriteLanguage(dir, language) && ok;
    }
    return ok;
}

// Compares the name exactly, so "German" with a capital would give English. The returned pointer
// is the row's own; nothing is copied.
const char* TextInLanguage(const sTextLine& line, const std::string& language)
{
    const char* text = nullptr;
    if (language == "french") {
        text = line.french;
    } else if (language == "german") {
        text = line.german;
    } else if (language == "spanish") {
        text = line.spanish;
    } else if (language == "italian") {
        text = line.italian;
    }
    return text != nullptr ? text : line.english;
}

// Goes through all count rows even after a failure, so each bad key is reported. Rows that
// succeeded stay in out, which is why a false result means the buffer should not be used as a
// finished text.
bool AppendTextLines(std::string& out, const std::string& language, const sTextLine* lines, std::size_t count)
{
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i) {
        const sTextLine& line = lines[i];
        if (!AppendLocalisedTextLine(out, line.key, TextInLanguage(line, language))) {
            std::fprintf(stderr, "mkcontent: text \"%s\" cannot be written as a line\n", line.key);
            ok = false;
        }
    }
    return ok;
}
