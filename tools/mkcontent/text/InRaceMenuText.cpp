/*
 * Supplies the in-race menu texts in five languages as rows of kText, each tying one key to its
 * wordings. AppendInRaceMenuText passes the table to AppendTextLines, which picks one wording per
 * row and adds it to the caller's buffer; WriteLanguage in LocalisedText.cpp calls it once for
 * each language file. The wordings are matched to languages by position alone, in the order of
 * sTextLine's fields, so two swapped texts still compile. The disconnected screen is split: its
 * title is a row here, while "multi_disconnected" and "multi_disconnected_sub" are added by
 * WriteLanguage.
 */
#include "tools/mkcontent/text/InRaceMenuText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// English, French, German, Spanish, Italian. The German warning about the
// unsaved replay is the one text long enough to be wrapped in its menu.
const sTextLine kText[] = {
    {"paused_options", "Options", "Options", "Optionen", "Opciones", "Opzioni"},
    {"paused_mp_options", "Multiplayer options", "Options multijoueur", "Mehrspieler-Optionen",
     "Opciones multijugador", "Opzioni multigiocatore"},
    {"return_to_lobby", "Return to lobby", "Retour au salon", "Zur\xFC" "ck zur Lobby", "Volver a la sala",
     "Torna alla sala"},
    {"gui_menu", "Menu", "Menu", "Men\xFC", "Men\xFA", "Menu"},
    {"gui_mp_options", "Multiplayer options", "Options multijoueur", "Mehrspieler-Optionen",
     "Opciones multijugador", "Opzioni multigiocatore"},
    {"post_race_title", "Race over", "Course termin\xE9" "e", "Rennen beendet", "Carrera terminada",
     "Gara finita"},
    {"post_race_watch_replay", "Watch replay", "Voir le replay", "Wiederholung ansehen", "Ver repetici\xF3n",
     "Guarda il replay"},
    {"post_race_save", "Save replay", "Sauvegarder le replay", "Wiederholung speichern", "Guardar repetici\xF3n",
     "Salva il replay"},
    {"post_race_exit", "Exit", "Quitter", "Beenden", "Salir", "Esci"},
    {"replay_menu_title", "Replay", "Replay", "Wiederholung", "Repetici\xF3n", "Replay"},
    {"replay_menu_save", "Save replay", "Sauvegarder le replay", "Wiederholung speichern", "Guardar repetici\xF3n",
     "Salva il replay"},
    {"replay_menu_exit", "Exit replay", "Quitter le replay", "Wiederholung beenden", "Salir de la repetici\xF3n",
     "Esci dal replay"},
    {"ingame_no_return", "You cannot return to this race.", "Impossible de revenir \xE0 cette course.",
     "Du kannst nicht zu diesem Rennen zur\xFC" "ck.", "No podr\xE1s volver a esta carrera.",
     "Non potrai tornare a questa gara."},
    {"ingame_no_replay_save", "This replay will not be saved.", "Ce replay ne sera pas sauvegard\xE9.",
     "Diese Wiederholung wird nicht gespeichert und kann sp\xE4ter nicht mehr angesehen werden, "
     "wenn du jetzt das Rennen verl\xE4sst.",
     "Esta repetici\xF3n no se guardar\xE1.", "Questo replay non sar\xE0 salvato."},
    {"options_on", "On", "Oui", "An", "S\xED", "S\xEC"},
    {"options_off", "Off", "Non", "Aus", "No", "No"},
    {"options_voice_mask", "Voice mask", "Masque vocal", "Stimmmaske", "M\xE1scara de voz", "Maschera vocale"},
    {"voice_mask_none", "No mask", "Aucun masque", "Keine Maske", "Sin m\xE1scara", "Nessuna maschera"},
    {"voice_mask_anonymous", "Anonymous", "Anonyme", "Anonym", "An\xF3nimo", "Anonimo"},
    {"options_friends", "Friends", "Amis", "Freunde", "Amigos", "Amici"},
    {"options_appear_offline", "Appear offline", "Para\xEEtre hors ligne", "Offline erscheinen",
     "Aparecer desconectado", "Appari offline"},
    {"options_players", "Players", "Joueurs", "Spieler", "Jugadores", "Giocatori"},
    {"options_voice_through_speakers", "Voice through speakers", "Voix sur les haut-parleurs",
     "Stimme \xFC" "ber Lautsprecher", "Voz por altavoces", "Voce dagli altoparlanti"},
    {"sys_link_no_cable_title", "Network cable unplugged", "C\xE2" "ble r\xE9seau d\xE9" "branch\xE9",
     "Netzwerkkabel getrennt", "Cable de red desconectado", "Cavo di rete scollegato"},
    {"sys_link_no_cable", "Check the network cable", "V\xE9rifiez le c\xE2" "ble r\xE9seau",
     "Netzwerkkabel pr\xFC" "fen", "Comprueba el cable de red", "Controlla il cavo di rete"},
    {"multi_disconnected_title", "Disconnected", "D\xE9" "connect\xE9", "Verbindung getrennt", "Desconectado",
     "Disconnesso"},
};

}  // namespace

// Takes the bare language name, such as "german", not the file path; a name that TextInLanguage
// does not know yields the English wording instead of a failure. The buffer is added to and not
// cleared, so the lines of earlier tables stay in front of these.
bool AppendInRaceMenuText(std::string& out, const std::string& language)
{
    // Only the array overload takes three arguments, and it deduces the row count from kText, so a
    // new row needs no count changed. That works only while kText is a real array: a pointer to
    // the rows would need the overload with an explicit count.
    return AppendTextLines(out, language, kText);
}
