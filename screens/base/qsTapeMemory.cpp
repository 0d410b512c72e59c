/*
 * Copies a tape menu's position out and back in, so that a menu can reopen where it was left.
 */
#include "screens/base/qsTapeMemory.h"

#include "widgets/menus/qcTapeMenuWidget.h"

void qsTapeMemory::Save(const qcTapeMenuWidget& tape)
{
    // The widget counts from the other end: of 6 entries, selected 5 is saved as 0.
    index = tape.GetCount() != 0 ? tape.GetCount() - 1 - tape.selected : 0;
    scroll = tape.tape_x;
    cursor = tape.cursor;
}

void qsTapeMemory::Restore(qcTapeMenuWidget& tape) const
{
    tape.ScrollTo(index);
    tape.tape_x = tape.target_x = scroll;
    tape.cursor = cursor;
}
