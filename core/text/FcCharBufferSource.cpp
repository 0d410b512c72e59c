/*
 * Serves characters from memory one at a time, with a single step back after a successful read.
 */
#include "core/text/FcCharBufferSource.h"

#include <cstring>

FcCharBufferSource::FcCharBufferSource(const char* text)
    : m_text(text)
    , m_length(text ? static_cast<u32>(std::strlen(text)) : 0)
{
}

FcCharBufferSource::FcCharBufferSource(const char* text, u32 length)
    : m_text(text)
    , m_length(text ? length : 0)
{
}

bool FcCharBufferSource::GetChar(char& c)
{
    if (m_position >= m_length) {
        // A failed read also cancels the step back, so the last character cannot return once the
        // end was hit.
        m_canUnget = false;
        return false;
    }
    c = m_text[m_position++];
    m_canUnget = true;
    return true;
}

void FcCharBufferSource::UngetChar()
{
    // Only the character read last can go back, and only once.
    if (m_canUnget && m_position > 0) {
        --m_position;
        m_canUnget = false;
    }
}
