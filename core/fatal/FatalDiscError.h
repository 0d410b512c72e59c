#pragma once

#include "core/CoreTypes.h"
#include "platform/kernel/FatalScreen.h"

// The screen shown when the disc can no longer be read: a fixed message in
// the console's language, drawn without anything of the game. The program
// ends there (the platform ends the process after the first frame).

// One line of a wrapped message: its first character and its length.
struct FcFatalLine {
    const char16_t* start;
    u32 length;
};

constexpr u32 kMaxFatalLines = 100;
constexpr u32 kFatalMessageCount = 6;

// The disc message of a table entry (0 English, 1 French, 2 German,
// 3 Spanish, 4 Italian, 5 Danish); null beyond the table.
const char16_t* GetFatalDiscMessage(u32 index);

// The table entry for a console language; English for every language
// without an entry of its own (Danish is never chosen).
u32 FatalMessageIndexForLanguage(u32 language);

// The message of the client's start-up when the cache marker cannot be made.
extern const char16_t* const kFatalCacheCopyMessage;

// Splits the message at line feeds and where the next character would make
// the line reach the width; empty lines are dropped. At most maximum lines
// are entered; a character as wide as the whole width gets a line of its own.
void WrapFatalMessageLines(const platform::FatalFont& font, const char16_t* message, u32 width, FcFatalLine* lines,
                           u32& count, u32 maximum = kMaxFatalLines);

// Draws one frame of the screen on the surface: the lines left-aligned at
// x = 50, wrapped to the surface width less 100, the first line's top at
// (width - 100 - lines x line height) / 2.
void DrawFatalDiscError(platform::FatalSurface& surface, const char16_t* message);

// Shows the message and ends the program.
[[noreturn]] void ShowFatalDiscError(const char16_t* message);
[[noreturn]] void ShowFatalDiscErrorInLanguage();
