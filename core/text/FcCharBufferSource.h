#pragma once

#include "core/text/FcTextSource.h"

// A text source over characters in memory (a terminated text, or a given
// number of characters that may hold no terminator). It does not own them.
class FcCharBufferSource : public FcTextSource {
public:
    explicit FcCharBufferSource(const char* text);
    FcCharBufferSource(const char* text, u32 length);

    bool GetChar(char& c) override;
    void UngetChar() override;
    bool AtEnd() override { return m_position >= m_length; }

    u32 GetPosition() const { return m_position; }

private:
    const char* m_text;
    u32 m_length;
    u32 m_position = 0;
    bool m_canUnget = false;
};
