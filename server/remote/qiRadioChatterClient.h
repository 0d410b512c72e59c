#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"

// What the radio chatter reads of a blade proxy: where the blade is and
// which way it faces, whose it is, and its blade state's power move.
class qiRadioSpeaker {
public:
    virtual ~qiRadioSpeaker() = default;
    virtual FcVector GetPosition() const = 0;
    virtual FcQuaternion GetOrientation() const = 0;
    virtual u32 GetPlayerIndex() const = 0;
    // The proxy's player is a human player of this console.
    virtual bool IsLocalPlayer() const = 0;
    virtual u32 GetPowerMove() const = 0;
};

// What the radio chatter reads of the client session and of the camera
// director. The client session implements it and hands it to the chatter.
class qiRadioChatterClient {
public:
    // Client states of replay playback.
    static constexpr u32 kStateReplay = 10;
    static constexpr u32 kStateReplayPaused = 11;

    virtual ~qiRadioChatterClient() = default;
    virtual u32 GetClientState() const = 0;
    // The player of that place (0 to 7): false when there is none;
    // otherwise its character index and its blade proxy (null when it has
    // none).
    virtual bool GetPlayer(u32 index, u32& character, const qiRadioSpeaker*& proxy) const = 0;
    // The client's blade proxies, in its order.
    virtual u32 GetProxyCount() const = 0;
    virtual const qiRadioSpeaker* GetProxy(u32 index) const = 0;
    // The camera director's mode (0 when there is no director) and the
    // proxy it follows (null for none).
    virtual u32 GetDirectorMode() const = 0;
    virtual const qiRadioSpeaker* GetDirectorFocus() const = 0;
};
