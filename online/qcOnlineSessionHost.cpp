/*
 * Creates, updates and deletes the session a console advertises, with one library task at a time
 * and Pump stepping it according to state. Changes asked for while a task runs are held in
 * update_pending and sent when it ends. Beside the session itself the code looks after its
 * registered key and its answers to probes: when a session ends these pass to a record in
 * old_keys, which Pump drops after kOldKeyMs. A negative code met in Pump ends in Reset, which
 * releases all of it.
 */
#include "online/qcOnlineSessionHost.h"

#include <algorithm>

using namespace platform::online;

namespace {

constexpr u32 kListenStart = 13;
constexpr u32 kListenStop = 10;
constexpr u32 kListenRelease = 16;

} // namespace

qcOnlineSessionHost::qcOnlineSessionHost()
{
    // The order is fixed by the setters, which write by index: skill, track, host name, players.
    // The text pointer leads into this very object, so a copied host would point at the other
    // one's name.
    attributes[0].id = 1;
    attributes[1].id = 2;
    attributes[2].id = kTextAttribute | 3;
    attributes[2].text = host_name_text;
    attributes[3].id = 4;
}

qcOnlineSessionHost::~qcOnlineSessionHost()
{
    // Reset calls the library, which must therefore outlive this object.
    if (library != nullptr) {
        Reset();
    }
}

SessionSlots qcOnlineSessionHost::Slots() const
{
    SessionSlots slots;
    slots.public_filled = public_filled;
    slots.public_open = public_open;
    slots.private_filled = private_filled;
    slots.private_open = private_open;
    return slots;
}

void qcOnlineSessionHost::SetName(const char16_t* name, u32 length)
{
    // One of the 16 characters is for the terminator: a length of 20 is cut to 15, and the
    // attribute's length leaves the terminator out.
    const u32 n = std::min<u32>(length, 15);
    std::copy_n(name, n, host_name_text);
    host_name_text[n] = 0;
    attributes[2].length = n;
    attributes[2].changed = 1;
}

void qcOnlineSessionHost::SetSkill(u32 skill)
{
    attributes[0].integer = skill;
    attributes[0].changed = 1;
}

void qcOnlineSessionHost::SetTrack(s32 track)
{
    attributes[1].integer = track;
    attributes[1].changed = 1;
}

void qcOnlineSessionHost::SetPlayers(u32 players)
{
    attributes[3].integer = players;
    attributes[3].changed = 1;
}

// Closing also sets the state to idle, so callers that go on to another state must set it
// afterwards.
void qcOnlineSessionHost::CloseTask()
{
    if (task != nullptr) {
        library->Close(task);
        task = nullptr;
    }
    state = kIdle;
}

Code qcOnlineSessionHost::Create()
{
    // A delete still running is abandoned: its handle is not lost.
    CloseTask();
    const Code code = library->CreateSession(Slots(), kAttributeCount, attributes, &task);
    if (code == 0) {
        state = kCreating;
    }
    return code;
}

Code qcOnlineSessionHost::RequestUpdate()
{
    switch (state) {
    case kCreating:
    case kUpdating:
        // Several requests during one task become a single update, which sends the values set by
        // the time it starts.
        update_pending = true;
        return 0;
    case kAdvertised: {
        // Closed by hand, as CloseTask would also leave the advertised state before the update is
        // known to have started.
        if (task != nullptr) {
            library->Close(task);
            task = nullptr;
        }
        const Code code = library->UpdateSession(session_id, Slots(), kAttributeCount, attributes, &task);
        update_pending = false;
        if (code >= 0) {
            state = kUpdating;
        } else {
            CloseTask();
        }
        return code;
    }
    default:
        return kUnexpected;
    }
}

void qcOnlineSessionHost::StopListening()
{
    listening = false;
    // Records are added at the back with the time of ending, which keeps the oldest in front,
    // where Pump and DropOldestKey look.
    old_keys.push_back({session_id, library->TickCount()});
    library->ListenForProbes(session_id, listen_data, listen_data_size, 0, kListenStop);
}

Code qcOnlineSessionHost::Delete()
{
    switch (state) {
    case kCreating:
        CloseTask();
        update_pending = false;
        return 0;
    case kUpdating:
        CloseTask();
        update_pending = false;
        if (listening) {
            StopListening();
        }
        return 0;
    case kAdvertised: {
        // A stopped session's key stays registered with its old-key record,
        // so that probes keep their "ended" answer until it is dropped.
        if (listening) {
            StopListening();
        } else if (key_registered) {
            library->UnregisterKey(session_id);
        }
        // From here the old-key record answers for the key: with the flag cleared, DropOldestKey
        // will unregister it.
        key_registered = false;
        CloseTask();
        update_pending = false;
        const Code code = library->DeleteSession(session_id, &task);
        if (code >= 0) {
            state = kDeleting;
        }
        return code;
    }
    default:
        return 0;
    }
}

void qcOnlineSessionHost::DropOldestKey()
{
    if (old_keys.empty()) {
        return;
    }
    const sOldKey oldest = old_keys.front();
    old_keys.pop_front();
    library->ListenForProbes(oldest.session_id, nullptr, 0, 0, kListenRelease);
    // A key that is still registered for the current id is left alone; Reset unregisters it after
    // the old records are gone, so it is not released twice.
    if (!(key_registered && oldest.session_id == session_id)) {
        library->UnregisterKey(oldest.session_id);
    }
}

void qcOnlineSessionHost::Reset()
{
    CloseTask();
    update_pending = false;
    if (listening) {
        listening = false;
        library->ListenForProbes(session_id, listen_data, listen_data_size, 0, kListenRelease);
    }
    while (!old_keys.empty()) {
        DropOldestKey();
    }
    if (key_registered) {
        library->UnregisterKey(session_id);
        key_registered = false;
    }
}

void qcOnlineSessionHost::RegisterKey()
{
    int answer = library->RegisterKey(session_id, session_key);
    // A full table costs the oldest ended session its remaining time of probe answers. There is
    // one retry only; if it fails too, the session goes on with key_registered false.
    if (answer == kKeyTableFull) {
        DropOldestKey();
        answer = library->RegisterKey(session_id, session_key);
    }
    key_registered = answer == 0;
}

Code qcOnlineSessionHost::CreationStep()
{
    const Code code = library->Pump(task);
    if (code == 0) {
        return 0;
    }
    if (code < 0) {
        CloseTask();
        update_pending = false;
        return code;
    }
    // Id and key must be read while the creation task is open: a pending update closes it in
    // RequestUpdate below.
    library->ReadCreatedSession(task, &session_id, &session_key);
    state = kAdvertised;
    RegisterKey();
    // A new session with the id of an ended one takes its place: that old
    // record must not release the key or the listening now in use.
    old_keys.erase(std::remove_if(old_keys.begin(), old_keys.end(),
                                  [this](const sOldKey& old) { return old.session_id == session_id; }),
                   old_keys.end());
    library->ListenForProbes(session_id, listen_data, listen_data_size, 0, kListenStart);
    listening = true;
    if (update_pending) {
        return RequestUpdate();
    }
    return code;
}

Code qcOnlineSessionHost::UpdateStep()
{
    const Code code = library->Pump(task);
    if (code == 0) {
        return 0;
    }
    if (code < 0) {
        CloseTask();
        update_pending = false;
        return code;
    }
    // Set before the call below, since RequestUpdate in the updating state would only mark the
    // update as pending again.
    state = kAdvertised;
    if (update_pending) {
        return RequestUpdate();
    }
    return code;
}

Code qcOnlineSessionHost::DeletionStep()
{
    const Code code = library->Pump(task);
    if (code != 0) {
        CloseTask();
        update_pending = false;
    }
    return code;
}

Code qcOnlineSessionHost::Pump()
{
    const u32 now = library->TickCount();
    // The unsigned difference holds when the tick counter wraps: ended at 4294967000 and now at
    // 500 gives 796 ms, so the record stays.
    while (!old_keys.empty() && now - old_keys.front().ended_ms >= kOldKeyMs) {
        DropOldestKey();
    }
    Code code = 0;
    switch (state) {
    case kIdle:
        code = kDone;
        break;
    case kCreating:
        code = CreationStep();
        break;
    case kUpdating:
        code = UpdateStep();
        break;
    case kDeleting:
        code = DeletionStep();
        break;
    case kAdvertised:
        code = library->Pump(task);
        if (code < 0) {
            CloseTask();
            update_pending = false;
        }
        break;
    default:
        code = kUnexpected;
        break;
    }
    if (code < 0) {
        Reset();
    }
    return code;
}
