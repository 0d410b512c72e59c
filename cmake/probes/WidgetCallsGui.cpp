// A widget's call into the GUI it stands on: it links with the widgets' link
// set alone (the control of the refused probes).
#include "gui/qcGUIMediaManager.h"

int main()
{
    return GetGUIMediaManager() != nullptr ? 1 : 0;
}
