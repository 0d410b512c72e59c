#pragma once

#include "core/text/FcTextSink.h"

// A sink over a caller's fixed character buffer (time displays, HUD counters,
// menu values). The buffer always holds a terminated text of at most size - 1
// characters: everything written so far, cut where it no longer fits.
class FcCharBufferSink : public FcTextSink {
public:
    // The buffer is terminated at once, so it holds a text even before the
    // first write. A buffer of size 0 (or null) receives nothing at all.
    FcCharBufferSink(char* buffer, u32 size);

    void Write(const char* text) override;

    const char* GetText() const { return m_start; }
    u32 GetLength() const { return static_cast<u32>(m_current - m_start); }

private:
    char* m_start;
    char* m_current;
    char* m_last; // reserved for the terminator
};
