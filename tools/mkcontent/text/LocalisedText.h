#pragma once

#include <cstddef>
#include <string>

// The language text files "text/english.csv" and "text/french.csv": the
// player's default name, the pilots' short and full names and the
// multiplayer messages. False when one could not be written (the reason is
// on standard error).
bool WriteLocalisedText(const std::string& dir);

// One key of the text files with its English and French texts.
struct sTextLine {
    const char* key;
    const char* english;
    const char* french;
};

// Appends each line's text in the language ("french", else English) to out;
// false when one could not be written (the reason is on standard error).
bool AppendTextLines(std::string& out, const std::string& language, const sTextLine* lines, std::size_t count);

template <std::size_t N>
bool AppendTextLines(std::string& out, const std::string& language, const sTextLine (&lines)[N])
{
    return AppendTextLines(out, language, lines, N);
}
