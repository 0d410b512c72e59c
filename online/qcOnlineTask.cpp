/*
 * Pumps and closes one service task; the logon variant answers 0, as if still running, when it has
 * no handle, where the base answers unexpected state.
 */
#include "online/qcOnlineTask.h"

qcOnlineTask::~qcOnlineTask()
{
    Close();
}

platform::online::Code qcOnlineTask::Continue()
{
    if (handle == nullptr || library == nullptr) {
        return platform::online::kUnexpected;
    }
    return library->Pump(handle);
}

bool qcOnlineTask::Close()
{
    if (handle == nullptr) {
        return false;
    }
    const bool closed = library == nullptr || library->Close(handle);
    // Cleared even if the library refuses, so a second Close answers false.
    handle = nullptr;
    return closed;
}

platform::online::Code qcOnlineLogonTask::Continue()
{
    if (handle == nullptr) {
        return 0;
    }
    return qcOnlineTask::Continue();
}

bool qcOnlineLogonTask::Close()
{
    succeeded = false;
    return qcOnlineTask::Close();
}
