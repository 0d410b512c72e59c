/*
 * Finds system-link sessions and carries the client's side of one connection. A search runs from
 * StartSearch through Probe to TakeReply, which keeps each new session so that ConnectToFound can
 * later join it by key id alone. Both ways of connecting end in ConnectTo, which sets the host
 * address; until then incoming data packets are dropped and SendData fails. ForgetHost undoes a
 * connection, before a new one, after a failed one and on destruction. Outgoing packets are built
 * in the one m_packet buffer, so each is sent or copied out before the next is written.
 */
#include "services/network/device/fcSystemLinkClientXbox.h"

#include "platform/kernel/CycleSource.h"
#include "platform/net/SessionKeys.h"
#include "services/network/systemlink/FcSystemLinkFrame.h"
#include "services/network/systemlink/FsSystemLinkAcceptance.h"
#include "services/network/systemlink/FsSystemLinkConnectRequest.h"
#include "services/network/systemlink/FsSystemLinkProbe.h"

#include <cstring>

namespace {

constexpr char kOwnName[] = "tamo";

} // namespace

fcSystemLinkClientXbox::fcSystemLinkClientXbox(void* device, Callback callback)
    : m_device(device), m_callback(callback)
{
    for (u32 i = 0; kOwnName[i] != 0; ++i) {
        m_ownName[i] = static_cast<u8>(kOwnName[i]);
    }
    // A failed start raises nothing here; ConnectTo checks IsStarted before it does anything else.
    m_console.Start();
}

fcSystemLinkClientXbox::~fcSystemLinkClientXbox()
{
    ForgetHost();
    m_console.Stop();
}

void fcSystemLinkClientXbox::ForgetHost()
{
    // Unregisters only a key that ConnectTo registered, so a second call is harmless. Clearing the
    // address and the request size is what makes the send and receive methods see no connection.
    if (m_hostKeyRegistered) {
        platform::SessionKeys::Instance().Unregister(m_hostKeyId);
        m_hostKeyRegistered = false;
    }
    m_hostAddress = 0;
    m_requestSize = 0;
}

bool fcSystemLinkClientXbox::StartSearch()
{
    if (m_searching) {
        return false;
    }
    m_searching = true;
    m_found.count = 0;
    // The zero count makes Probe draw a new nonce, so replies to an earlier search no longer
    // match.
    m_probeCount = 0;
    Probe();
    return true;
}

void fcSystemLinkClientXbox::Probe()
{
    if (m_probeCount == 0) {
        // Probes sent while the count is above zero reuse this nonce, so a reply to an earlier
        // probe of the same search still matches. If the draw fails the probe still goes out, but
        // TakeReply drops the answers.
        m_nonceDrawn = platform::KernelRandomBytes(m_nonce, sizeof(m_nonce));
    }
    FsSystemLinkProbe probe;
    std::memcpy(probe.nonce, m_nonce, sizeof(m_nonce));
    m_packet.Reset();
    probe.Write(m_packet);
    m_console.Sockets().SendProbe(m_packet.GetData(), m_packet.GetSize());
    m_probeTime = platform::GetTickMs();
}

void fcSystemLinkClientXbox::ReceiveDiscovery()
{
    m_console.ReceiveDiscovery(
        [this](const u8* data, u32 size, const platform::NetEndpoint& from) { TakeReply(data, size, from); });
}

void fcSystemLinkClientXbox::TakeReply(const u8* data, u32 size, const platform::NetEndpoint& from)
{
    FsSystemLinkSessionReply reply;
    if (!m_nonceDrawn || !reply.Read(data, size) || !reply.IsAnswerTo(m_nonce)) {
        return;
    }
    // The reply must come from the console it names.
    u32 named = 0;
    if (!platform::NetAddressRecord::AddressOf(reply.host_address, named) || named != from.address) {
        return;
    }
    if (m_found.count >= kMaxFound) {
        return;
    }
    // Repeated probes bring the same session again; its key id marks it as known, so one search
    // stores and reports it once.
    for (const FsSystemLinkSessionReply& known : m_found) {
        if (std::memcmp(known.key_id, reply.key_id, sizeof(reply.key_id)) == 0) {
            return;
        }
    }
    if (m_found.Add(reply) == nullptr) {
        return;
    }
    sSessionReport report{};
    std::memcpy(report.key_id, reply.key_id, sizeof(report.key_id));
    // Counted from the latest probe: sent at tick 5000 and answered at 5012, this gives 12. The
    // unsigned difference also holds when the tick count wraps.
    report.round_trip_ms = platform::GetTickMs() - m_probeTime;
    report.max_clients = reply.max_clients;
    report.player_count = reply.player_count;
    report.track_index = reply.track_index;
    report.skill_bracket = reply.skill_bracket;
    std::memcpy(report.name, reply.session_name, sizeof(report.name));
    // A received name may fill all 20 units without a terminator; overwriting the last one leaves
    // 19.
    report.name[kSystemLinkNameUnits - 1] = 0;
    Report(kReportSessionFound, &report);
}

void fcSystemLinkClientXbox::ReceiveData()
{
    m_console.ReceiveData([this](const u8* data, u32 size, const platform::NetEndpoint& from) {
        // Only the host's packets count; before a connection, none does.
        if (m_hostAddress != 0 && from.address == m_hostAddress && from.port == m_console.Settings().data_port) {
            TakeDataPacket(data, size);
        }
        return true;
    });
}

void fcSystemLinkClientXbox::TakeDataPacket(const u8* data, u32 size)
{
    u8 type = 0;
    if (!ReadSystemLinkPacketType(data, size, type)) {
        return;
    }
    if (IsSystemLinkRefusal(data, size)) {
        Report(kReportRefused, nullptr);
        return;
    }
    if (type == kSystemLinkAcceptance) {
        FsSystemLinkAcceptance acceptance;
        sAcceptanceReport report{};
        if (acceptance.Read(data, size) &&
            platform::NetAddressRecord::Resolve(acceptance.address, m_hostKeyId, report.resolved)) {
            std::memcpy(report.address, acceptance.address, sizeof(report.address));
            Report(kReportAcceptance, &report);
        }
        return;
    }
    const u8* frame = nullptr;
    u32 frameSize = 0;
    if (type == kSystemLinkData && FcSystemLinkFrame::ReadPacket(data, size, frame, frameSize)) {
        // The record lives on the stack, so its pointer is good only during the callback.
        const sDataReport report{frame, frameSize};
        Report(kReportData, &report);
    }
    // A refusal is reported above: the console says why it cannot join.
}

bool fcSystemLinkClientXbox::ConnectTo(const FcNetworkSessionInfo& session)
{
    if (!m_console.IsStarted()) {
        return false;
    }
    // From here the old connection is gone, even if a later step fails.
    ForgetHost();
    if (!platform::SessionKeys::Instance().Register(session.key_id, session.key)) {
        return false;
    }
    // Noted before the steps that can still fail, so that ForgetHost can unregister the key.
    m_hostKeyRegistered = true;
    std::memcpy(m_hostKeyId, session.key_id, sizeof(m_hostKeyId));
    u32 address = 0;
    if (!platform::NetAddressRecord::Resolve(session.host_address, session.key_id, address)) {
        ForgetHost();
        return false;
    }
    m_hostAddress = address;

    FsSystemLinkConnectRequest request;
    std::memcpy(request.key_id, m_console.GetKeyId(), sizeof(request.key_id));
    std::memcpy(request.key, m_console.GetKey(), sizeof(request.key));
    std::memcpy(request.address, m_console.GetAddressRecord(), sizeof(request.address));
    std::memcpy(request.name, m_ownName, sizeof(request.name));
    m_packet.Reset();
    request.Write(m_packet);
    // The copy below reads exactly this many bytes, so a packet of another size must not reach it.
    if (m_packet.Failed() || m_packet.GetSize() != sizeof(m_request)) {
        ForgetHost();
        return false;
    }
    // Kept apart from m_packet, which Probe and SendData overwrite. The host repeats its
    // acceptance only for a request with the same key, key id and name, so ResendRequest must send
    // these bytes unchanged.
    std::memcpy(m_request, m_packet.GetData(), sizeof(m_request));
    m_requestSize = sizeof(m_request);
    m_console.Sockets().SendData(m_request, m_requestSize, m_hostAddress);
    return true;
}

bool fcSystemLinkClientXbox::ResendRequest()
{
    if (m_hostAddress == 0 || m_requestSize == 0) {
        return false;
    }
    return m_console.Sockets().SendData(m_request, m_requestSize, m_hostAddress);
}

bool fcSystemLinkClientXbox::Connect(const FcNetworkSessionInfo* info, u32 tag)
{
    // A null session leaves the current connection untouched.
    if (info == nullptr) {
        return false;
    }
    m_hostSession = *info;
    m_connectTag = tag;
    return ConnectTo(*info);
}

bool fcSystemLinkClientXbox::ConnectToFound(const u8* keyId)
{
    for (const FsSystemLinkSessionReply& found : m_found) {
        if (std::memcmp(found.key_id, keyId, sizeof(found.key_id)) != 0) {
            continue;
        }
        FcNetworkSessionInfo session;
        std::memcpy(session.key_id, found.key_id, sizeof(session.key_id));
        std::memcpy(session.key, found.key, sizeof(session.key));
        std::memcpy(session.host_address, found.host_address, sizeof(session.host_address));
        std::memcpy(session.name, found.session_name, sizeof(session.name));
        std::memcpy(session.second_name, found.host_name, sizeof(session.second_name));
        m_hostSession = session;
        m_connectTag = 0;
        return ConnectTo(session);
    }
    return false;
}

bool fcSystemLinkClientXbox::SendData(const FcNetworkMessage& first, const FcNetworkMessage& second)
{
    if (m_hostAddress == 0) {
        return false;
    }
    m_packet.Reset();
    // The chain stops at the first failure, so a packet that could not be fully written is not
    // sent.
    return FcSystemLinkFrame::WritePacket(m_packet, first, second) && !m_packet.Failed() &&
           m_console.Sockets().SendData(m_packet.GetData(), m_packet.GetSize(), m_hostAddress);
}
