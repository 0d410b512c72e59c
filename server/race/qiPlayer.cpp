/*
 * Registers the four participant fields and implements the default record update as a whole-struct
 * assignment.
 */
#include "server/race/qiPlayer.h"

FC_DEFINE_ABSTRACT_CLASS(qiPlayer, FiObject, GetGameModule)
{
    FC_FIELD(pid);
    FC_FIELD(cid);
    FC_FIELD(profile);
    FC_FIELD(control_method);
}

void qiPlayer::SetInfo(const qsPlayerInfo& info)
{
    profile = info;
}
