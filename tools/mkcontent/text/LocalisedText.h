#pragma once

#include <cstddef>
#include <string>

// The language text files "text/english.csv", "text/french.csv",
// "text/german.csv", "text/spanish.csv" and "text/italian.csv": the player's
// default name, the pilots' short and full names and every screen's texts. False when one could not be written (the reason is
// on standard error).
bool WriteLocalisedText(const std::string& dir);

// One key of the text files with its text in each language. A language left
// out (null) takes the English text, so that every file holds every key.
struct sTextLine {
    const char* key;
    const char* english;
    const char* french;
    const char* german = nullptr;
    const char* spanish = nullptr;
    const char* italian = nullptr;
};

// The text of a line in the language ("french", "german", "spanish",
// "italian", else English).
const char* TextInLanguage(const sTextLine& line, const std::string& language);

// Appends each line's text in the language to out;
// false when one could not be written (the reason is on standard error).
bool AppendTextLines(std::string& out, const std::string& language, const sTextLine* lines, std::size_t count);

template <std::size_t N>
bool AppendTextLines(std::string& out, const std::string& language, const sTextLine (&lines)[N])
{
    return AppendTextLines(out, language, lines, N);
}
