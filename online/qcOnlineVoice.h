#pragma once

#include "core/CoreTypes.h"
#include "platform/voice/VoiceEngine.h"

#include <memory>

// The voice engine as the online service manager keeps it: the engine, the
// remote talkers with their priority and mutes per local port, and which
// way voice plays (headsets or the speakers). Every operation does nothing
// while the engine is off.
class qcOnlineVoice {
public:
    static constexpr u32 kLocalTalkers = 4;
    static constexpr u32 kMaxRemoteTalkers = 28;
    static constexpr u32 kNever = platform::voice::kNever;

    struct sRemoteTalker {
        platform::voice::TalkerId id;
        u32 priority[kLocalTalkers] = {kNever, kNever, kNever, kNever};
        u32 muted[kLocalTalkers] = {};
        u32 remote_muted[kLocalTalkers] = {};
    };

    // Makes the engine (backend by the setting "voice") with the parameter
    // record, enables its modes, registers the local talkers: 0 or the
    // failure's code; audio is the sound device's audio object.
    s32 Start(void* audio, platform::voice::Callback* callback);
    // Takes an engine made elsewhere (tests) in place of the setting's.
    s32 Start(std::unique_ptr<platform::voice::Engine> engine, platform::voice::Callback* callback);
    void Release();

    // A remote talker: registered with the engine once per id.
    s32 AddRemoteTalker(const platform::voice::TalkerId& id);
    void RemoveRemoteTalker(const platform::voice::TalkerId& id);
    sRemoteTalker* Find(u8 console, u8 remotePort);
    const sRemoteTalker* Find(u8 console, u8 remotePort) const;
    // The engine's playback priorities of an entry from its own.
    void ApplyRouting(const sRemoteTalker& talker);
    void ApplyAll();

    platform::voice::Engine* GetEngine() const { return engine.get(); }
    u32 GetRemoteCount() const { return remote_count; }

    std::unique_ptr<platform::voice::Engine> engine;
    u32 local_talkers = 0;
    u32 max_remote_talkers = 0;
    u32 remote_count = 0;
    std::unique_ptr<sRemoteTalker[]> remote_talkers;
    u32 speaker_mode = 0;
    u32 active = 0;
};
