#pragma once

#include "core/containers/FcArray.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/device/FcSystemLinkConsole.h"
#include "services/network/filters/FcRleDecoder.h"
#include "services/network/filters/FcRleEncoder.h"
#include "services/network/systemlink/FsSystemLinkSessionReply.h"

// The socket side of the system-link client device: it starts this console's
// presence on the network (address, session key, sockets), probes for
// sessions and takes their replies, sends the connection request and data
// packets to its host, and receives the host's packets. Everything it
// receives goes to the device through one callback, as a report of a kind
// and a record, from inside the device's calls on the device's thread.
//
// It takes packets only from its host: a data-port datagram from any other
// address is ignored, and so is a discovery reply whose address record does
// not name the console that sent it.
class fcSystemLinkClientXbox {
public:
    enum ReportKind : u32 {
        kReportData = 1,          // sDataReport: a frame
        kReportSessionFound = 2,  // sSessionReport
        kReportAcceptance = 4,    // sAcceptanceReport; the device ignores it
        kReportRefused = 8,       // no record: the host refused the connection
    };
    struct sDataReport {
        const u8* bytes;
        u32 size;
    };
    struct sSessionReport {
        u8 key_id[kSystemLinkKeyIdBytes];
        u32 round_trip_ms;
        u32 max_clients;
        u32 player_count;
        u32 track_index;
        u32 skill_bracket;
        // Cut to 19 units and a terminator.
        u16 name[kSystemLinkNameUnits];
    };
    struct sAcceptanceReport {
        u8 address[kSystemLinkAddressBytes];
        u32 resolved;
    };
    using Callback = void (*)(void* device, u32 kind, const void* record);

    // The largest number of sessions one search keeps.
    static constexpr u32 kMaxFound = 256;

    // Starts at once; IsStarted tells whether it could.
    fcSystemLinkClientXbox(void* device, Callback callback);
    ~fcSystemLinkClientXbox();
    fcSystemLinkClientXbox(const fcSystemLinkClientXbox&) = delete;
    fcSystemLinkClientXbox& operator=(const fcSystemLinkClientXbox&) = delete;

    bool IsStarted() const { return m_console.IsStarted(); }
    const std::string& GetStartError() const { return m_console.GetStartError(); }
    // Added to the link's time-out on a slow or loaded machine.
    u32 GetLinkGraceMs() const { return m_console.Settings().grace_ms; }

    // False while a search runs (nothing changes); else the found list is
    // emptied and the first probe of a new search goes out.
    bool StartSearch();
    void StopSearch() { m_searching = false; }
    bool IsSearching() const { return m_searching; }
    // The device counts the probes of a search.
    u32& ProbeCount() { return m_probeCount; }
    // One probe of the current search (a new nonce for the first).
    void Probe();

    // One discovery datagram.
    void ReceiveDiscovery();
    // Every waiting data-port datagram.
    void ReceiveData();

    // Registers the session's key, resolves the host's address record and
    // sends the connection request; false when any step fails.
    bool Connect(const FcNetworkSessionInfo* info, u32 tag);
    // The same for the found session of that key id; false when no found
    // session has it.
    bool ConnectToFound(const u8* keyId);
    // The last connection's request once more, as it was first sent; false
    // when there is no connection.
    bool ResendRequest();
    // One data packet to the host; false when it cannot be built or sent.
    bool SendData(const FcNetworkMessage& first, const FcNetworkMessage& second);

    // The session of the last connection (all zero before one).
    const FcNetworkSessionInfo& GetHostSession() const { return m_hostSession; }
    u32 GetConnectTag() const { return m_connectTag; }
    u32 GetHostAddress() const { return m_hostAddress; }
    u32 GetFoundCount() const { return m_found.count; }
    // Nothing on this platform measures them.
    u32 GetLinkValue1() const { return m_linkValues[0]; }
    u32 GetLinkValue2() const { return m_linkValues[1]; }
    float GetLinkValue3() const { return m_linkValue3; }

private:
    bool ConnectTo(const FcNetworkSessionInfo& session);
    void ForgetHost();
    void Report(u32 kind, const void* record) { m_callback(m_device, kind, record); }
    void TakeReply(const u8* data, u32 size, const platform::NetEndpoint& from);
    void TakeDataPacket(const u8* data, u32 size);

    void* m_device;
    Callback m_callback;
    FcSystemLinkConsole m_console;
    // "tamo", the name every request carries.
    u16 m_ownName[kSystemLinkNameUnits] = {};
    FcNetworkSessionInfo m_hostSession;
    bool m_hostKeyRegistered = false;
    u8 m_hostKeyId[kSystemLinkKeyIdBytes] = {};
    u32 m_hostAddress = 0;
    u32 m_connectTag = 0;
    u8 m_nonce[kSystemLinkNonceBytes] = {};
    // No reply is taken before the first nonce is drawn.
    bool m_nonceDrawn = false;
    u32 m_probeTime = 0;
    u32 m_probeCount = 0;
    bool m_searching = false;
    FcArray<FsSystemLinkSessionReply> m_found;
    u32 m_linkValues[2] = {};
    float m_linkValue3 = 0.0f;
    FcRleEncoder m_encoder;
    FcRleDecoder m_decoder;
    FcNetworkMessage m_packet;
    // The request of the current connection, kept for its repeats.
    u8 m_request[kSystemLinkConnectRequestBytes] = {};
    u32 m_requestSize = 0;
};
