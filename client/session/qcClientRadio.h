#pragma once

#include "core/CoreTypes.h"
#include "server/remote/qiRadioChatterClient.h"

class qcBladeProxy;
class qcClient;
class qiProxy;

// What the race's radio chatter reads of the client session: the players'
// pilots and blade proxies, the client state and the camera director. The
// session makes one beside the chatter when a track loads and frees it with
// the chatter.
class qcClientRadio final : public qiRadioChatterClient {
public:
    explicit qcClientRadio(const qcClient& client);
    qcClientRadio(const qcClientRadio&) = delete;
    qcClientRadio& operator=(const qcClientRadio&) = delete;

    u32 GetClientState() const override;
    bool GetPlayer(u32 index, u32& character, const qiRadioSpeaker*& proxy) const override;
    // One entry per player slot; slots without a blade give null.
    u32 GetProxyCount() const override;
    const qiRadioSpeaker* GetProxy(u32 index) const override;
    u32 GetDirectorMode() const override;
    const qiRadioSpeaker* GetDirectorFocus() const override;

    // The blade proxy a speaker of this session stands for (null for none).
    static const qiProxy* ProxyOf(const qiRadioSpeaker* speaker);

private:
    // A player slot's blade as the chatter sees it; the proxy is looked up
    // afresh on every question, since blades come and go with players.
    class tSpeaker final : public qiRadioSpeaker {
    public:
        FcVector GetPosition() const override;
        FcQuaternion GetOrientation() const override;
        u32 GetPlayerIndex() const override;
        bool IsLocalPlayer() const override;
        u32 GetPowerMove() const override;

        const qcBladeProxy* proxy = nullptr;
    };
    // The speaker of a player slot with its proxy brought up to date (null
    // without a blade).
    const qiRadioSpeaker* SpeakerOf(u32 slot) const;

    const qcClient& m_client;
    mutable tSpeaker m_speakers[8];
};
