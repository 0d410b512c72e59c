/*
 * Holds the wording of the online records views in five languages as a constant table and passes
 * it to AppendTextLines for the language asked for.
 */
#include "tools/mkcontent/text/OnlineRecordsText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// Columns run key, English, French, German, Spanish, Italian. The three switch hints stand one
// step on from the three titles: the titles go player, top, friends and the hints top, friends,
// player. "R\xE9" "cords" is split because c is a hex digit and would otherwise be read into the
// escape as \xE9c.
const sTextLine kText[] = {
    // The views' titles.
    {"gui_gallery_online_records_player", "Online records: around you", "Records en ligne : autour de vous",
     "Online-Rekorde: um dich herum", "R\xE9" "cords en l\xED" "nea: a tu alrededor", "Record online: intorno a te"},
    {"gui_gallery_online_records_top", "Online records: top scores", "Records en ligne : meilleurs scores",
     "Online-Rekorde: Bestenliste", "R\xE9" "cords en l\xED" "nea: mejores puntuaciones",
     "Record online: punteggi migliori"},
    {"gui_gallery_online_records_friends", "Online records: your friends", "Records en ligne : vos amis",
     "Online-Rekorde: deine Freunde", "R\xE9" "cords en l\xED" "nea: tus amigos", "Record online: i tuoi amici"},
    // The switch to the next view.
    {"gui_show_records_by_top_score", "Top scores", "Meilleurs scores", "Bestenliste", "Mejores puntuaciones",
     "Punteggi migliori"},
    {"gui_show_records_by_friends", "Friends", "Amis", "Freunde", "Amigos", "Amici"},
    {"gui_show_records_by_player", "Around you", "Autour de vous", "Um dich herum", "A tu alrededor",
     "Intorno a te"},
    // The table's headings beside the lap times and top speeds.
    {"online_gamertag", "Player", "Joueur", "Spieler", "Jugador", "Giocatore"},
    {"stat_rank", "Rank", "Rang", "Rang", "Puesto", "Posizione"},
    {"stat_rating", "Rating", "Cote", "Wertung", "Puntuaci\xF3n", "Punteggio"},
};

}  // namespace

bool AppendOnlineRecordsText(std::string& out, const std::string& language)
{
    return AppendTextLines(out, language, kText);
}
