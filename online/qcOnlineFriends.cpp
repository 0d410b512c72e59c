/*
 * Reads the friends list of each port through one service task and one enumeration task per port.
 * Start opens the service and begins an enumeration for each signed-in account that is not a
 * guest. Repeated calls to Continue drive the service first, then move each port from enumerating
 * through finishing to idle, filling its buffer on the way. A one-shot enumeration finishes after
 * its first results, while StartUpdates keeps one running until StopUpdates or Close ends it.
 */
#include "online/qcOnlineFriends.h"

using namespace platform::online;

Code qcOnlineFriends::Start(const AccountRecord (&users)[kPorts])
{
    if (HasHandle()) {
        Close();
    }
    const Code code = library->StartFriends(&handle);
    if (code < 0) {
        // The qualified call closes only the service task; the ports have not been started yet.
        qcOnlineTask::Close();
        return code;
    }
    finished_updates = 0;
    active_ports = 0;
    for (u32 p = 0; p < kPorts; ++p) {
        sPort& port = ports[p];
        port_tasks[p].library = library;
        port.count = 0;
        port.changed = false;
        if (users[p].user_id != 0 && (users[p].user_flags & kGuestBits) == 0) {
            ++active_ports;
            port.active = true;
            port.one_shot = true;
            port.buffer = std::make_unique<FriendRecord[]>(kMaxFriendRecords);
            port.enum_state = StartEnumeration(p) ? kEnumerating : kIdle;
        } else {
            port.active = false;
            port.buffer.reset();
            port.enum_state = kIdle;
        }
    }
    return code;
}

// On failure the port's task is closed, so the caller only has to set the state.
bool qcOnlineFriends::StartEnumeration(u32 port)
{
    if (library->StartFriendEnumeration(port, &port_tasks[port].handle) < 0) {
        port_tasks[port].Close();
        return false;
    }
    return port_tasks[port].HasHandle();
}

Code qcOnlineFriends::Continue()
{
    if (!HasHandle()) {
        return kFailure;
    }
    const Code service = qcOnlineTask::Continue();
    // With the service failed, no port is advanced in this call.
    if (service < 0) {
        return service;
    }
    for (u32 p = 0; p < kPorts; ++p) {
        sPort& port = ports[p];
        qcOnlineTask& task = port_tasks[p];
        if (port.enum_state == kEnumerating) {
            const Code code = task.Continue();
            if (code < 0) {
                // Restarted once in the frame; a second failure leaves it idle.
                task.Close();
                if (!StartEnumeration(p)) {
                    port.enum_state = kIdle;
                }
            } else if (code == kResultsReady && port.buffer) {
                const int read = library->ReadFriends(p, port.buffer.get(), kMaxFriendRecords);
                // A negative result counts as no friends, and a larger one is cut to the buffer's
                // size, so the count stays within the buffer.
                port.count = read < 0 ? 0 : read > kMaxFriendRecords ? kMaxFriendRecords : static_cast<u32>(read);
                port.changed = true;
                // The flag is cleared first, so finishing is requested once; the task is then
                // pumped until it reports its end.
                if (port.one_shot) {
                    port.one_shot = false;
                    library->FinishFriendEnumeration(p, task.handle);
                    port.enum_state = kFinishing;
                }
            }
        } else if (port.enum_state == kFinishing) {
            const Code code = task.Continue();
            if (code < 0 || code == kDone) {
                task.Close();
                port.enum_state = kIdle;
                // Counts enumerations that ended in failure as well as those that completed.
                ++finished_updates;
            }
        }
    }
    return service;
}

// Pumps the service and all the ports, not just this one, so other ports may advance too. Gives up
// with false after kClosePumps rounds or when the service handle is gone.
bool qcOnlineFriends::RunUntilIdle(u32 port)
{
    for (int pumps = 0; ports[port].enum_state != kIdle; ++pumps) {
        if (pumps >= kClosePumps || !HasHandle()) {
            return false;
        }
        Continue();
    }
    return true;
}

// Ends the enumerations before the service, because finishing them needs the service to be pumped.
bool qcOnlineFriends::Close()
{
    for (u32 p = 0; p < kPorts; ++p) {
        sPort& port = ports[p];
        if (port.enum_state != kIdle && HasHandle()) {
            if (port.enum_state == kEnumerating) {
                library->FinishFriendEnumeration(p, port_tasks[p].handle);
                port.enum_state = kFinishing;
            }
            RunUntilIdle(p);
        }
        // Bounded: whatever did not end is closed here.
        port_tasks[p].Close();
        port.buffer.reset();
        port.count = 0;
        port.changed = false;
        port.enum_state = kIdle;
        port.active = false;
    }
    if (!HasHandle()) {
        return false;
    }
    for (int pumps = 0; pumps < kClosePumps; ++pumps) {
        const Code code = qcOnlineTask::Continue();
        if (code < 0 || code == kClosedDown) {
            break;
        }
    }
    return qcOnlineTask::Close();
}

bool qcOnlineFriends::StartUpdates(u32 port)
{
    sPort& state = ports[port];
    // Clearing the flag is all that a running enumeration needs: it then goes on past its first
    // results.
    state.one_shot = false;
    if (!state.active || state.enum_state == kEnumerating) {
        return true;
    }
    // An enumeration already finishing cannot be resumed, so it is run to its end before a new one
    // opens on the same task.
    if (state.enum_state == kFinishing) {
        RunUntilIdle(port);
        port_tasks[port].Close();
        state.enum_state = kIdle;
    }
    const Code code = library->StartFriendEnumeration(port, &port_tasks[port].handle);
    if (code >= 0 && port_tasks[port].HasHandle()) {
        state.enum_state = kEnumerating;
        state.one_shot = false;
    } else {
        port_tasks[port].Close();
    }
    return code >= 0;
}

// Only requests the end; later calls to Continue bring the port to idle.
bool qcOnlineFriends::StopUpdates(u32 port)
{
    sPort& state = ports[port];
    state.one_shot = false;
    if (state.enum_state != kEnumerating) {
        return true;
    }
    const Code code = library->FinishFriendEnumeration(port, port_tasks[port].handle);
    state.enum_state = kFinishing;
    return code >= 0;
}

// Returns a pointer into the port's own buffer. Don't keep it: Continue may overwrite the records,
// and Close frees them.
const FriendRecord* qcOnlineFriends::Find(u32 port, u64 id) const
{
    if (port >= kPorts || id == 0 || !ports[port].active || !ports[port].buffer) {
        return nullptr;
    }
    for (u32 i = 0; i < ports[port].count && i < kMaxFriendRecords; ++i) {
        if (ports[port].buffer[i].user_id == id) {
            return &ports[port].buffer[i];
        }
    }
    return nullptr;
}
