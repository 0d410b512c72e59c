/*
 * Lines gather in one list and Present copies them to another, so readers never see a half-drawn
 * frame.
 */
#include "platform/kernel/RecordingFatalSurface.h"

namespace platform {

RecordingFatalSurface::RecordingFatalSurface(std::uint32_t width)
    : m_width(width)
{
    SetFatalSurface(this);
}

RecordingFatalSurface::~RecordingFatalSurface()
{
    SetFatalSurface(nullptr);
}

void RecordingFatalSurface::DrawText(std::int32_t x, std::int32_t y, const char16_t* text, std::uint32_t length)
{
    m_drawing.push_back(Line{x, y, std::u16string(text, length)});
}

void RecordingFatalSurface::Present()
{
    // A copy, not a move: without a Clear, the next frame still holds these lines.
    m_presented = m_drawing;
    ++m_presentCount;
}

} // namespace platform
