/*
 * Supplies the wording of the menus and lists for hosting, finding and joining network games, in
 * five languages. The texts are rows of one constant table, grouped by screen, and the public
 * function passes that table to AppendTextLines together with the caller's string and language
 * name. The result of that call goes back unchanged, so success or failure is decided there. The
 * table is constant and no other state exists, which makes the order of calls for different
 * languages matter only for the order of the text in the output.
 */
#include "tools/mkcontent/text/OnlineScreensText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// Columns run key, English, French, German, Spanish, Italian; a string left out shifts the later
// languages into the wrong place. A key ending in _sub holds the longer explanation of the key
// just above it, as multi_friends_sub does for multi_friends, so the two are best changed
// together. Some texts repeat under different keys, for instance multi_host_sys_link_game and
// multi_create_game, or online_match_skill and online_optimatch_skill. Each key has its own row,
// so rewording one leaves its twin as it was.
const sTextLine kText[] = {
    // The system link and online menus.
    {"multi_join_game", "Join a game", "Rejoindre une partie", "Spiel beitreten", "Unirse a una partida",
     "Partecipa a una partita"},
    {"multi_join_game_sub", "Race in a game another player hosts", "Courez dans la partie d'un autre joueur",
     "Fahre im Spiel eines anderen Spielers", "Corre en la partida de otro jugador",
     "Gareggia nella partita di un altro giocatore"},
    {"multi_host_sys_link_game", "Host a game", "Cr\xE9" "er une partie", "Spiel erstellen", "Crear una partida",
     "Crea una partita"},
    {"multi_host_game", "Host a public game", "Cr\xE9" "er une partie publique", "\xD6" "ffentliches Spiel erstellen",
     "Crear una partida p\xFA" "blica", "Crea una partita pubblica"},
    {"multi_host_game_sub", "Let other players join your race", "Laissez d'autres joueurs rejoindre votre course",
     "Lass andere Spieler deinem Rennen beitreten", "Deja que otros jugadores se unan a tu carrera",
     "Lascia che altri giocatori partecipino alla tua gara"},
    {"multi_host_private_game", "Host a private game", "Cr\xE9" "er une partie priv\xE9" "e",
     "Privates Spiel erstellen", "Crear una partida privada", "Crea una partita privata"},
    {"multi_host_private_game_sub", "Only invited friends may join", "Seuls les amis invit\xE9" "s peuvent venir",
     "Nur eingeladene Freunde k\xF6" "nnen beitreten", "Solo pueden unirse los amigos invitados",
     "Possono partecipare solo gli amici invitati"},
    {"multi_create_game", "Host a game", "Cr\xE9" "er une partie", "Spiel erstellen", "Crear una partida",
     "Crea una partita"},
    {"multi_friends", "Friends", "Amis", "Freunde", "Amigos", "Amici"},
    {"multi_friends_sub", "Your friends and their invitations", "Vos amis et leurs invitations",
     "Deine Freunde und ihre Einladungen", "Tus amigos y sus invitaciones", "I tuoi amici e i loro inviti"},
    {"multi_registering_session", "Creating the game...", "Cr\xE9" "ation de la partie...",
     "Spiel wird erstellt...", "Creando la partida...", "Creazione della partita..."},
    // The session browser.
    {"multi_join_session", "Join", "Rejoindre", "Beitreten", "Unirse", "Partecipa"},
    {"multi_join_session_sub", "Join the chosen game", "Rejoindre la partie choisie", "Dem gew\xE4" "hlten Spiel beitreten",
     "Unirse a la partida elegida", "Partecipa alla partita scelta"},
    {"multi_refresh_session_list", "Search again", "Chercher \xE0 nouveau", "Erneut suchen", "Buscar de nuevo",
     "Cerca di nuovo"},
    {"multi_refresh_session_list_sub", "Look for games once more", "Rechercher de nouveau des parties",
     "Noch einmal nach Spielen suchen", "Buscar partidas otra vez", "Cerca di nuovo le partite"},
    {"online_match_session_search", "Searching for games...", "Recherche de parties...", "Suche nach Spielen...",
     "Buscando partidas...", "Ricerca delle partite..."},
    {"online_match_no_sessions", "No game found", "Aucune partie trouv\xE9" "e", "Kein Spiel gefunden",
     "No se ha encontrado ninguna partida", "Nessuna partita trovata"},
    {"online_session_connect_failed", "The game could not be joined", "Impossible de rejoindre la partie",
     "Dem Spiel konnte nicht beigetreten werden", "No se ha podido unir a la partida",
     "Impossibile partecipare alla partita"},
    {"online_match_host_name", "Host", "H\xF4te", "Gastgeber", "Anfitri\xF3n", "Host"},
    {"online_match_players", "Players", "Joueurs", "Spieler", "Jugadores", "Giocatori"},
    {"online_match_skill", "League", "Ligue", "Liga", "Liga", "Lega"},
    // The match search.
    {"online_quickmatch", "Quick match", "Partie rapide", "Schnelles Spiel", "Partida r\xE1pida", "Partita veloce"},
    {"online_quickmatch_sub", "Join the first game found", "Rejoindre la premi\xE8re partie trouv\xE9" "e",
     "Dem ersten gefundenen Spiel beitreten", "Unirse a la primera partida encontrada",
     "Partecipa alla prima partita trovata"},
    {"online_optimatch", "Custom match", "Partie sur mesure", "Spiel nach Wahl", "Partida a medida",
     "Partita su misura"},
    {"online_optimatch_sub", "Choose the league, track and players", "Choisissez la ligue, le circuit et les joueurs",
     "W\xE4" "hle Liga, Strecke und Spieler", "Elige la liga, el circuito y los jugadores",
     "Scegli lega, circuito e giocatori"},
    {"online_optimatch_skill", "League", "Ligue", "Liga", "Liga", "Lega"},
    {"online_optimatch_skill_sub", "The league of the game", "La ligue de la partie", "Die Liga des Spiels",
     "La liga de la partida", "La lega della partita"},
    {"online_optimatch_track", "Track", "Circuit", "Strecke", "Circuito", "Circuito"},
    {"online_optimatch_track_sub", "The track of the game", "Le circuit de la partie", "Die Strecke des Spiels",
     "El circuito de la partida", "Il circuito della partita"},
    {"online_optimatch_players", "Players", "Joueurs", "Spieler", "Jugadores", "Giocatori"},
    {"online_optimatch_players_sub", "The least number of players", "Le nombre minimum de joueurs",
     "Die Mindestzahl an Spielern", "El n\xFAmero m\xEDnimo de jugadores", "Il numero minimo di giocatori"},
    {"online_optimatch_find", "Search", "Rechercher", "Suchen", "Buscar", "Cerca"},
    {"online_optimatch_find_sub", "List the games that match", "Afficher les parties qui correspondent",
     "Passende Spiele anzeigen", "Mostrar las partidas que coinciden", "Mostra le partite corrispondenti"},
    {"online_optimatch_any", "Any", "Indiff\xE9rent", "Beliebig", "Cualquiera", "Qualsiasi"},
    {"online_match_novaris", "Novaris league", "Ligue Novaris", "Novaris-Liga", "Liga Novaris", "Lega Novaris"},
    {"online_match_altaris", "Altaris league", "Ligue Altaris", "Altaris-Liga", "Liga Altaris", "Lega Altaris"},
    {"online_match_quintavale", "Quintavale league", "Ligue Quintavale", "Quintavale-Liga", "Liga Quintavale",
     "Lega Quintavale"},
    // The online error screen's remedy.
    {"live_err_dashboard", "Resolve now", "R\xE9" "soudre maintenant", "Jetzt beheben", "Resolver ahora",
     "Risolvi ora"},
};

}  // namespace

// Accented letters leave here as single bytes, for instance \xE9 for e acute, not as UTF-8 pairs,
// so a new row has to use the same one-byte codes. Where the next letter is a to f or a digit, the
// literal must be closed after the escape: "p\xFA" "blica" and "\xD6" "ffentliches" are each one
// word, while "H\xF4te" needs no break because t is not a hex digit.
bool AppendOnlineScreensText(std::string& out, const std::string& language)
{
    // The array is passed without a row count, so adding a row needs no change here. The league
    // names stay the same in the five languages while the word for league moves around them:
    // Novaris league, Ligue Novaris, Novaris-Liga.
    return AppendTextLines(out, language, kText);
}
