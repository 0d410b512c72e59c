#include "screens/race/qcRaceScreens.h"

#include "screens/base/qcScreenInstaller.h"
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcRaceSelectScreen.h"
#include "screens/race/qcSingleplayerSelectScreen.h"
#include "screens/race/qcTrackSelectScreen.h"

namespace {

template <typename Screen>
qiScreen* Make()
{
    return Screen::Create();
}

const bool kRegistered = [] {
    qcRaceScreens::Register();
    return true;
}();

}  // namespace

void qcRaceScreens::Register()
{
    qcScreenInstaller::Register(kSingleplayerSelect, &Make<qcSingleplayerSelectScreen>);
    qcScreenInstaller::Register(kTrackSelect, &Make<qcTrackSelectScreen>);
    qcScreenInstaller::Register(kRaceSelect, &Make<qcRaceSelectScreen>);
    qcScreenInstaller::Register(kEventSelect, &Make<qcEventSelectScreen>);
}
