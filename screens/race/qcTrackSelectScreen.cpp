/*
 * Gives the shared track carousel its record table; the base class updates, draws and destroys it.
 */
#include "screens/race/qcTrackSelectScreen.h"

#include "widgets/qcTrackRecordWidget.h"

FC_DEFINE_CLASS(qcTrackSelectScreen, qiTrackSelectScreen, GetGameModule) {}

qcTrackSelectScreen::qcTrackSelectScreen()
{
    record_widget = qcTrackRecordWidget::Create();
    if (record_widget != nullptr) {
        record_widget->p_screen = this;
    }
}
