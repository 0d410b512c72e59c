/*
 * Answers the radio chatter's questions about the client session, its blades and the camera
 * director by reading their live state at each call. Blades are handed out as speakers, one fixed
 * object per player slot inside this class, and SpeakerOf is the one place that points a speaker
 * at its slot's present proxy. A speaker answers with defaults while its proxy is null, and its
 * pointer is only as fresh as the last SpeakerOf call for that slot.
 */
#include "client/session/qcClientRadio.h"

#include "blades/qcBladeProxy.h"
#include "cameras/qcCameraDirector.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"

// m_speakers has a fixed length of 8 while SpeakerOf checks slots against kPlayerSlots, so a
// larger slot count would index past the array.
static_assert(qcClient::kPlayerSlots == 8, "one speaker per player slot");

qcClientRadio::qcClientRadio(const qcClient& client) : m_client(client) {}

FcVector qcClientRadio::tSpeaker::GetPosition() const
{
    return proxy != nullptr ? proxy->display_state.position : FcVector();
}

FcQuaternion qcClientRadio::tSpeaker::GetOrientation() const
{
    return proxy != nullptr ? proxy->display_state.orientation : FcQuaternion();
}

u32 qcClientRadio::tSpeaker::GetPlayerIndex() const
{
    return proxy != nullptr ? proxy->player_index : 0;
}

bool qcClientRadio::tSpeaker::IsLocalPlayer() const
{
    return proxy != nullptr && proxy->IsLocalHuman();
}

u32 qcClientRadio::tSpeaker::GetPowerMove() const
{
    return proxy != nullptr ? proxy->display_state.power_move : 0;
}

const qiRadioSpeaker* qcClientRadio::SpeakerOf(u32 slot) const
{
    if (slot >= qcClient::kPlayerSlots) {
        return nullptr;
    }
    const qcClientPlayer* player = m_client.players[slot];
    m_speakers[slot].proxy = player != nullptr ? player->proxy : nullptr;
    return m_speakers[slot].proxy != nullptr ? &m_speakers[slot] : nullptr;
}

u32 qcClientRadio::GetClientState() const
{
    return m_client.state;
}

bool qcClientRadio::GetPlayer(u32 index, u32& character, const qiRadioSpeaker*& proxy) const
{
    const qcClientPlayer* player = m_client.GetPlayer(index);
    if (player == nullptr) {
        return false;
    }
    // A seated player without a blade still counts: the call returns true with a null proxy, while
    // a false return leaves both outputs untouched.
    character = player->profile.character;
    proxy = SpeakerOf(index);
    return true;
}

u32 qcClientRadio::GetProxyCount() const
{
    return qcClient::kPlayerSlots;
}

const qiRadioSpeaker* qcClientRadio::GetProxy(u32 index) const
{
    return SpeakerOf(index);
}

u32 qcClientRadio::GetDirectorMode() const
{
    const qcCameraDirector* director = qcCameraDirector::Get();
    return director != nullptr ? director->mode : 0;
}

const qiRadioSpeaker* qcClientRadio::GetDirectorFocus() const
{
    const qcCameraDirector* director = qcCameraDirector::Get();
    if (director == nullptr || director->shot_state.target == nullptr) {
        return nullptr;
    }
    for (u32 i = 0; i < qcClient::kPlayerSlots; ++i) {
        const qiRadioSpeaker* speaker = SpeakerOf(i);
        // SpeakerOf has just refreshed this slot's proxy, so the comparison is with the blade the
        // slot has now.
        if (speaker != nullptr && static_cast<const qiProxy*>(m_speakers[i].proxy) == director->shot_state.target) {
            return speaker;
        }
    }
    return nullptr;
}

const qiProxy* qcClientRadio::ProxyOf(const qiRadioSpeaker* speaker)
{
    const tSpeaker* own = dynamic_cast<const tSpeaker*>(speaker);
    return own != nullptr ? own->proxy : nullptr;
}
