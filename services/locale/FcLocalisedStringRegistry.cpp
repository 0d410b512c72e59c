/*
 * Keeps one table of texts for the whole program, filled from a language's file and asked by the
 * CRC of a key. LoadLanguage picks a file name and calls Load, which reads the file whole, empties
 * the table and runs the parser over the bytes. The parser hands each finished entry to a MapSink,
 * which stores it through Set and notes what looked wrong. Load turns those notes into one problem
 * text, and LoadLanguage prints it when the file was loaded all the same.
 */
#include "services/locale/FcLocalisedStringRegistry.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/text/CrcOfName.h"
#include "services/locale/FcLocalisedTextParser.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hashes the characters as they stand. Set lower-cases its key first, while Lookup passes on what
// it was given.
u32 KeyOf(const FcString& lowerKey)
{
    return CrcOfName(lowerKey.GetChars());
}

// A key as the game names its texts: letters, digits, '_', '-' and '.'.
bool IsKeyText(const std::string& key)
{
    if (key.empty()) {
        return false;
    }
    for (const char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A failed store does not stop the parser: the flag stays set, later entries are still tried, and
// Load asks once at the end.
class MapSink final : public FcLocalisedTextParser::Sink {
public:
    explicit MapSink(FcLocalisedStringRegistry& target) : m_target(target) {}

    void Entry(const std::string& key, const std::string& text) override
    {
        if (!m_target.Set(key.c_str(), text.c_str())) {
            m_failed = true;
        }
        // Counts entries as they arrive, so a repeated key counts twice. Raised before the key is
        // tested, it makes the damaged entry's number start at 1.
        m_entries += 1;
        // A damaged key hides its text: the first is kept to be named.
        if (m_damagedKey.empty() && !IsKeyText(key)) {
            m_damagedKey = key.substr(0, 40);
            m_damagedEntry = m_entries;
        }
    }
    bool Failed() const { return m_failed; }
    u32 GetEntryCount() const { return m_entries; }
    const std::string& GetDamagedKey() const { return m_damagedKey; }
    u32 GetDamagedEntry() const { return m_damagedEntry; }

private:
    FcLocalisedStringRegistry& m_target;
    bool m_failed = false;
    u32 m_entries = 0;
    std::string m_damagedKey;
    u32 m_damagedEntry = 0;
};

struct LanguageName {
    u32 code;
    const char* name;
};

// The console's language codes and the names of their text files.
constexpr LanguageName kLanguageNames[] = {
    {1, "english"}, {3, "german"}, {4, "french"}, {5, "spanish"}, {6, "italian"},
};

} // namespace

FC_DEFINE_MODULE(GetLocaleModule, "FLocale")

FC_DEFINE_CLASS(FcLocalisedStringRegistry, FiObject, GetLocaleModule)
{
    FC_FIELD(map);
}

FcLocalisedStringRegistry::FcLocalisedStringRegistry() : map(kBucketRequest)
{
}

FcLocalisedStringRegistry& GetLocalisedStringRegistry()
{
    static FcLocalisedStringRegistry s_registry;
    return s_registry;
}

FcString FcLocalisedStringRegistry::Lookup(const FcString& key) const
{
    // An entry with an empty text is still found: the result is then that empty text, not the key.
    const FcString* text = map.Find(KeyOf(key));
    return text != nullptr ? *text : key;
}

FcUnicodeString& FcLocalisedStringRegistry::LookupWide(FcUnicodeString& out, const FcUnicodeString& key) const
{
    std::string narrow;
    narrow.reserve(key.GetLength());
    for (u32 i = 0; i < key.GetLength(); ++i) {
        const u16 c = key.GetChars()[i];
        // Tested before the cast, which would drop the high byte: 0x0141 would turn into 0x41,
        // 'A', and might find another key's text.
        if (c > 0xFF) {
            out = key;
            return out;
        }
        narrow += static_cast<char>(c);
    }
    const FcString* text = map.Find(CrcOfName(narrow.c_str()));
    out = text != nullptr ? FcUnicodeString::FromString(*text) : key;
    return out;
}

bool FcLocalisedStringRegistry::Set(const FcString& key, const FcString& text)
{
    FcString lower = key;
    lower.ToLower();
    return map.Set(KeyOf(lower), text) != nullptr;
}

// Bytes of no text file: control codes other than tab, line feed and
// carriage return (a zeroed or random file has them, a text file never).
bool HoldsBinaryBytes(const std::vector<u8>& bytes)
{
    for (const u8 b : bytes) {
        // Bytes from 0x7F up pass, so accented letters do not count as binary.
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            return true;
        }
    }
    return false;
}

bool FcLocalisedStringRegistry::Load(const FcString& fileName)
{
    // Cleared first, so that no problem of an earlier Load remains. A file that cannot be opened
    // leaves it empty; only the result tells.
    m_loadProblem = FcString::GetEmpty();
    std::unique_ptr<FiInputFile> file(FcFileVolumeList::Instance().OpenRead(fileName));
    if (file == nullptr) {
        return false;
    }
    // The whole file is read before the table changes, so that a file that
    // cannot be read to its end leaves the table as it was.
    const u32 size = file->GetSize();
    std::vector<u8> bytes(size);
    for (u32 done = 0; done < size;) {
        // The last chunk is what remains: 10000 bytes are read as 4096, 4096 and 1808.
        const u32 count = size - done < kReadChunk ? size - done : kReadChunk;
        if (!file->Read(bytes.data() + done, count)) {
            m_loadProblem = fileName + ": cannot be read to its end";
            return false;
        }
        done += count;
    }
    file.reset();
    // From here the old texts are gone, and running out of memory below leaves the table partly
    // filled.
    map.Clear();
    MapSink sink(*this);
    FcLocalisedTextParser parser(size, sink);
    // The parser was told this same size, so the last byte fed is the one that closes a text still
    // open.
    parser.Feed(bytes.data(), size);
    // The order of the tests matters: binary data would mostly show up as damaged keys too, and
    // the last byte may be looked at only once an entry proves that the file is not empty.
    if (HoldsBinaryBytes(bytes)) {
        m_loadProblem = fileName + ": not a text file (it holds control bytes) - " +
                        std::to_string(sink.GetEntryCount()).c_str() + " garbled texts";
    } else if (sink.GetEntryCount() == 0) {
        m_loadProblem = fileName + (size == 0 ? FcString(": empty, no texts") : FcString(": no line KEY,TEXT in it"));
    } else if (!sink.GetDamagedKey().empty()) {
        std::string key;
        for (const char c : sink.GetDamagedKey()) {
            key += static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F ? c : '?';
        }
        m_loadProblem = fileName + ": the key of its text " + std::to_string(sink.GetDamagedEntry()).c_str() +
                        " is damaged (\"" + key.c_str() + "\")";
    } else if (bytes.back() != '\n' && bytes.back() != '\r') {
        // Every text file the game is given ends its last line: one that
        // stops within a line was cut short, and its later texts are gone.
        m_loadProblem = fileName + ": cut short (its last line has no end), " +
                        std::to_string(sink.GetEntryCount()).c_str() + " texts read";
    }
    // Replaces any problem found above, as this is the one that makes Load return false.
    if (sink.Failed()) {
        m_loadProblem = fileName + ": out of memory for its texts";
    }
    // A file with a problem of the other kinds still counts as loaded, so LoadLanguage warns about
    // it but does not turn to English.
    return !sink.Failed();
}

const char* FcLocalisedStringRegistry::GetLanguageName(u32 language)
{
    for (const LanguageName& entry : kLanguageNames) {
        if (entry.code == language) {
            return entry.name;
        }
    }
    return "unknown";
}

bool FcLocalisedStringRegistry::LoadLanguage(u32 language)
{
    const FcString name = GetLanguageName(language);
    // Code 4 tries "text/french.csv" and then English; code 2 has no name and goes straight to
    // English. The second Load clears the problem text of the first.
    const bool loaded = (!(name == "unknown") && Load(FcString("text/") + name + ".csv")) || Load("text/english.csv");
    if (loaded && !m_loadProblem.IsEmpty()) {
        std::fprintf(stderr, "warning: %s: keys will be shown in place of texts\n", m_loadProblem.GetChars());
    }
    return loaded;
}
