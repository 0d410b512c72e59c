#include "tools/mkcontent/text/ReplaySaveText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// English, French, German, Spanish, Italian: the saving box's title puts
// this after "gui_saving".
const sTextLine kText[] = {
    {"your_replay", "your replay", "votre replay", "Ihre Wiederholung", "tu repetici\xF3n", "il tuo replay"},
};

}  // namespace

bool AppendReplaySaveText(std::string& out, const std::string& language)
{
    return AppendTextLines(out, language, kText);
}
