/*
 * Builds the soak's messages and judges what arrives: Listener turns each incoming message into an
 * sHeard record and queues it until Take hands over the queue, while Stream holds data numbers
 * against the one due.
 */
#include "tools/netsoak/SoakStream.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"

#include <utility>

namespace soak {

void Write(FcNetworkMessage& message, u8 id, u32 value)
{
    message.Reset();
    message.type = id;
    message.Nat8(id);
    message.Nat32(value);
}

void Stream::Take(u32 number)
{
    // The first fault stays until Restart: after 1, 2, 4, a late 3 changes nothing.
    if (!m_fault.empty()) {
        return;
    }
    if (number != m_next) {
        m_fault = "data message " + std::to_string(number) + " arrived when " + std::to_string(m_next) + " was due";
        return;
    }
    ++m_next;
}

void Listener::Hear(u8 client, u8 id, fcNetworkMessageReader& reader)
{
    sHeard heard{client, id, 0};
    if (id == kConnectionLost) {
        // No body.
    } else if (id <= kConsoleLeft) {
        u8 value = 0;
        reader.Get(&value);
        heard.value = value;
    } else {
        reader.Get(&heard.value);
    }
    m_heard.push_back(heard);
}

std::vector<Listener::sHeard> Listener::Take()
{
    return std::exchange(m_heard, {});
}

} // namespace soak
