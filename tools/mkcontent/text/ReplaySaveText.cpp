#include "tools/mkcontent/text/ReplaySaveText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// English, French, German, Spanish, Italian: the saving box's title puts
// "your_replay" after "gui_saving"; its text and the failure's follow.
const sTextLine kText[] = {
    {"xbox_dont_turn_off", "Please do not switch off the console.", "N'\xE9teignez pas la console.",
     "Bitte schalte die Konsole nicht aus.", "No apagues la consola.", "Non spegnere la console."},
    {"xbox_replay_save_failed", "Your replay could not be saved.", "Votre replay n'a pas pu \xEAtre sauvegard\xE9.",
     "Die Wiederholung konnte nicht gespeichert werden.", "No se pudo guardar la repetici\xF3n.",
     "Impossibile salvare il replay."},
    {"your_replay", "your replay", "votre replay", "Ihre Wiederholung", "tu repetici\xF3n", "il tuo replay"},
};

}  // namespace

bool AppendReplaySaveText(std::string& out, const std::string& language)
{
    return AppendTextLines(out, language, kText);
}
