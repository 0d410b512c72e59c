#pragma once

// Fixtures of the race HUD's tests: racers with blades, a round circuit of AI
// sections that is the current track while it lives, and the sound device
// that names every cue it plays.
#include "blades/qcBladeProxy.h"
#include "client/hud/qcRaceHud.h"
#include "client/session/qcClientPlayer.h"
#include "core/maths/FcPlane.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "tests/support/tsNamedSoundDevice.h"

#include <cmath>
#include <vector>

// A racing player and its blade: character, place and lap as given.
struct tHudRacer {
    qcClientPlayer* player = qcClientPlayer::Create();
    qcBladeProxy* proxy = qcBladeProxy::Create();

    explicit tHudRacer(u32 character = 0, const char* name = "racer")
    {
        player->state = qiPlayer::kStateRacing;
        player->proxy = proxy;
        player->profile.character = character;
        player->profile.name = name;
        player->lap_data.lap_count = -1;
    }
    ~tHudRacer()
    {
        player->Destroy();
        proxy->Destroy();
    }
    tHudRacer(const tHudRacer&) = delete;
    tHudRacer& operator=(const tHudRacer&) = delete;

    qsBladeState& Blade() { return proxy->display_state; }
};

// A circuit of n AI sections round a circle of the given radius (world
// units) in the x-z plane, travelled counter-clockwise seen from above,
// width world units wide between its walls; current while it lives.
class tRingTrack {
public:
    tRingTrack(u32 n, float radius, float width) : m_previous(qcCommonTrack::GetCurrent())
    {
        m_track = qcCommonTrack::Create();
        const float inner = radius - width * 0.5f;
        const float outer = radius + width * 0.5f;
        for (u32 i = 0; i < n; ++i) {
            const float a0 = Angle(i, n);
            const float a1 = Angle(i + 1, n);
            const float am = (a0 + a1) * 0.5f;
            qcAISegment* s = qcAISegment::Create();
            const FcVector radial{std::cos(am), 0.0f, std::sin(am)};
            const FcVector innerPoint{inner * std::cos(a0), 0.0f, inner * std::sin(a0)};
            const FcVector outerPoint{outer * std::cos(a0), 0.0f, outer * std::sin(a0)};
            const FcVector t0{-std::sin(a0), 0.0f, std::cos(a0)};
            const FcVector t1{-std::sin(a1), 0.0f, std::cos(a1)};
            const FcVector p1{radius * std::cos(a1), 0.0f, radius * std::sin(a1)};
            const FcVector p0{radius * std::cos(a0), 0.0f, radius * std::sin(a0)};
            const FcVector minusRadial{-radial.x, 0.0f, -radial.z};
            const FcVector minusT1{-t1.x, 0.0f, -t1.z};
            s->planes.Add(Plane({0, 1, 0}, FcVector{0, -5.0f, 0}));
            s->planes.Add(Plane(radial, innerPoint));
            s->planes.Add(Plane({0, -1, 0}, FcVector{0, 5.0f, 0}));
            s->planes.Add(Plane(minusRadial, outerPoint));
            s->planes.Add(Plane(minusT1, p1));
            s->planes.Add(Plane(t0, p0));
            sections.push_back(s);
        }
        for (u32 i = 0; i < n; ++i) {
            sections[i]->p_next = sections[(i + 1) % n];
            sections[(i + 1) % n]->p_prev = sections[i];
        }
        float z = 0.0f;
        for (u32 i = 0; i < n; ++i) {
            sections[i]->length = sections[i]->ComputeLength();
            sections[i]->start_z = z;
            sections[i]->ring_index = i;
            z += sections[i]->length;
            m_track->section_ring.Add(sections[i]);
            m_track->section_starts.Add(sections[i]->start_z);
        }
        m_track->ai_track_length = z;
        m_track->half_track_length = z * 0.5f;
        m_track->ai_start_finish_z = 0.0f;
        qcCommonTrack::SetCurrent(m_track);
    }
    ~tRingTrack()
    {
        qcCommonTrack::SetCurrent(m_previous);
        m_track->section_ring.count = 0;
        m_track->section_starts.count = 0;
        m_track->Destroy();
        for (qcAISegment* s : sections) {
            s->Destroy();
        }
    }
    tRingTrack(const tRingTrack&) = delete;
    tRingTrack& operator=(const tRingTrack&) = delete;

    // Puts a blade at fraction t of section i, on the centre line, facing
    // along the track (or against it).
    void Place(tHudRacer& racer, u32 i, float t, bool backwards = false) const
    {
        qcAISegment* s = sections[i];
        racer.proxy->cursor.p_segment = s;
        racer.proxy->cursor.t = t;
        racer.proxy->cursor.lap_distance = s->start_z + t * s->length;
        FcVector p;
        s->EvaluatePoint(0.5f, 0.5f, t, p);
        racer.Blade().position = p;
        const float a = std::atan2(p.z, p.x);
        // Heading about y: forward (sin h, 0, cos h) along the tangent.
        const FcVector tangent{-std::sin(a), 0.0f, std::cos(a)};
        float heading = std::atan2(tangent.x, tangent.z);
        if (backwards) {
            heading += 3.14159265f;
        }
        racer.Blade().orientation.SetFromEuler(heading, 0.0f, 0.0f);
    }

    qcCommonTrack* Track() const { return m_track; }
    std::vector<qcAISegment*> sections;

private:
    static float Angle(u32 i, u32 n) { return 6.2831853f * static_cast<float>(i) / static_cast<float>(n); }
    static FcPlane Plane(const FcVector& n, const FcVector& through)
    {
        FcPlane plane;
        plane.Set(n, -(n.x * through.x + n.y * through.y + n.z * through.z));
        return plane;
    }

    qcCommonTrack* m_previous;
    qcCommonTrack* m_track;
};

// The named sound device as the program's while it lives.
class tHudSound {
public:
    tHudSound() : m_previous(GetSoundDevice()) { SetSoundDevice(&device); }
    ~tHudSound() { SetSoundDevice(m_previous); }
    tHudSound(const tHudSound&) = delete;
    tHudSound& operator=(const tHudSound&) = delete;
    tsNamedSoundDevice device;

private:
    FiSoundDevice* m_previous;
};

// The program's localised texts for a test's lifetime: none (every key shows
// as itself) or a language file of the content; put back afterwards.
class tHudTexts {
public:
    explicit tHudTexts(const char* file = nullptr) : m_saved(GetLocalisedStringRegistry().map)
    {
        FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
        registry.map.Clear();
        if (file != nullptr) {
            EXPECT_TRUE(registry.Load(FcString(file))) << file;
        }
    }
    ~tHudTexts() { GetLocalisedStringRegistry().map = m_saved; }
    tHudTexts(const tHudTexts&) = delete;
    tHudTexts& operator=(const tHudTexts&) = delete;

private:
    FcMap<u32, FcString> m_saved;
};
