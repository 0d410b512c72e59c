/*
 * Keeps a mute list for each port whose signed-in account is not a guest, on top of one service
 * handle held by the base task. Start opens the service and a first read per such port, Continue
 * steps the service and then the reads, and Holds answers from the entries fetched last.
 */
#include "online/qcOnlineMuteLists.h"

using namespace platform::online;

Code qcOnlineMuteLists::Start(const AccountRecord (&users)[kPorts])
{
    if (HasHandle()) {
        Close();
    }
    Code code = library->StartMuteList(&handle);
    if (code < 0) {
        qcOnlineTask::Close();
        return code;
    }
    for (u32 p = 0; p < kPorts; ++p) {
        sPort& port = ports[p];
        port.task.library = library;
        port.count = 0;
        if (users[p].user_id != 0 && (users[p].user_flags & kGuestBits) == 0) {
            port.active = true;
            port.buffer = std::make_unique<MuteEntry[]>(kMaxMuteEntries);
            // Stays set until a read completes, so that Refresh can start another after one that
            // failed.
            port.refresh = true;
            code = Read(p);
        } else {
            port.active = false;
            port.buffer.reset();
        }
    }
    return code;
}

Code qcOnlineMuteLists::Read(u32 port)
{
    const Code code = library->StartMuteRead(port, &ports[port].task.handle);
    if (code < 0) {
        ports[port].task.Close();
    }
    return code;
}

Code qcOnlineMuteLists::Continue()
{
    // The service is stepped first, and when it fails no port is. Its code is also the one
    // returned: a port's failed read only closes that read.
    const Code service = qcOnlineTask::Continue();
    if (service < 0) {
        return service;
    }
    for (u32 p = 0; p < kPorts; ++p) {
        sPort& port = ports[p];
        if (!port.active || !port.task.HasHandle()) {
            continue;
        }
        const Code code = port.task.Continue();
        if (code == kDone) {
            const int read = library->ReadMuteEntries(p, port.buffer.get(), kMaxMuteEntries);
            // Kept within the buffer: a negative answer counts as 0 entries, and 300 would count
            // as 250.
            port.count = read < 0 ? 0 : read > kMaxMuteEntries ? kMaxMuteEntries : static_cast<u32>(read);
            port.refresh = false;
            port.task.Close();
        } else if (code < 0) {
            port.task.Close();
        }
    }
    return service;
}

bool qcOnlineMuteLists::Close()
{
    if (HasHandle()) {
        // Bounded: a service that never answers is closed all the same.
        for (int pumps = 0; pumps < kClosePumps; ++pumps) {
            // The base step is called instead of this class's Continue, so no list is fetched
            // while closing.
            const Code code = qcOnlineTask::Continue();
            if (code < 0 || code == kClosedDown) {
                break;
            }
        }
    }
    for (sPort& port : ports) {
        port.task.Close();
        port.buffer.reset();
        port.count = 0;
        port.active = false;
        port.refresh = false;
    }
    return qcOnlineTask::Close();
}

bool qcOnlineMuteLists::Refresh(u32 port)
{
    sPort& state = ports[port];
    if (!state.active || state.task.HasHandle() || !state.refresh) {
        return true;
    }
    return Read(port) >= 0;
}

// During a repeated read the earlier entries still answer, since buffer and count change only when
// it completes.
bool qcOnlineMuteLists::Holds(u32 port, u64 id) const
{
    const sPort& state = ports[port];
    if (!state.active || !state.buffer) {
        return false;
    }
    for (u32 i = 0; i < state.count; ++i) {
        if (state.buffer[i].user_id == id && (state.buffer[i].user_flags & kGuestBits) == 0) {
            return true;
        }
    }
    return false;
}
