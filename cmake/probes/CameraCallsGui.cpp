// A camera's call into the GUI, beside the race's world: linked with the
// cameras' link set, it must leave the symbol undefined.
#include "gui/qsGameFonts.h"

int main()
{
    return GetGameFonts().Get(0) != nullptr ? 1 : 0;
}
