#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "platform/files/ReplacingFile.h"

#include <cstdio>
#include <string>

class FcRandomGenerator;
class qcBladeProxy;
class qcClientTrack;
struct qsServerKeyframe;

// What a client would show of the race: a client track with a blade proxy
// per blade of the keyframes, fed every keyframe the console receives and
// updated every frame, with interpolation on (as a client whose server is
// elsewhere has it). The trace only watches: the shared random generator,
// which the proxies draw from, is put back after each of its steps, so a
// race runs the same with and without it. Each frame writes, per blade, the shown position beside
// the newest keyframe's, as CSV:
//   frame,time,blade,shown_x,shown_y,shown_z,server_x,server_y,server_z,server_time
class ProxyTrace {
public:
    ProxyTrace() = default;
    ~ProxyTrace();
    ProxyTrace(const ProxyTrace&) = delete;
    ProxyTrace& operator=(const ProxyTrace&) = delete;

    // False with error naming the file when it cannot be written.
    bool Open(const std::string& path, FcString& error);
    // The race's first keyframe (the proxies start there), then every one.
    void Initialise(const qsServerKeyframe& keyframe);
    void Receive(const qsServerKeyframe& keyframe);
    // One client frame of dt seconds at race time.
    void Frame(double time, float dt);
    // False when a write failed.
    bool Close();

private:
    void EnsureProxies(u32 count);

    platform::ReplacingFile m_file; // the trace takes the old file's place at Close
    bool m_failed = false;
    qcClientTrack* m_track = nullptr;
    qcBladeProxy* m_proxies[8] = {};
    u32 m_count = 0;
    qsServerKeyframe* m_newest = nullptr;
    FcRandomGenerator* m_saved = nullptr;  // the shared generator's state
    u64 m_frame = 0;
};
