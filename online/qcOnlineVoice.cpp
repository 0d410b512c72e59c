/*
 * Keeps a voice engine and a packed array of remote talkers, and turns their priorities and mutes
 * into the engine's playback priorities. Start must succeed before talkers can be added; Release
 * returns everything to the off state, and `active` guards the calls that reach the engine. Edits
 * to an entry or to speaker_mode are heard only after ApplyRouting or ApplyAll passes them on.
 */
#include "online/qcOnlineVoice.h"

#include <cstdio>
#include <new>

using namespace platform::voice;

s32 qcOnlineVoice::Start(void* audio, Callback* callback)
{
    EngineParameters parameters;
    parameters.max_remote_talkers = kMaxRemoteTalkers;
    parameters.local_talkers = kLocalTalkers;
    parameters.audio = audio;
    Code code = kFailure;
    std::string error;
    std::unique_ptr<Engine> made = CreateEngine(parameters, code, error);
    if (!made) {
        if (error != "voice is off") {
            std::fprintf(stderr, "voice: %s\n", error.c_str());
        }
        // A code that is not negative would read as success, so kFailure replaces it.
        return code < 0 ? code : kFailure;
    }
    return Start(std::move(made), callback);
}

s32 qcOnlineVoice::Start(std::unique_ptr<Engine> made, Callback* callback)
{
    // A second Start first drops the old engine and its talkers, even when `made` is null.
    Release();
    if (!made) {
        return kFailure;
    }
    engine = std::move(made);
    engine->EnableProcessingMode(Engine::kModeLoopback);
    engine->EnableProcessingMode(Engine::kModeTalker);
    speaker_mode = 0;
    engine->SetCallback(callback);
    local_talkers = kLocalTalkers;
    max_remote_talkers = kMaxRemoteTalkers;
    for (u32 port = 0; port < kLocalTalkers; ++port) {
        engine->RegisterLocalTalker(port);
        engine->SetLocalTalkerMode(port, Engine::kModeTalker);
    }
    remote_talkers.reset(new (std::nothrow) sRemoteTalker[kMaxRemoteTalkers]);
    if (!remote_talkers) {
        Release();
        return kOutOfMemory;
    }
    remote_count = 0;
    active = 1;
    return 0;
}

void qcOnlineVoice::Release()
{
    engine.reset();
    remote_talkers.reset();
    local_talkers = 0;
    max_remote_talkers = 0;
    remote_count = 0;
    speaker_mode = 0;
    active = 0;
}

qcOnlineVoice::sRemoteTalker* qcOnlineVoice::Find(u8 console, u8 remotePort)
{
    for (u32 i = 0; i < remote_count; ++i) {
        if (remote_talkers[i].id.port == remotePort && remote_talkers[i].id.console == console) {
            return &remote_talkers[i];
        }
    }
    return nullptr;
}

const qcOnlineVoice::sRemoteTalker* qcOnlineVoice::Find(u8 console, u8 remotePort) const
{
    return const_cast<qcOnlineVoice*>(this)->Find(console, remotePort);
}

s32 qcOnlineVoice::AddRemoteTalker(const TalkerId& id)
{
    if (!active) {
        return kFailure;
    }
    for (u32 i = 0; i < remote_count; ++i) {
        if (remote_talkers[i].id == id) {
            return 0;
        }
    }
    if (remote_count >= max_remote_talkers) {
        return kFailure;
    }
    // The engine is asked first, so a talker it refuses never enters the array.
    const Code code = engine->RegisterRemoteTalker(id);
    if (code < 0) {
        return code;
    }
    // Removal leaves old data behind the count, so the slot is reset to keep a former talker's
    // mutes from passing to the new one.
    remote_talkers[remote_count] = sRemoteTalker{};
    remote_talkers[remote_count].id = id;
    ++remote_count;
    return 0;
}

void qcOnlineVoice::RemoveRemoteTalker(const TalkerId& id)
{
    if (!active) {
        return;
    }
    for (u32 i = 0; i < remote_count; ++i) {
        if (remote_talkers[i].id == id) {
            // The last entry fills the gap to keep the array packed, so order is not kept and a
            // pointer from an earlier Find may now show another talker.
            remote_talkers[i] = remote_talkers[remote_count - 1];
            --remote_count;
            engine->UnregisterRemoteTalker(id);
            return;
        }
    }
}

void qcOnlineVoice::ApplyRouting(const sRemoteTalker& talker)
{
    if (!active) {
        return;
    }
    // Headsets: each port follows its own priority and mutes, and the speakers are shut off.
    if (speaker_mode == 0) {
        for (u32 port = 0; port < kLocalTalkers; ++port) {
            const bool never = talker.muted[port] != 0 || talker.remote_muted[port] != 0;
            engine->SetPlaybackPriority(talker.id, port, never ? kNever : talker.priority[port]);
        }
        engine->SetPlaybackPriority(talker.id, kSpeakers, kNever);
        return;
    }
    // Speakers: the lowest number among the ports wins, so 3 and 1 with the rest at kNever give 1.
    // One port's mute silences the talker for everybody, since all ports share the speakers.
    u32 best = kNever;
    bool mutedAnywhere = false;
    for (u32 port = 0; port < kLocalTalkers; ++port) {
        engine->SetPlaybackPriority(talker.id, port, kNever);
        best = talker.priority[port] < best ? talker.priority[port] : best;
        mutedAnywhere = mutedAnywhere || talker.muted[port] != 0 || talker.remote_muted[port] != 0;
    }
    engine->SetPlaybackPriority(talker.id, kSpeakers, mutedAnywhere ? kNever : best);
}

void qcOnlineVoice::ApplyAll()
{
    for (u32 i = 0; i < remote_count; ++i) {
        ApplyRouting(remote_talkers[i]);
    }
}
