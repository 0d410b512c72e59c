/*
 * Gives a fatal error a place to print and a way to end the process. Text drawn on the default
 * surface is turned into UTF-8 and gathered until Present writes it out in one go. The chosen
 * surface and the end hook are plain globals without a lock.
 */
#include "platform/kernel/FatalScreen.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The display of a console that no longer has one: each presented frame is
// written to standard error, one line per drawn text.
class StderrFatalSurface : public FatalSurface {
public:
    std::uint32_t GetWidth() const override { return 640; }
    void Clear() override { m_frame.clear(); }
    void DrawText(std::int32_t, std::int32_t, const char16_t* text, std::uint32_t length) override
    {
        m_frame += Utf16ToUtf8(text, length);
        m_frame += '\n';
    }
    void Present() override
    {
        // The frame is kept after writing, so a second Present without Clear prints the same lines
        // again.
        std::fwrite(m_frame.data(), 1, m_frame.size(), stderr);
        std::fflush(stderr);
    }

private:
    std::string m_frame;
};

FatalSurface* g_surface = nullptr;
EndProcessHook g_endProcessHook = nullptr;

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // Two bytes carry 5 + 6 bits: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

FatalSurface::~FatalSurface() = default;

const FatalFont& GetFatalFont()
{
    static const FatalFont font;
    return font;
}

FatalSurface& OpenFatalSurface()
{
    static StderrFatalSurface standardError;
    return g_surface ? *g_surface : standardError;
}

void SetFatalSurface(FatalSurface* surface)
{
    g_surface = surface;
}

void SetEndProcessHook(EndProcessHook hook)
{
    g_endProcessHook = hook;
}

void EndProcess(int status)
{
    if (g_endProcessHook)
        g_endProcessHook(status);
    // _Exit does not promise to flush open streams, so buffered output is written here first.
    std::fflush(nullptr);
    std::_Exit(status);
}

std::string Utf16ToUtf8(const char16_t* text, std::uint32_t length)
{
    std::string out;
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i skips the second half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

} // namespace platform
