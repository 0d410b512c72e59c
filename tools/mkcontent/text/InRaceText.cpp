#include "tools/mkcontent/text/InRaceText.h"

#include "services/locale/FcLocalisedTextParser.h"
#include "tools/mkcontent/text/LocalisedText.h"

#include <cstdio>

namespace {

// The prompt's "0" is replaced by the missing controller's number; outside
// a race the message is cut after it.
const sTextLine kText[] = {
    {"hud_continue", "Press A to continue", "Appuyez sur A pour continuer"},
    {"lan_waiting_next_race", "In the lobby: waiting for the next race", "Dans le salon : en attente de la prochaine course"},
    {"lan_connection_lost", "The connection to the server was lost", "La connexion avec le serveur est perdue"},
    {"live_updating_stats", "Updating the online statistics...", "Mise \xE0 jour des statistiques en ligne..."},
    {"xbox_controller_removed_title", "Controller 0 removed", "Manette 0 d\xE9" "branch\xE9" "e"},
    {"xbox_controller_removed_message",
     "Please reconnect the controller to controller port 0 and press START to continue.",
     "Veuillez rebrancher la manette sur le port 0 et appuyer sur START pour continuer."},
    {"paused_title", "Paused", "Pause"},
    {"paused_resume", "Resume", "Reprendre"},
    {"paused_restart", "Restart race", "Recommencer la course"},
    {"paused_exit", "Quit game", "Quitter le jeu"},
    {"gui_resume", "Resume", "Reprendre"},
    {"gui_select", "Select", "Choisir"},
    {"gui_back", "Back", "Retour"},
    {"gui_are_you_sure", "Are you sure?", "Vous \xEAtes s\xFBr ?"},
    {"ingame_lose_progress", "This race will be lost.", "Cette course sera perdue."},
    {"gui_yes", "Yes", "Oui"},
    {"gui_no", "No", "Non"},
    {"replay_grid_instructions", "Press A to skip the grid", "Appuyez sur A pour passer la grille"},
    {"replay_track_overview_instructions", "Press A to skip the track overview",
     "Appuyez sur A pour passer la vue du circuit"},
    {"gui_demo", "Demo", "D\xE9mo"},
    {"gui_press_start", "Press START", "Appuyez sur START"},
};

}  // namespace

bool AppendInRaceText(std::string& out, const std::string& language)
{
    return AppendTextLines(out, language, kText);
}
