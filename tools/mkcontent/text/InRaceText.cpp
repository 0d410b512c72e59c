/*
 * Supplies the texts a session draws over a race, along with the pause menu, the confirmation
 * prompts and the replay hints, in five languages. The rows of kText go through AppendTextLines,
 * which takes one wording from each row and adds it to the buffer that WriteLanguage is filling.
 * Accented letters are written as single bytes in hexadecimal. Such an escape swallows every
 * hexadecimal digit after it, so "Zur\xFC" "ck" is split: joined up, the "c" would become part of
 * the escape. The compiler glues the two pieces together again.
 */
#include "tools/mkcontent/text/InRaceText.h"

#include "services/locale/FcLocalisedTextParser.h"
#include "tools/mkcontent/text/LocalisedText.h"

#include <cstdio>

namespace {

// The prompt's "0" is replaced by the missing controller's number; outside
// a race the message is cut after it.
const sTextLine kText[] = {
    {"hud_continue", "Press A to continue", "Appuyez sur A pour continuer",
     "Dr\xFC" "cke A zum Fortfahren", "Pulsa A para continuar", "Premi A per continuare"},
    {"lan_waiting_next_race", "In the lobby: waiting for the next race", "Dans le salon : en attente de la prochaine course",
     "In der Lobby: warte auf das n\xE4" "chste Rennen", "En la sala: esperando la pr\xF3" "xima carrera", "Nella sala: in attesa della prossima gara"},
    {"lan_connection_lost", "The connection to the server was lost", "La connexion avec le serveur est perdue",
     "Die Verbindung zum Server wurde getrennt", "Se ha perdido la conexi\xF3" "n con el servidor", "La connessione con il server \xE8" " stata persa"},
    {"live_updating_stats", "Updating the online statistics...", "Mise \xE0 jour des statistiques en ligne...",
     "Online-Statistiken werden aktualisiert...", "Actualizando las estad\xED" "sticas en l\xED" "nea...", "Aggiornamento delle statistiche online..."},
    {"xbox_controller_removed_title", "Controller 0 removed", "Manette 0 d\xE9" "branch\xE9" "e",
     "Controller 0 entfernt", "Mando 0 desconectado", "Controller 0 scollegato"},
    {"xbox_controller_removed_message",
     "Please reconnect the controller to controller port 0 and press START to continue.",
     "Veuillez rebrancher la manette sur le port 0 et appuyer sur START pour continuer.",
     "Bitte schlie\xDF" "e den Controller wieder an Anschluss 0 an und dr\xFC" "cke START, um fortzufahren.", "Vuelve a conectar el mando al puerto 0 y pulsa START para continuar.", "Ricollega il controller alla porta 0 e premi START per continuare."},
    {"paused_title", "Paused", "Pause",
     "Pause", "Pausa", "Pausa"},
    {"paused_resume", "Resume", "Reprendre",
     "Weiter", "Continuar", "Riprendi"},
    {"paused_restart", "Restart race", "Recommencer la course",
     "Rennen neu starten", "Reiniciar carrera", "Ricomincia la gara"},
    {"paused_exit", "Quit game", "Quitter le jeu",
     "Spiel beenden", "Salir del juego", "Esci dal gioco"},
    {"gui_resume", "Resume", "Reprendre",
     "Weiter", "Continuar", "Riprendi"},
    {"gui_select", "Select", "Choisir",
     "Ausw\xE4" "hlen", "Elegir", "Scegli"},
    {"gui_back", "Back", "Retour",
     "Zur\xFC" "ck", "Atr\xE1" "s", "Indietro"},
    {"gui_are_you_sure", "Are you sure?", "Vous \xEAtes s\xFBr ?",
     "Bist du sicher?", "\xBF" "Est\xE1" "s seguro?", "Sei sicuro?"},
    {"ingame_lose_progress", "This race will be lost.", "Cette course sera perdue.",
     "Dieses Rennen geht verloren.", "Esta carrera se perder\xE1" ".", "Questa gara andr\xE0" " persa."},
    {"gui_yes", "Yes", "Oui",
     "Ja", "S\xED", "S\xEC"},
    {"gui_no", "No", "Non",
     "Nein", "No", "No"},
    {"replay_grid_instructions", "Press A to skip the grid", "Appuyez sur A pour passer la grille",
     "Dr\xFC" "cke A, um die Startaufstellung zu \xFC" "berspringen", "Pulsa A para saltar la parrilla", "Premi A per saltare la griglia"},
    {"replay_track_overview_instructions", "Press A to skip the track overview",
     "Appuyez sur A pour passer la vue du circuit",
     "Dr\xFC" "cke A, um die Streckenansicht zu \xFC" "berspringen", "Pulsa A para saltar la vista del circuito", "Premi A per saltare la panoramica del circuito"},
    {"gui_demo", "Demo", "D\xE9mo",
     "Demo", "Demo", "Demo"},
    {"gui_press_start", "Press START", "Appuyez sur START",
     "Dr\xFC" "cke START", "Pulsa START", "Premi START"},
};

}  // namespace

// Both rows of the missing-controller prompt, title and message, carry one "0" in each of the five
// languages, and a new translation has to keep it, since that is the character replaced by the
// controller's number. The rows are passed on as they stand; no number is filled in here.
bool AppendInRaceText(std::string& out, const std::string& language)
{
    // The result is false if even one row failed, yet the rows after it have still been tried and
    // those that succeeded are in out. The caller must therefore go by the result and not by
    // whether the buffer has grown; WriteLanguage does so by writing no file.
    return AppendTextLines(out, language, kText);
}
