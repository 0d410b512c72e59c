#pragma once

#include "core/CoreTypes.h"

// Measures the time between two frames and keeps two accumulated clocks: the
// application clock and the game clock (stopped while a race is paused). One
// global record, started before main and ticked once a frame; its owners
// start and stop the clocks and set the fixed step directly on it.
struct FcFrameClock {
    // The global record.
    static FcFrameClock& Global();

    // Calibrates the cycle timer when needed, takes the counter and caches the
    // conversion factors.
    void Start();

    // Measures the frame since the previous tick (modulo 2^32 cycles),
    // clamps it to 100 ms, replaces it by the fixed step when one is set, and
    // advances each running clock (a clock just started skips one tick).
    void Tick();

    // Starting a running clock changes nothing; starting a stopped one makes
    // its first tick count as zero time.
    void StartApplicationClock();
    void StopApplicationClock() { application_running = false; }
    void StartGameClock();
    void StopGameClock() { game_running = false; }

    u32 application_total = 0;
    u32 game_total = 0;
    u32 application_frame_ms = 0;
    float application_frame_seconds = 0.0f;
    u32 game_frame_ms = 0;
    float game_frame_seconds = 0.0f;
    u32 last_count = 0;
    bool application_running = false;
    bool game_running = false;
    bool application_skip = false;
    bool game_skip = false;
    u32 fixed_step = 0; // when not 0, every tick counts as this many ms

    double ms_per_cycle = 0.0;
    double seconds_per_cycle = 0.0;
};

// Minutes, ":" and the seconds with two decimals, zero-padded to five
// characters (83.25 gives "1:23.25"); "-.--:--" for a negative time or NaN.
// At most size - 1 characters and always a terminator.
void FormatMinutesSeconds(float seconds, char* buffer, u32 size);
