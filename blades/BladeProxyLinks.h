#pragma once

#include "core/CoreTypes.h"

class FcString;
class FiClass;
class qcBladeProxy;
class qiCameraItem;
class qiProxy;
class qcYoke;
struct qsCameraContext;

// Where the blade proxy meets the camera system and the client session:
// kept in one place, so that the proxy's own code reads plainly and the
// links are easy to rewire as those classes grow.

// What the proxy reads of the client session: its state, whether it plays
// a recording or a time trial, and the network client device's ping. The
// session writes it; tests set it directly.
struct sProxySessionView {
    static constexpr u32 kStateIntro = 6;
    static constexpr u32 kStateRacing = 8;

    u32 client_state = kStateRacing;
    bool playing_recording = false;
    bool time_trial = false;
    // A joining client has a network client device, which knows the ping
    // given at connection (milliseconds; 0 when none was given).
    bool network_client = false;
    u32 ping_ms = 0;
    // The four local players: each one's blade proxy and control record.
    qcBladeProxy* local_proxies[4] = {};
    qcYoke* local_controls[4] = {};
    // The player slots by player index: whether a human controls the slot.
    bool human_player[8] = {};
    // The recording in use: each player's elimination time (negative when
    // the player was not eliminated), the playable range of its frame ring,
    // and how to read its next frame in the playing direction (false at an
    // end). end_of_playback is set when the playback clock clamps.
    float elimination_times[8] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    float playback_earliest = 0.0f;
    float playback_latest = 0.0f;
    bool (*read_recorded_frame)(void* context) = nullptr;
    void* read_context = nullptr;
    bool end_of_playback = false;
};
sProxySessionView& ProxySessionView();

// The control record of the local player whose proxy this is (the last
// match of the four); null for a blade of no local player.
qcYoke* FindLocalControl(const qcBladeProxy& proxy);

// The proxy's own shot state and camera context, made and destroyed with it.
void CreateProxyCameraState(qcBladeProxy& proxy);
void DestroyProxyCameraState(qcBladeProxy& proxy);
// The proxy's own shot back to idle.
void ResetProxyShot(qcBladeProxy& proxy);
// The proxy's own context, filled from its shot state.
const qsCameraContext* GetOwnContext(const qcBladeProxy& proxy);
// The director's context while the director has no focus blade; else null.
const qsCameraContext* GetDirectorContext();
// The director's camera of that name and class; null without a director.
qiCameraItem* DirectorFindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target);
