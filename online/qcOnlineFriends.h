#pragma once

#include "core/CoreTypes.h"
#include "online/qcOnlineTask.h"

#include <memory>

// The friends service: per port, an enumeration of the signed-in account's
// friends into a buffer of at most 100 records, once (one-shot) or kept
// running while a screen wants updates.
class qcOnlineFriends : public qcOnlineTask {
public:
    static constexpr u32 kIdle = 0;
    static constexpr u32 kEnumerating = 1;
    static constexpr u32 kFinishing = 2;
    // Pumps of a close that waits for an enumeration to finish.
    static constexpr int kClosePumps = 600;

    struct sPort {
        u32 count = 0;
        bool active = false;
        bool one_shot = false;
        bool changed = false;
        u32 enum_state = kIdle;
        std::unique_ptr<platform::online::FriendRecord[]> buffer;
    };

    // Starts the service and each port's first enumeration for the signed-in
    // users (user id 0 or a guest: none).
    platform::online::Code Start(const platform::online::AccountRecord (&users)[platform::online::kPorts]);
    platform::online::Code Continue() override;
    bool Close() override;

    bool StartUpdates(u32 port);
    bool StopUpdates(u32 port);
    // The friend with that id among the port's records in use; null when
    // none (or the port is inactive).
    const platform::online::FriendRecord* Find(u32 port, u64 id) const;
    // Runs Continue until the port's enumeration is idle, at most
    // kClosePumps times; false when it did not end.
    bool RunUntilIdle(u32 port);

    u32 finished_updates = 0;
    u32 active_ports = 0;
    qcOnlineTask port_tasks[platform::online::kPorts];
    sPort ports[platform::online::kPorts];

private:
    bool StartEnumeration(u32 port);
};
