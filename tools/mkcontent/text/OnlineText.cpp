/*
 * Supplies the online error messages and the word that labels a guest, in five languages. The
 * texts are rows of one constant table, and the public function passes it to AppendTextLines with
 * the caller's string and language name, returning what that call reports. The messages are
 * complete sentences without format fields, so they can be shown as they stand. The guest label is
 * different: it is the front part of a longer name and is completed with a number elsewhere.
 */
#include "tools/mkcontent/text/OnlineText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// Each error says what happened and what the player can do about it; the
// remedy itself (the account tool, an update) is offered by the screen.
const sTextLine kText[] = {
    // A guest signed in on an account's console: "Name (Guest 1)", the
    // number after the blank; the words are the ones other consoles' names
    // are read back with.
    {"online_guest", "Guest ", "Invit\xE9 ", "Gast ", "Invitado ", "Ospite "},
    {"live_err_update_required", "A game update is required to play online.",
     "Une mise \xE0 jour du jeu est n\xE9" "cessaire pour jouer en ligne.",
     "F\xFCr das Online-Spiel ist ein Update des Spiels erforderlich.",
     "Se necesita una actualizaci\xF3n del juego para jugar en l\xEDnea.",
     "\xC8 necessario un aggiornamento del gioco per giocare online."},
    {"live_err_connection_lost", "The connection to the online service was lost.",
     "La connexion au service en ligne a \xE9t\xE9 perdue.",
     "Die Verbindung zum Online-Dienst wurde unterbrochen.",
     "Se ha perdido la conexi\xF3n con el servicio en l\xEDnea.",
     "La connessione al servizio online \xE8 stata persa."},
    {"live_err_cannot_access_service", "The online service cannot be reached. Check the network settings.",
     "Le service en ligne est injoignable. V\xE9rifiez les r\xE9glages r\xE9seau.",
     "Der Online-Dienst ist nicht erreichbar. Pr\xFC" "fen Sie die Netzwerkeinstellungen.",
     "No se puede acceder al servicio en l\xEDnea. Comprueba la configuraci\xF3n de red.",
     "Il servizio online non \xE8 raggiungibile. Controlla le impostazioni di rete."},
    {"live_err_servers_too_busy", "The online service is too busy. Please try again later.",
     "Le service en ligne est surcharg\xE9. Veuillez r\xE9" "essayer plus tard.",
     "Der Online-Dienst ist \xFC" "berlastet. Bitte versuchen Sie es sp\xE4ter erneut.",
     "El servicio en l\xEDnea est\xE1 saturado. Int\xE9ntalo de nuevo m\xE1s tarde.",
     "Il servizio online \xE8 sovraccarico. Riprova pi\xF9 tardi."},
    {"live_err_duplicate_logon", "This account has been signed in on another console.",
     "Ce compte s'est connect\xE9 sur une autre console.",
     "Dieses Konto wurde auf einer anderen Konsole angemeldet.",
     "Esta cuenta se ha conectado en otra consola.",
     "Questo account \xE8 stato collegato su un'altra console."},
    {"live_err_invalid_user", "This account is not known to the online service. Check it with the account tool.",
     "Ce compte est inconnu du service en ligne. V\xE9rifiez-le avec l'outil des comptes.",
     "Dieses Konto ist dem Online-Dienst nicht bekannt. Pr\xFC" "fen Sie es mit dem Kontowerkzeug.",
     "El servicio en l\xEDnea no reconoce esta cuenta. Rev\xEDsala con la herramienta de cuentas.",
     "Questo account non \xE8 noto al servizio online. Controllalo con lo strumento degli account."},
    {"live_err_account_management", "This account needs attention. Open the account tool to see why.",
     "Ce compte demande votre attention. Ouvrez l'outil des comptes pour en savoir plus.",
     "Dieses Konto erfordert Ihre Aufmerksamkeit. \xD6" "ffnen Sie das Kontowerkzeug.",
     "Esta cuenta requiere tu atenci\xF3n. Abre la herramienta de cuentas para ver el motivo.",
     "Questo account richiede attenzione. Apri lo strumento degli account per saperne di pi\xF9."},
    {"live_err_invalid_session_id", "This game session is no longer available.",
     "Cette partie n'est plus disponible.",
     "Diese Spielsitzung ist nicht mehr verf\xFC" "gbar.",
     "Esta sesi\xF3n de juego ya no est\xE1 disponible.",
     "Questa sessione di gioco non \xE8 pi\xF9 disponibile."},
    {"live_err_message_waiting", "A message from the online service is waiting for this account.",
     "Un message du service en ligne attend ce compte.",
     "F\xFCr dieses Konto liegt eine Nachricht des Online-Dienstes vor.",
     "Hay un mensaje del servicio en l\xEDnea para esta cuenta.",
     "C'\xE8 un messaggio del servizio online per questo account."},
    {"live_err_unknown", "An error occurred with the online service.",
     "Une erreur s'est produite avec le service en ligne.",
     "Beim Online-Dienst ist ein Fehler aufgetreten.",
     "Se ha producido un error con el servicio en l\xEDnea.",
     "Si \xE8 verificato un errore con il servizio online."},
    {"sys_link_no_cable_err", "No network cable is connected.",
     "Aucun c\xE2" "ble r\xE9seau n'est branch\xE9.",
     "Es ist kein Netzwerkkabel angeschlossen.",
     "No hay ning\xFAn cable de red conectado.",
     "Nessun cavo di rete collegato."},
};

} // namespace

// Rows run key, English, French, German, Spanish, Italian, and the blank at the end of the five
// guest words is part of the data: "Guest " followed by 1 gives "Guest 1", while a trimmed word
// would give "Guest1". Neighbouring literals without a comma form one string, which the table
// relies on after some hex escapes. In "c\xE2" "ble" the b would otherwise be taken as a third hex
// digit, giving a value too large for a char.
bool AppendOnlineText(std::string& out, const std::string& language)
{
    // The result is passed on as it is, and nothing is removed from out here when it is false, so
    // a caller should not take out as complete after a failure. The label of the button that
    // offers the remedy, live_err_dashboard, is not in this table but in the one of
    // OnlineScreensText.cpp, so a language needs both functions to have the error screen's full
    // wording.
    return AppendTextLines(out, language, kText);
}
