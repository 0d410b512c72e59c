#pragma once

#include "core/string/FcUnicodeString.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/device/FcSystemLinkConsole.h"
#include "services/network/filters/FcRleDecoder.h"
#include "services/network/filters/FcRleEncoder.h"

// The socket side of the system-link host device: it makes the session
// known (its key, answers to probes while joinable), admits consoles into a
// table of eight slots (slot 0 is the host's own) and carries data packets
// to and from them. What it receives goes to the device through one
// callback, from inside the device's Update.
//
// A console is its address: the slot table never holds one address twice,
// and only a console that holds a slot is heard. A console that asks again
// with the request it was admitted by hears its acceptance again. A connection request is
// admitted only while the session is joinable and only whole; the table never
// holds more than the host and seven consoles.
class fcSystemLinkHostXbox {
public:
    enum ReportKind : u32 {
        kReportData = 1,      // a frame from the console of a slot
        kReportAccepted = 4,  // a console admitted into a slot
    };
    using Callback = void (*)(void* context, u32 kind, u32 slot, const u8* bytes, u32 size);

    static constexpr u32 kSlots = kSystemLinkHostSlots;

    struct sSlot {
        u8 address[kSystemLinkAddressBytes] = {};
        // The console's network address, from its request's sender.
        u32 ip = 0;
        u8 key[kSystemLinkKeyBytes] = {};
        u8 key_id[kSystemLinkKeyIdBytes] = {};
        u16 name[kSystemLinkClientNameUnits] = {};
        // Tick count when the console was admitted.
        u32 connect_time = 0;
        bool in_use = false;
        // Never measured on this platform: 0.
        u32 link_values[3] = {};
        float link_value4 = 0.0f;
    };

    fcSystemLinkHostXbox() = default;
    fcSystemLinkHostXbox(const fcSystemLinkHostXbox&) = delete;
    fcSystemLinkHostXbox& operator=(const fcSystemLinkHostXbox&) = delete;
    ~fcSystemLinkHostXbox();

    // Starts hosting: the console's address, a new key, both sockets; every
    // slot free, not joinable. A transport that is active is stopped first.
    bool Start(void* context, Callback callback, const FcUnicodeString& sessionName, u32 maxClients);
    void Stop();
    bool IsActive() const { return m_active; }
    const std::string& GetStartError() const { return m_console.GetStartError(); }
    // Added to each link's time-out on a slow or loaded machine.
    u32 GetLinkGraceMs() const { return m_console.Settings().grace_ms; }

    // At most this many discovery datagrams are read in one call, so that a
    // flood costs a turn a bounded time and the rest waits for the next.
    static constexpr u32 kDiscoveryReadsPerTurn = 256;
    // A sender is answered at most this often in any second: a flood of
    // probes from one console is not a flood of replies.
    static constexpr u32 kRepliesPerSenderPerSecond = 4;
    static constexpr u32 kReplyWindowMs = 1000;
    // Senders the reply budget remembers; a new one takes the place of the
    // one heard from longest ago.
    static constexpr u32 kRememberedSenders = 64;

    // The waiting discovery datagrams, up to the bound; answers whether any
    // was taken.
    bool ReceiveDiscovery();
    // Every waiting data-port datagram.
    void ReceiveData();
    // One data packet to the console of an occupied slot; false otherwise.
    bool SendData(u32 slot, const FcNetworkMessage& first, const FcNetworkMessage& second);
    // An online session's key: discovery replies carry it from now on.
    void SetSessionKey(const u8* key, const u8* keyId);

    void SetJoinable(bool joinable) { m_joinable = joinable; }
    bool IsJoinable() const { return m_joinable; }
    void SetAdvertisedInfo(u8 playerCount, u32 trackIndex, u32 skillBracket);
    const sSlot& GetSlot(u32 slot) const { return m_slots[slot]; }
    // Frees the slot of a console that left.
    void FreeSlot(u32 slot);
    // Refuses the console of a slot after all (the device had no id for it)
    // and frees the slot.
    void Refuse(u32 slot);
    const u8* GetKeyId() const { return m_console.GetKeyId(); }
    const u8* GetAddressRecord() const { return m_console.GetAddressRecord(); }
    const u16* GetHostName() const { return m_hostName; }

private:
    void TakeProbe(const u8* data, u32 size, const platform::NetEndpoint& from);
    // Whether the sender may be answered now (and counts the answer).
    bool TakeReplyBudget(const platform::NetEndpoint& from);
    void TakeRequest(const u8* data, u32 size, u32 sender);
    void SendRefusal(u32 address);
    // The acceptance of the console of a slot, into the packet buffer.
    void WriteAcceptance(const sSlot& entry);
    // The slot in use of the address, or kSlots.
    u32 SlotOf(u32 address) const;

    FcRleEncoder m_encoder;
    FcRleDecoder m_decoder;
    FcSystemLinkConsole m_console;
    // The session name cut to 19 units and a terminator.
    u16 m_hostName[kSystemLinkNameUnits] = {};
    // "tamo".
    u16 m_secondName[kSystemLinkNameUnits] = {};
    FcUnicodeString m_sessionName;
    u32 m_maxClients = 0;
    sSlot m_slots[kSlots];
    u8 m_advertisedPlayers = 0;
    u32 m_advertisedTrack = 0;
    u32 m_advertisedSkill = 0;
    Callback m_callback = nullptr;
    void* m_context = nullptr;
    bool m_active = false;
    bool m_joinable = false;
    // The session's key came from the online service: consoles that found the
    // session there are admitted, and no discovery reply ever carries the key.
    bool m_serviceKey = false;
    FcNetworkMessage m_packet;
    struct sSender {
        platform::NetEndpoint endpoint;
        u32 window_start = 0;
        u32 replies = 0;
        bool in_use = false;
    };
    sSender m_senders[kRememberedSenders];
};
