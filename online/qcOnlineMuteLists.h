#pragma once

#include "core/CoreTypes.h"
#include "online/qcOnlineTask.h"

#include <memory>

// The service's mute lists: per signed-in account (not guests) a buffer of
// at most 250 entries, read again when a change asks for it.
class qcOnlineMuteLists : public qcOnlineTask {
public:
    static constexpr int kClosePumps = 600;

    struct sPort {
        u32 count = 0;
        bool active = false;
        std::unique_ptr<platform::online::MuteEntry[]> buffer;
        qcOnlineTask task;
        bool refresh = false;
    };

    platform::online::Code Start(const platform::online::AccountRecord (&users)[platform::online::kPorts]);
    platform::online::Code Continue() override;
    bool Close() override;

    // Reads the port's list again when it is active, idle and marked; false
    // only when that read fails to start.
    bool Refresh(u32 port);
    // The port's list holds the id as an account holder's (not a guest's).
    bool Holds(u32 port, u64 id) const;

    sPort ports[platform::online::kPorts];

private:
    platform::online::Code Read(u32 port);
};
