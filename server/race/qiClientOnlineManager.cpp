/*
 * Keeps the installed manager and the system-link callback in two file-level pointers, both null
 * until set, and supplies the base class's signed-out answers.
 */
#include "server/race/qiClientOnlineManager.h"

FC_DEFINE_ABSTRACT_CLASS(qiClientOnlineManager, FiObject, GetGameModule) {}

namespace {

qiClientOnlineManager* s_manager = nullptr;
qiClientOnlineManager::SystemLinkQuery s_systemLink = nullptr;

}  // namespace

qiClientOnlineManager* GetClientOnlineManager()
{
    return s_manager;
}

void SetClientOnlineManager(qiClientOnlineManager* manager)
{
    s_manager = manager;
}

const qsOnlinePlayerInfo* qiClientOnlineManager::GetSilentSignInState() const
{
    // Not signed in, status 2 (failed), automatic sign-in not allowed.
    static qsOnlinePlayerInfo s_none = [] {
        // Built once, on the first call; the static keeps the returned pointer valid afterwards.
        qsOnlinePlayerInfo none;
        none.flags = 2;
        return none;
    }();
    return &s_none;
}

const FcArray<qsOnlinePlayerInfo>* qiClientOnlineManager::GetLoggedOnPlayers() const
{
    static const FcArray<qsOnlinePlayerInfo> s_none;
    return &s_none;
}

const FcArray<qsOnlinePlayerInfo>* qiClientOnlineManager::GetOfflinePlayers() const
{
    // A virtual call, so a manager that overrides only GetLoggedOnPlayers changes this answer too.
    return GetLoggedOnPlayers();
}

void qiClientOnlineManager::SetSystemLinkQuery(SystemLinkQuery query)
{
    s_systemLink = query;
}

bool qiClientOnlineManager::IsSystemLinkRace(const qcClient* client)
{
    // The null tests run first: without a client or an installed query the answer is false and
    // nothing is called.
    return client != nullptr && s_systemLink != nullptr && s_systemLink(client);
}
