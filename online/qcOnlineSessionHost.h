#pragma once

#include "core/CoreTypes.h"
#include "platform/online/OnlineLibrary.h"

#include <deque>

// The advertised online session of a hosting console: its slots, its four
// attributes, its id and key, and the keys of ended sessions that keep
// answering probes for a while. States: 0 idle, 1 creating, 2 updating,
// 3 deleting, 4 advertised.
class qcOnlineSessionHost {
public:
    static constexpr u32 kIdle = 0;
    static constexpr u32 kCreating = 1;
    static constexpr u32 kUpdating = 2;
    static constexpr u32 kDeleting = 3;
    static constexpr u32 kAdvertised = 4;
    // How long an ended session's key and probe answers stay.
    static constexpr u32 kOldKeyMs = 15000;
    static constexpr int kAttributeCount = 4;

    struct sOldKey {
        platform::online::SessionId session_id;
        u32 ended_ms;
    };

    qcOnlineSessionHost();
    qcOnlineSessionHost(const qcOnlineSessionHost&) = delete;
    qcOnlineSessionHost& operator=(const qcOnlineSessionHost&) = delete;
    ~qcOnlineSessionHost();

    // Starts creating the session with the slot counts and attributes set.
    platform::online::Code Create();
    platform::online::Code RequestUpdate();
    platform::online::Code Delete();
    // One frame's pump: drops old keys that ran out, then steps the state.
    platform::online::Code Pump();
    void Reset();
    void CloseTask();
    bool IsRegistered() const { return state == kUpdating || state == kAdvertised; }

    void SetName(const char16_t* name, u32 length);
    void SetSkill(u32 skill);
    void SetTrack(s32 track);
    void SetPlayers(u32 players);

    platform::online::Library* library = nullptr;

    u32 public_filled = 0;
    u32 public_open = 0;
    u32 private_filled = 0;
    u32 private_open = 0;
    platform::online::SessionKey session_key = {};
    platform::online::SessionId session_id = {};
    platform::online::SessionAttribute attributes[kAttributeCount];
    char16_t host_name_text[16] = {};
    std::deque<sOldKey> old_keys;
    bool listening = false;
    u16 listen_data_size = 0;
    const void* listen_data = nullptr;
    platform::online::Task* task = nullptr;
    u32 state = kIdle;
    bool key_registered = false;
    bool update_pending = false;

private:
    platform::online::SessionSlots Slots() const;
    platform::online::Code CreationStep();
    platform::online::Code UpdateStep();
    platform::online::Code DeletionStep();
    void StopListening();
    void DropOldestKey();
    void RegisterKey();
};
