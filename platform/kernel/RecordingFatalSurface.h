#pragma once

#include "platform/kernel/FatalScreen.h"

#include <string>
#include <vector>

namespace platform {

// A fatal surface that keeps the lines of the last presented frame, as they
// would have been drawn, for tests. Installs itself while it lives.
class RecordingFatalSurface : public FatalSurface {
public:
    struct Line {
        std::int32_t x;
        std::int32_t y;
        std::u16string text;
    };

    explicit RecordingFatalSurface(std::uint32_t width = 640);
    ~RecordingFatalSurface() override;
    RecordingFatalSurface(const RecordingFatalSurface&) = delete;
    RecordingFatalSurface& operator=(const RecordingFatalSurface&) = delete;

    std::uint32_t GetWidth() const override { return m_width; }
    void Clear() override { m_drawing.clear(); }
    void DrawText(std::int32_t x, std::int32_t y, const char16_t* text, std::uint32_t length) override;
    void Present() override;

    const std::vector<Line>& GetPresented() const { return m_presented; }
    std::uint32_t GetPresentCount() const { return m_presentCount; }

private:
    std::uint32_t m_width;
    std::vector<Line> m_drawing;
    std::vector<Line> m_presented;
    std::uint32_t m_presentCount = 0;
};

} // namespace platform
