#pragma once

#include "core/containers/FcMap.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

// "FLocale": the module of the localised text.
FcModule* GetLocaleModule();

// All text shown to the player, by text key: one table per program, filled
// from the language's text file ("text/<language>.csv", read by
// FcLocalisedTextParser) and only looked up afterwards.
//
// Keys are kept as the CRC of their lower-cased text: the file's keys are
// lower-cased when they are stored, lookups hash the key as given, so a key
// with capital letters is never found. Two keys of one CRC share an entry.
class FcLocalisedStringRegistry : public FiObject {
    FC_DECLARE_CLASS(FcLocalisedStringRegistry);

public:
    // The table never grows: a whole language makes long chains, which the
    // lookups of a frame can afford.
    static constexpr u32 kBucketRequest = 13;
    // Chunks in which a text file is read.
    static constexpr u32 kReadChunk = 4096;

    FcLocalisedStringRegistry();

    // The text of the key, or the key itself when the table has none. The
    // result is a string of its own (it shares the characters), so it stays
    // valid whatever happens to the key or to the table.
    FcString Lookup(const FcString& key) const;
    // The same for 16-bit text: the key is narrowed (a character above 0xFF
    // can be in no key, so that key is not found), the text widened byte by
    // byte. out becomes the text, or the key when there is none; out is
    // returned.
    FcUnicodeString& LookupWide(FcUnicodeString& out, const FcUnicodeString& key) const;

    // Replaces the whole table with the entries of the file, opened through
    // the program's volume list. False, with the table as it was, when no
    // volume opens the file or a read of it fails.
    bool Load(const FcString& fileName);
    // Loads "text/" + the language's name + ".csv"; for a language without a
    // name, or when that file cannot be loaded, "text/english.csv". A file
    // that is loaded but gives no text (empty, or not a text file) is said on
    // standard error ("warning: FILE: ..."): keys would be shown in place of
    // names.
    bool LoadLanguage(u32 language);
    // What is wrong with the file the last Load read, naming it (it held no
    // text, or bytes no text file holds); empty when nothing is.
    const FcString& GetLoadProblem() const { return m_loadProblem; }
    // "english", "german", "french", "spanish", "italian" for the console's
    // language codes; "unknown" for any other code.
    static const char* GetLanguageName(u32 language);

    // Stores a text under a key of the file (lower-cased, then hashed); a
    // later text of the same key replaces the earlier one.
    bool Set(const FcString& key, const FcString& text);

    // key CRC -> text
    FcMap<u32, FcString> map;

private:
    FcString m_loadProblem;
};

// The program's table, made empty on first use.
FcLocalisedStringRegistry& GetLocalisedStringRegistry();
