/*
 * Passes each read to the wrapped file, then weighs the new position against the last one reported
 * to decide whether the listener is told.
 */
#include "core/files/FcProgressInputFile.h"

#include "core/files/FiProgressListener.h"

#include <cmath>

FcProgressInputFile::FcProgressInputFile(FiInputFile* file, FiProgressListener* listener, u32 minimumStep)
    : m_minimumStep(minimumStep), m_file(file), m_listener(listener)
{
}

bool FcProgressInputFile::Read(void* buffer, u32 size)
{
    if (!m_file->Read(buffer, size)) {
        return false;
    }
    const u32 position = m_file->Tell();
    if (m_file->IsEnd()) {
        Report(100.0f);
        return true;
    }
    // The distance is taken either way, since a seek may have moved the position back and an
    // unsigned difference would wrap. With a minimum step of 10 and a last position of 100, 110
    // reports nothing and 111 does.
    const u32 moved = position > m_lastPosition ? position - m_lastPosition : m_lastPosition - position;
    if (moved > m_minimumStep) {
        m_lastPosition = position;
        const float percent = static_cast<float>(position) * 100.0f / static_cast<float>(m_file->GetSize());
        // An empty file gives no number, and no report.
        if (!std::isnan(percent)) {
            Report(percent);
        }
    }
    return true;
}

void FcProgressInputFile::Report(float percent)
{
    if (m_listener != nullptr) {
        m_listener->OnProgress(percent);
    }
}
