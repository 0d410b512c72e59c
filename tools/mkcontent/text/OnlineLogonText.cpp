/*
 * Supplies the wording of the sign-in screen in five languages and adds the chosen language's
 * share of it to a caller's string. The content sits in one constant table with a row for each
 * text. The public function has no logic of its own: it hands the table, the output string and the
 * language name to AppendTextLines and returns that call's result. Nothing is kept between calls,
 * so changing a text means editing the table alone.
 */
#include "tools/mkcontent/text/OnlineLogonText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// A row is a key followed by English, French, German, Spanish and Italian, and position alone says
// which language a string is in. A missing comma would join two neighbours into one string and
// move the later languages one place forward. Joining is also used on purpose: a hex escape
// swallows every hex digit after it, so in "cr\xE9" "er" the second e must start a new literal.
// The locked account text carries one %u for the seconds to wait in each language, and a rewording
// has to keep it.
const sTextLine kText[] = {
    // The screen, its caption and hints.
    {"online_logon_title", "Sign in", "Connexion", "Anmelden", "Iniciar sesi\xF3n", "Accesso"},
    {"online_logon_selecting", "Each player chooses an account", "Chaque joueur choisit un compte",
     "Jeder Spieler w\xE4" "hlt ein Konto", "Cada jugador elige una cuenta", "Ogni giocatore sceglie un account"},
    {"online_logon_a_help", "Choose an account", "Choisir un compte", "Konto w\xE4" "hlen", "Elegir una cuenta",
     "Scegli un account"},
    {"online_press_select", "Choose", "Choisir", "Ausw\xE4" "hlen", "Elegir", "Scegli"},
    {"online_logon_login", "Sign in", "Se connecter", "Anmelden", "Iniciar sesi\xF3n", "Accedi"},
    // The title bar's sign-in status.
    {"live_aware_not_signed_in", "Not signed in", "Non connect\xE9", "Nicht angemeldet", "Sin iniciar sesi\xF3n",
     "Non connesso"},
    {"live_aware_signed_in", "Signed in", "Connect\xE9", "Angemeldet", "Sesi\xF3n iniciada", "Connesso"},
    {"online_session_signin", "Signing in...", "Connexion...", "Anmeldung...", "Iniciando sesi\xF3n...",
     "Accesso in corso..."},
    // A port's panel and its rows.
    {"multi_no_controller", "No controller", "Aucune manette", "Kein Controller", "Ning\xFAn mando",
     "Nessun controller"},
    {"online_select_account", "Press A to choose an account", "Appuyez sur A pour choisir un compte",
     "Dr\xFC" "cke A, um ein Konto zu w\xE4" "hlen", "Pulsa A para elegir una cuenta",
     "Premi A per scegliere un account"},
    {"online_logon_new_account", "New account", "Nouveau compte", "Neues Konto", "Cuenta nueva", "Nuovo account"},
    {"online_logon_guest", "Guest", "Invit\xE9", "Gast", "Invitado", "Ospite"},
    // The boxes.
    {"live_launch_dashboard", "Leave the game to create a new account?",
     "Quitter le jeu pour cr\xE9" "er un nouveau compte ?",
     "Das Spiel verlassen, um ein neues Konto zu erstellen?", "\xBFSalir del juego para crear una cuenta nueva?",
     "Uscire dal gioco per creare un nuovo account?"},
    {"online_logon_bad_passcode", "Wrong pass code", "Code d'acc\xE8s incorrect", "Falscher Zugangscode",
     "C\xF3" "digo de acceso incorrecto", "Codice di accesso errato"},
    {"online_logon_passcode_locked", "Too many wrong pass codes: this account is locked. Try again in %u seconds.",
     "Trop de codes incorrects : ce compte est bloqu\xE9. R\xE9" "essayez dans %u secondes.",
     "Zu viele falsche Codes: Dieses Konto ist gesperrt. Versuche es in %u Sekunden erneut.",
     "Demasiados c\xF3" "digos incorrectos: esta cuenta est\xE1 bloqueada. Int\xE9ntalo de nuevo dentro de %u "
     "segundos.",
     "Troppi codici errati: questo account \xE8 bloccato. Riprova tra %u secondi."},
    // The sign-out question.
    {"sign_out_silent_in", "Sign out, then sign in automatically",
     "Se d\xE9" "connecter, puis se reconnecter automatiquement", "Abmelden, dann automatisch anmelden",
     "Cerrar sesi\xF3n e iniciarla autom\xE1ticamente", "Esci, poi accedi automaticamente"},
    {"sign_out_all", "Sign everybody out", "D\xE9" "connecter tout le monde", "Alle abmelden",
     "Cerrar la sesi\xF3n de todos", "Disconnetti tutti"},
};

}  // namespace

bool AppendOnlineLogonText(std::string& out, const std::string& language)
{
    // The table goes over as a whole array, with no count and no end row to keep in step when rows
    // are added or removed.
    return AppendTextLines(out, language, kText);
}
