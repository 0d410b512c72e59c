#include "core/time/FcFrameClock.h"

#include "core/text/FcCharBufferSink.h"
#include "core/time/FcCycleTimer.h"

#include <cstdio>

namespace {

// Advances one clock by the measured frame.
void AdvanceClock(bool running, bool& skip, u32& total, u32& frameMs, float& frameSeconds, u32 ms, float seconds)
{
    if (!running) {
        frameMs = 0;
        frameSeconds = 0.0f;
    } else if (skip) {
        skip = false;
    } else {
        total += ms;
        frameMs = ms;
        frameSeconds = seconds;
    }
}

// The frame clock starts before main.
const bool g_frameClockStarted = (FcFrameClock::Global(), true);

} // namespace

FcFrameClock& FcFrameClock::Global()
{
    static FcFrameClock clock = [] {
        FcFrameClock started;
        started.Start();
        return started;
    }();
    return clock;
}

void FcFrameClock::Start()
{
    FcCycleTimer& timer = FcCycleTimer::Instance();
    if (!timer.IsCalibrated())
        timer.Calibrate();
    last_count = ReadCycleCounter();
    ms_per_cycle = timer.GetPeriod() * 1000.0;
    seconds_per_cycle = timer.GetPeriod();
}

void FcFrameClock::Tick()
{
    const u32 count = ReadCycleCounter();
    const u32 elapsed = count - last_count;
    u32 ms = static_cast<u32>(static_cast<double>(elapsed) * ms_per_cycle);
    float seconds = static_cast<float>(static_cast<double>(elapsed) * seconds_per_cycle);
    last_count = count;

    // A stall (loading) never steps the simulation by more than 0.1 s.
    if (ms > 100) {
        ms = 100;
        seconds = 0.1f;
    }
    if (fixed_step != 0) {
        ms = fixed_step;
        seconds = static_cast<float>(fixed_step * 0.001);
    }

    AdvanceClock(application_running, application_skip, application_total, application_frame_ms,
                 application_frame_seconds, ms, seconds);
    AdvanceClock(game_running, game_skip, game_total, game_frame_ms, game_frame_seconds, ms, seconds);
}

void FcFrameClock::StartApplicationClock()
{
    if (!application_running) {
        application_running = true;
        application_skip = true;
    }
}

void FcFrameClock::StartGameClock()
{
    if (!game_running) {
        game_running = true;
        game_skip = true;
    }
}

void FormatMinutesSeconds(float seconds, char* buffer, u32 size)
{
    FcCharBufferSink sink(buffer, size);
    // Infinity and times beyond the 32-bit minutes cannot be shown (and would
    // not convert); they read like a negative time.
    if (!(seconds >= 0.0f) || !(seconds < 4294967296.0f)) {
        sink.Write("-.--:--");
        return;
    }
    const u32 whole = static_cast<u32>(seconds);
    u32 minutes = whole / 60;
    const float rest = static_cast<float>(seconds - minutes * 60.0);

    char text[10];
    std::snprintf(text, sizeof text, "%0*.*f", 5, 2, rest);
    // The seconds round to hundredths after the minutes were taken: a time
    // just under a minute would read 0:60.00; carry it into the minutes.
    if (text[0] == '6' && text[1] == '0') {
        ++minutes;
        text[0] = '0';
        text[1] = '0';
    }
    sink.WriteUnsigned(minutes);
    sink.Write(":");
    sink.Write(text);
}
