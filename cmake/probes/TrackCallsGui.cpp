// The track's call into the GUI's media manager: linked with the track's
// link set, it must leave the symbol undefined.
#include "gui/qcGUIMediaManager.h"

int main()
{
    return GetGUIMediaManager() != nullptr ? 1 : 0;
}
