/*
 * Supplies the multiplayer texts in five languages, from the choice of split screen or network
 * play through the pilot select to the lobby. AppendMultiplayerText hands the one table to
 * AppendTextLines, which adds a line per row to the buffer of the language file being built. The
 * comments inside the table group the rows for the reader only; the code treats them as a single
 * run. Keys are fixed names and need not resemble what is shown: "multi_xbox_live" reads "Online"
 * in the English file.
 */
#include "tools/mkcontent/text/MultiplayerText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// A row is the key followed by English, French, German, Spanish and Italian. Commas matter here,
// since neighbouring literals without one are joined. That is wanted in "W\xE4" "hlt eure
// Piloten", but a comma lost between two languages still compiles: with German and Spanish joined,
// German would get both texts, Spanish would get the Italian one, and Italian, left null, would
// fall back to English. A comma too many makes seven values for six fields, which the compiler
// refuses.
const sTextLine kText[] = {
    // The multiplayer menu.
    {"multi_split_screen", "Split Screen", "\xC9" "cran partag\xE9", "Geteilter Bildschirm", "Pantalla dividida",
     "Schermo diviso"},
    {"multi_split_screen_sub", "Up to four players on this console", "Jusqu'\xE0 quatre joueurs sur cette console",
     "Bis zu vier Spieler an dieser Konsole", "Hasta cuatro jugadores en esta consola",
     "Fino a quattro giocatori su questa console"},
    {"multi_system_link", "System Link", "Liaison syst\xE8me", "Systemlink", "Enlace de sistema",
     "Collegamento di sistema"},
    {"multi_system_link_sub", "Race consoles on the local network", "Affrontez les consoles du r\xE9seau local",
     "Rennen gegen Konsolen im lokalen Netzwerk", "Compite con consolas de la red local",
     "Gareggia con le console della rete locale"},
    {"multi_xbox_live", "Online", "En ligne", "Online", "En l\xED" "nea", "Online"},
    {"multi_xbox_live_sub", "Race players over the online service", "Affrontez des joueurs via le service en ligne",
     "Rennen gegen Spieler \xFC" "ber den Online-Dienst", "Compite con jugadores del servicio en l\xED" "nea",
     "Gareggia con giocatori tramite il servizio online"},
    {"multi_no_wiring", "The game could not be set up. Please try again.",
     "La partie n'a pas pu \xEA" "tre pr\xE9" "par\xE9" "e. Veuillez r\xE9" "essayer.",
     "Das Spiel konnte nicht eingerichtet werden. Bitte versuche es erneut.",
     "No se ha podido preparar la partida. Int\xE9" "ntalo de nuevo.",
     "Impossibile preparare la partita. Riprova."},
    // The multiplayer select screens and their panels.
    {"player_title_multi", "Choose Your Pilots", "Choisissez vos pilotes", "W\xE4" "hlt eure Piloten",
     "Elegid a vuestros pilotos", "Scegliete i piloti"},
    {"multi_choose_gear", "Automatic gears", "Bo\xEE" "te automatique", "Automatikgetriebe", "Cambio autom\xE1" "tico",
     "Cambio automatico"},
    {"gui_button_back", "{b} Back", "{b} Retour", "{b} Zur\xFC" "ck", "{b} Atr\xE1" "s", "{b} Indietro"},
    {"multi_start_join", "Press START to join", "Appuyez sur START pour participer",
     "Dr\xFC" "cke START zum Mitmachen", "Pulsa START para unirte", "Premi START per partecipare"},
    {"multi_no_controller_caps", "NO CONTROLLER", "AUCUNE MANETTE", "KEIN CONTROLLER", "NING\xDA" "N MANDO",
     "NESSUN CONTROLLER"},
    {"multi_not_logged_on", "Not signed in", "Non connect\xE9", "Nicht angemeldet", "Sin iniciar sesi\xF3" "n",
     "Non connesso"},
    {"multi_no_slots", "Session full", "Session compl\xE8" "te", "Sitzung voll", "Sesi\xF3" "n llena",
     "Sessione piena"},
    {"multi_no_slots_sub", "No free place for this player", "Aucune place libre pour ce joueur",
     "Kein freier Platz f\xFC" "r diesen Spieler", "No hay plaza libre para este jugador",
     "Nessun posto libero per questo giocatore"},
    {"live_err_not_enough_slots", "There are not enough free places in this session.",
     "Il n'y a pas assez de places libres dans cette session.",
     "In dieser Sitzung sind nicht genug Pl\xE4" "tze frei.", "No hay suficientes plazas libres en esta sesi\xF3" "n.",
     "In questa sessione non ci sono abbastanza posti liberi."},
    {"multi_terminate_session_title", "End Session", "Terminer la session", "Sitzung beenden", "Terminar sesi\xF3" "n",
     "Termina sessione"},
    {"multi_terminate_session_info", "Leaving ends the session for every player. Leave?",
     "Partir met fin \xE0 la session pour tous les joueurs. Partir ?",
     "Wenn du gehst, endet die Sitzung f\xFC" "r alle Spieler. Gehen?",
     "Si sales, la sesi\xF3" "n termina para todos los jugadores. \xBF" "Salir?",
     "Uscendo la sessione termina per tutti i giocatori. Uscire?"},
    {"lobby_waiting_split_screen", "Waiting for the other player", "En attente de l'autre joueur",
     "Warte auf den anderen Spieler", "Esperando al otro jugador", "In attesa dell'altro giocatore"},
    // The lobby.
    {"lobby_title", "Lobby", "Salon", "Lobby", "Sala", "Sala"},
    {"lobby_track_select", "Choose Track", "Choisir le circuit", "Strecke w\xE4" "hlen", "Elegir circuito",
     "Scegli il circuito"},
    {"lobby_track_select_sub", "The track and the number of laps", "Le circuit et le nombre de tours",
     "Die Strecke und die Rundenzahl", "El circuito y el n\xFA" "mero de vueltas", "Il circuito e il numero di giri"},
    {"lobby_start_race", "Start Race", "Lancer la course", "Rennen starten", "Empezar carrera", "Inizia la gara"},
    {"lobby_start_race_sub", "Every ready player races", "Tous les joueurs pr\xEA" "ts prennent le d\xE9" "part",
     "Alle bereiten Spieler fahren mit", "Corren todos los jugadores listos", "Gareggiano tutti i giocatori pronti"},
    {"lobby_ai", "Computer Pilots", "Pilotes ordinateur", "Computerpiloten", "Pilotos de la consola",
     "Piloti del computer"},
    {"lobby_ai_sub_on", "Fill the free places with computer pilots",
     "Compl\xE9" "ter les places libres avec des pilotes ordinateur", "Freie Pl\xE4" "tze mit Computerpiloten f\xFC" "llen",
     "Ocupar las plazas libres con pilotos de la consola", "Occupa i posti liberi con piloti del computer"},
    {"lobby_ai_sub_off", "Race without computer pilots", "Courir sans pilotes ordinateur",
     "Ohne Computerpiloten fahren", "Correr sin pilotos de la consola", "Gareggia senza piloti del computer"},
    {"lobby_friends_and_players", "Friends and Players", "Amis et joueurs", "Freunde und Spieler",
     "Amigos y jugadores", "Amici e giocatori"},
    {"lobby_friends_and_players_sub", "Your friends and the players of this session",
     "Vos amis et les joueurs de cette session", "Deine Freunde und die Spieler dieser Sitzung",
     "Tus amigos y los jugadores de esta sesi\xF3" "n", "I tuoi amici e i giocatori di questa sessione"},
    {"lobby_waiting_for_host", "Waiting for the host", "En attente de l'h\xF4" "te", "Warte auf den Gastgeber",
     "Esperando al anfitri\xF3" "n", "In attesa dell'host"},
    {"lobby_waiting_for_players", "Waiting for the players", "En attente des joueurs", "Warte auf die Spieler",
     "Esperando a los jugadores", "In attesa dei giocatori"},
    {"lobby_waiting_for_race_end", "Waiting for the race to end", "En attente de la fin de la course",
     "Warte auf das Rennende", "Esperando a que acabe la carrera", "In attesa della fine della gara"},
    {"lobby_unselected", "Not chosen", "Non choisi", "Nicht gew\xE4" "hlt", "Sin elegir", "Non scelto"},
};

}  // namespace

// Looks up no single key: the whole table goes out for the language, including alternatives such
// as "lobby_ai_sub_on" and "lobby_ai_sub_off", so that both wordings are in the file. Prompts with
// a mark in braces, like "{b} Back", are passed on with the mark as it stands; each translation
// keeps it at the front.
bool AppendMultiplayerText(std::string& out, const std::string& language)
{
    // Keys are not compared, neither within the table nor with those already in out, so a key
    // given twice is passed on twice. Before adding a row, look through the other tables too: the
    // "multi_" keys are spread over this file, InRaceMenuText.cpp and the lines WriteLanguage adds
    // itself, such as "multi_invalid_session_id".
    return AppendTextLines(out, language, kText);
}
