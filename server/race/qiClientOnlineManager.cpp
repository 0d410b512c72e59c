#include "server/race/qiClientOnlineManager.h"

FC_DEFINE_ABSTRACT_CLASS(qiClientOnlineManager, FiObject, GetGameModule) {}

namespace {

qiClientOnlineManager* s_manager = nullptr;

}  // namespace

qiClientOnlineManager* GetClientOnlineManager()
{
    return s_manager;
}

void SetClientOnlineManager(qiClientOnlineManager* manager)
{
    s_manager = manager;
}

const FcArray<qsOnlinePlayerInfo>& qiClientOnlineManager::GetLoggedOnPlayers() const
{
    static const FcArray<qsOnlinePlayerInfo> s_none;
    return s_none;
}
