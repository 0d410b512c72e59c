#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The last screen of the program: a surface of text lines that needs nothing
// of the game, and the step that ends the process after it.

// The fatal screen's built-in font: fixed-width cells. The line height is
// the sum of the two header values.
struct FatalFont {
    std::uint32_t cell_height = 32;
    std::uint32_t line_gap = 6;
    std::uint32_t advance = 12;

    std::uint32_t LineHeight() const { return cell_height + line_gap; }
    std::uint32_t MeasureText(const char16_t* text, std::uint32_t count) const { return count * advance; }
};

const FatalFont& GetFatalFont();

class FatalSurface {
public:
    virtual ~FatalSurface();
    virtual std::uint32_t GetWidth() const = 0;
    virtual void Clear() = 0;
    virtual void DrawText(std::int32_t x, std::int32_t y, const char16_t* text, std::uint32_t length) = 0;
    virtual void Present() = 0;
};

// The surface to draw on. When none was set, a 640 x 480 one is made whose
// frames go to standard error as lines of text.
FatalSurface& OpenFatalSurface();
// Sets the surface (tests record with one); null brings back the default.
// The caller keeps ownership.
void SetFatalSurface(FatalSurface* surface);

// The exit status of a process ended by the fatal screen.
constexpr int kFatalExitStatus = 74;

// Ends the process with the status, without tear-down. A hook set by a test
// runs first and may leave by throwing; when it returns, the process ends.
using EndProcessHook = void (*)(int status);
void SetEndProcessHook(EndProcessHook hook);
[[noreturn]] void EndProcess(int status);

// UTF-8 of 16-bit text; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, std::uint32_t length);

} // namespace platform
