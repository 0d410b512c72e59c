#pragma once

#include "core/CoreTypes.h"

// Turns the processor's cycle counter into milliseconds for code that
// measures intervals (keep-alives, resends, time-outs). One static instance,
// calibrated on first use.
class FcCycleTimer {
public:
    static FcCycleTimer& Instance();

    // Stores the counter's rate and period.
    void Calibrate();
    bool IsCalibrated() const { return m_calibrated; }

    // The whole counter in milliseconds, truncated, low 32 bits (wraps after
    // about 49.7 days).
    u32 GetTimeMs() const;

    double GetRate() const { return m_rate; }
    double GetPeriod() const { return m_period; }

private:
    double m_rate = 0.0;
    double m_period = 0.0;
    bool m_calibrated = false;
};

// Milliseconds since the counter started; calibrates the timer on first use.
// Differences are meant to be taken in unsigned 32-bit arithmetic.
u32 GetEngineTimeMs();

// The low 32 bits of the cycle counter.
u32 ReadCycleCounter();
