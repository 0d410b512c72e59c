#pragma once

#include "platform/online/OnlineLibrary.h"

// One request to the online service: its task handle (null when idle),
// pumped until it answers a final code and then closed.
class qcOnlineTask {
public:
    qcOnlineTask() = default;
    qcOnlineTask(const qcOnlineTask&) = delete;
    qcOnlineTask& operator=(const qcOnlineTask&) = delete;
    virtual ~qcOnlineTask();

    // Pumps the handle; 0 while it runs. Without a handle: unexpected state.
    virtual platform::online::Code Continue();
    // Closes the handle when there is one; false when there was none.
    virtual bool Close();

    bool HasHandle() const { return handle != nullptr; }

    platform::online::Library* library = nullptr;
    platform::online::Task* handle = nullptr;
};

// The sign-in tasks: their `succeeded` flag says the sign-in completed.
class qcOnlineLogonTask : public qcOnlineTask {
public:
    platform::online::Code Continue() override;
    bool Close() override;

    bool succeeded = false;
};
