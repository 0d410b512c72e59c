/*
 * Holds the menu texts for player and friend lists, the actions offered on a player, the replies
 * when an invitation or request fails, and the praise and complaint choices. Each row is a key
 * followed by its wording in five languages, and the single function hands the whole table to
 * AppendTextLines with the caller's language and output string. Nothing is computed or kept
 * between calls. Accented letters are written as single bytes, so "\xE0" is the letter in "Inviter
 * à la partie", and an editor that saves them as UTF-8 would change what is written.
 */
#include "tools/mkcontent/text/OverlayMenuText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// English, French, German, Spanish, Italian.
const sTextLine kText[] = {
    {"gui_player_list", "Players", "Joueurs", "Spieler", "Jugadores", "Giocatori"},
    {"online_playing", "Playing", "En jeu", "Spielt", "Jugando", "In gioco"},
    {"online_join_friend", "Join game", "Rejoindre la partie", "Spiel beitreten", "Unirse a la partida",
     "Partecipa alla partita"},
    {"online_accept_friend_invite", "Accept friend request", "Accepter la demande d'ami",
     "Freundschaftsanfrage annehmen", "Aceptar solicitud de amistad", "Accetta richiesta di amicizia"},
    {"online_decline_friend_invite", "Decline friend request", "Refuser la demande d'ami",
     "Freundschaftsanfrage ablehnen", "Rechazar solicitud de amistad", "Rifiuta richiesta di amicizia"},
    {"online_block_friend", "Block requests", "Bloquer les demandes", "Anfragen blockieren",
     "Bloquear solicitudes", "Blocca richieste"},
    {"online_send_invite", "Invite to game", "Inviter \xE0 la partie", "Zum Spiel einladen",
     "Invitar a la partida", "Invita alla partita"},
    {"online_revoke_invite", "Withdraw invitation", "Annuler l'invitation", "Einladung zur\xFC" "ckziehen",
     "Retirar invitaci\xF3n", "Ritira invito"},
    {"online_mute_player", "Mute", "Couper le son", "Stummschalten", "Silenciar", "Disattiva audio"},
    {"online_unmute_player", "Unmute", "R\xE9tablir le son", "Stummschaltung aufheben", "Quitar silencio",
     "Riattiva audio"},
    {"syslink_mute_player", "Mute voice", "Couper la voix", "Stimme stummschalten", "Silenciar voz",
     "Disattiva voce"},
    {"syslink_unmute_player", "Unmute voice", "R\xE9tablir la voix", "Stimme einschalten", "Activar voz",
     "Riattiva voce"},
    {"online_remove_friend", "Remove friend", "Retirer l'ami", "Freund entfernen", "Eliminar amigo",
     "Rimuovi amico"},
    {"online_request_friend", "Send friend request", "Demander en ami", "Freundschaftsanfrage senden",
     "Enviar solicitud de amistad", "Invia richiesta di amicizia"},
    {"online_no_friends", "Your friends list is empty.", "Votre liste d'amis est vide.",
     "Deine Freundesliste ist leer.", "Tu lista de amigos est\xE1 vac\xED" "a.", "La lista amici \xE8 vuota."},
    {"online_invite_not_sent", "Your invitation reached nobody.", "Votre invitation n'a atteint personne.",
     "Deine Einladung hat niemanden erreicht.", "Tu invitaci\xF3n no lleg\xF3 a nadie.",
     "Il tuo invito non ha raggiunto nessuno."},
    {"online_request_refused", "The online service refused your request.",
     "Le service en ligne a refus\xE9 votre demande.", "Der Onlinedienst hat deine Anfrage abgelehnt.",
     "El servicio en l\xEDnea rechaz\xF3 tu solicitud.", "Il servizio online ha rifiutato la tua richiesta."},
    {"online_kick_player", "Remove from game", "Exclure de la partie", "Aus dem Spiel entfernen",
     "Expulsar de la partida", "Espelli dalla partita"},
    {"online_insert_game_disk", "To join, insert the disc of", "Pour rejoindre, ins\xE9rez le disque de",
     "Zum Beitreten die Disc einlegen:", "Para unirte, inserta el disco de", "Per partecipare, inserisci il disco di"},
    {"live_feedback", "Feedback", "Avis", "Bewertung", "Opini\xF3n", "Opinione"},
    {"live_feedback_attitude", "Great attitude", "Excellent esprit", "Tolle Einstellung", "Gran actitud",
     "Ottimo atteggiamento"},
    {"live_feedback_session", "Great session", "Excellente partie", "Tolle Runde", "Gran partida",
     "Ottima partita"},
    {"live_complaint_name", "Offensive name", "Nom choquant", "Anst\xF6\xDFiger Name", "Nombre ofensivo",
     "Nome offensivo"},
    {"live_complaint_cheat", "Cheating", "Triche", "Schummeln", "Trampas", "Imbrogli"},
    {"live_complaint_scream", "Screaming", "Hurlements", "Schreien", "Gritos", "Urla"},
    {"live_complaint_harass", "Harassment", "Harc\xE8lement", "Bel\xE4stigung", "Acoso", "Molestie"},
    {"live_complaint_swear", "Offensive language", "Langage grossier", "Beleidigende Sprache",
     "Lenguaje ofensivo", "Linguaggio offensivo"},
};

}  // namespace

// Appends to out instead of replacing it, so text gathered earlier stays in front and several text
// groups can share one string. The function keeps no state, which lets a caller run it once per
// language, each time with its own out.
bool AppendOverlayMenuText(std::string& out, const std::string& language)
{
    // The table goes in as a whole array without a count, so a new row needs no other change here.
    // A row must give its five texts in the table's order. Where an escape is followed by a letter
    // from a to f or a digit, the literal has to be split, as in "zur\xFC" "ckziehen": a hex
    // escape takes in every hex digit after it, and the "c" would become part of the number. The
    // result is passed on unchanged.
    return AppendTextLines(out, language, kText);
}
