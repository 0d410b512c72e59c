#pragma once

#include "core/CoreTypes.h"
#include "services/network/FiNetworkListener.h"

#include <string>
#include <vector>

class FcNetworkMessage;

// What a soak's consoles say to each other, and the check of what arrives.
//
// Every soak message is an id and one Nat32: data (the message's number,
// 1, 2, 3 ... each sent reliably once), tick (unreliable, every frame, so
// that acknowledgements travel at once), done (the number of data messages
// received, all of them once and in order) and quit (the client may go).
namespace soak {

constexpr u8 kData = 40;
constexpr u8 kTick = 41;
constexpr u8 kDone = 42;
constexpr u8 kQuit = 43;

void Write(FcNetworkMessage& message, u8 id, u32 value);

// The receiving end of one direction: data messages must arrive exactly once
// and in order.
class Stream {
public:
    void Take(u32 number);
    u32 GetReceived() const { return m_next - 1; }
    bool IsBroken() const { return !m_fault.empty(); }
    const std::string& GetFault() const { return m_fault; }
    void Restart() { m_next = 1; m_fault.clear(); }

private:
    u32 m_next = 1;
    std::string m_fault;
};

// A listener that keeps what a console hears: the device's events and the
// soak messages, with the client id of the sender on a host.
class Listener : public FiNetworkListener {
public:
    struct sHeard {
        u8 client;
        u8 id;
        u32 value;
    };
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override { Hear(0xFF, id, reader); }
    void OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader) override { Hear(clientId, id, reader); }
    // What was heard since the last call.
    std::vector<sHeard> Take();

private:
    void Hear(u8 client, u8 id, fcNetworkMessageReader& reader);
    std::vector<sHeard> m_heard;
};

} // namespace soak
