/*
 * Appends text into a fixed buffer, dropping what does not fit and terminating after each write.
 */
#include "core/text/FcCharBufferSink.h"

FcCharBufferSink::FcCharBufferSink(char* buffer, u32 size)
    : m_start(size != 0 ? buffer : nullptr)
    , m_current(m_start)
    , m_last(m_start ? buffer + size - 1 : nullptr)
{
    if (m_current)
        *m_current = '\0';
}

void FcCharBufferSink::Write(const char* text)
{
    if (!m_current)
        return;
    if (text) {
        // Size 4 and "abcdef" keep "abc".
        while (*text != '\0' && m_current < m_last)
            *m_current++ = *text++;
    }
    *m_current = '\0';
}
