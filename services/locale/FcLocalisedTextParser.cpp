#include "services/locale/FcLocalisedTextParser.h"

namespace {

constexpr u8 kQuote = 0x22;
constexpr u8 kComma = 0x2C;
constexpr u8 kLineFeed = 0x0A;
constexpr u8 kReturn = 0x0D;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool NeedsQuotes(const std::string& field)
{
    if (field.empty()) {
        return false;
    }
    if (IsBlank(field.front()) || IsBlank(field.back())) {
        return true;
    }
    return field.find_first_of(",\"\n") != std::string::npos;
}

bool CanHold(const std::string& field)
{
    return field.find('\r') == std::string::npos && field.find('\0') == std::string::npos;
}

void AppendField(std::string& out, const std::string& field)
{
    if (!NeedsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

} // namespace

void FcLocalisedTextParser::Feed(const u8* bytes, u32 count)
{
    for (u32 i = 0; i < count && m_position < m_fileSize; ++i) {
        Take(bytes[i]);
    }
}

void FcLocalisedTextParser::Take(u8 c)
{
    ++m_position;
    if (c == kQuote) {
        m_inQuotes = !m_inQuotes;
    }
    // The quote state just before the last byte decides whether a comma
    // there is a separator; after it every quote counts as closed.
    const bool quotedSeparator = m_inQuotes;
    const bool atEnd = m_position == m_fileSize;
    if (atEnd) {
        m_inQuotes = false;
    }

    switch (m_state) {
    case kKey:
        if (c == kLineFeed && !m_inQuotes) {
            m_key.clear();
            m_text.clear();
        } else if (c == kComma && !m_inQuotes) {
            m_state = kText;
        } else if (c != kReturn) {
            m_key += static_cast<char>(c);
        }
        break;
    case kText:
        // The last byte of the file belongs to the text unless it ends a
        // line or opens another field (a trailing comma is no text).
        if (atEnd && c != kReturn && c != kLineFeed && !(c == kComma && !quotedSeparator)) {
            m_text += static_cast<char>(c);
        }
        if ((c == kLineFeed || c == kComma || atEnd) && !m_inQuotes) {
            CleanField(m_key);
            CleanField(m_text);
            m_sink.Entry(m_key, m_text);
            m_key.clear();
            m_text.clear();
            m_state = c == kComma ? kSkip : kKey;
        } else if (c != kReturn) {
            m_text += static_cast<char>(c);
        }
        break;
    case kSkip:
        if (c == kLineFeed && !m_inQuotes) {
            m_state = kKey;
        }
        break;
    }
}

void FcLocalisedTextParser::CleanField(std::string& field)
{
    size_t first = 0;
    while (first < field.size() && IsBlank(field[first])) {
        ++first;
    }
    size_t end = field.size();
    while (end > first && IsBlank(field[end - 1])) {
        --end;
    }
    field = field.substr(first, end - first);
    if (!field.empty() && field.front() == '"') {
        field.erase(0, 1);
    }
    if (!field.empty() && field.back() == '"') {
        field.pop_back();
    }
    // A quote is dropped and the character after it kept, so of a doubled
    // quote one stays; a quote in the last place stays too.
    std::string cleaned;
    cleaned.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '"' && i + 1 < field.size()) {
            cleaned += field[i + 1];
            ++i;
        } else {
            cleaned += field[i];
        }
    }
    field = std::move(cleaned);
}

bool AppendLocalisedTextLine(std::string& out, const std::string& key, const std::string& text)
{
    if (key.empty() || !CanHold(key) || !CanHold(text)) {
        return false;
    }
    AppendField(out, key);
    out += ',';
    AppendField(out, text);
    out += "\r\n";
    return true;
}
