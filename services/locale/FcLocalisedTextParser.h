#pragma once

#include "core/CoreTypes.h"

#include <string>

// The reader of the language text files ("text/<language>.csv"), one byte at
// a time, as the file arrives in chunks.
//
// Each line is a key, a comma and a text; further comma-separated fields are
// ignored. Either field may be wrapped in double quotes, inside which commas
// and line breaks belong to the field, and a doubled quote stands for one
// quote character. Carriage returns are dropped everywhere, spaces and tabs
// around a field are removed. A line without a comma is dropped; a key still
// open at the end of the file is dropped; an unclosed quote runs to the end
// of the file. Nothing fails: every byte sequence is some set of entries.
class FcLocalisedTextParser {
public:
    // Receives each entry as it completes: the key and the text, both
    // cleaned, the key in the case of the file.
    class Sink {
    public:
        virtual void Entry(const std::string& key, const std::string& text) = 0;

    protected:
        ~Sink() = default;
    };

    // fileSize is the length of the whole file: its last byte ends the text
    // being read.
    FcLocalisedTextParser(u32 fileSize, Sink& sink) : m_fileSize(fileSize), m_sink(sink) {}

    // The next bytes of the file; bytes beyond fileSize are ignored.
    void Feed(const u8* bytes, u32 count);
    // Bytes taken so far.
    u32 GetPosition() const { return m_position; }

    // Cleans a field in place: spaces and tabs at both ends go, then an
    // opening and a closing quote, then each quote that is not the last
    // character (so a doubled quote becomes one).
    static void CleanField(std::string& field);

private:
    enum State { kKey, kText, kSkip };

    void Take(u8 c);

    u32 m_fileSize;
    Sink& m_sink;
    u32 m_position = 0;
    State m_state = kKey;
    bool m_inQuotes = false;
    std::string m_key;
    std::string m_text;
};

// Appends one line "key,text\r\n" in the form that the parser reads back as
// exactly that key and text: a field that holds a comma, a quote, a line
// feed, or a space or tab at either end is wrapped in quotes, with each quote
// inside doubled. False, with nothing appended, for what no line can hold: a
// carriage return (the reader drops them) or a zero byte, in either field,
// or an empty key.
bool AppendLocalisedTextLine(std::string& out, const std::string& key, const std::string& text);
