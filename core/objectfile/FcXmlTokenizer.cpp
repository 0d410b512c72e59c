/*
 * Cuts element text from an input file into open, attribute, literal and close tokens, and turns
 * attribute values and element content into numbers and strings. The bytes pass through one
 * window, which Refill replaces as a whole when a scan reaches its end. NextToken stops in front
 * of literal text, which a content reader or skipper must then consume. The stack of element names
 * is separate from the tokens: TryOpenElement, PushElement, PopElement and SkipElement change it,
 * while NextToken leaves it alone. The free conversion functions take zero-terminated text and
 * return where they stopped.
 */
#include "core/objectfile/FcXmlTokenizer.h"

#include "core/files/FiInputFile.h"
#include "core/memory/FcHeap.h"
#include "core/string/FcString.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

enum : u8 { kBlank = 1, kName = 2 };

// The kinds of each byte value, built at compile time. A byte from 0x80 up counts as a blank when
// its low six bits are 9, 10, 13 or 32: 0xA0 & 0x3F is 0x20, so 0xA0 is one.
struct CharacterTable {
    u8 kinds[256] = {};
    constexpr CharacterTable()
    {
        for (u32 c = 0; c < 256; ++c) {
            const u32 low = c & 0x3F;
            const bool blankCode = low == 9 || low == 10 || low == 13 || low == 32;
            if (c == 9 || c == 10 || c == 13 || c == 32 || (c >= 0x80 && blankCode)) {
                kinds[c] |= kBlank;
            }
            if (c == '-' || c == '.' || c == ':' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                (c >= 'a' && c <= 'z')) {
                kinds[c] |= kName;
            }
        }
    }
};

constexpr CharacterTable kCharacters;

inline bool IsBlank(u8 c)
{
    return (kCharacters.kinds[c] & kBlank) != 0;
}

inline bool IsNameChar(u8 c)
{
    return (kCharacters.kinds[c] & kName) != 0;
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* text)
{
    while (IsBlank(static_cast<u8>(*text))) {
        ++text;
    }
    return text;
}

// Case-insensitive match of a lower-case word at text.
bool StartsWithWord(const char* text, const char* word)
{
    for (; *word != 0; ++text, ++word) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *word) {
            return false;
        }
    }
    return true;
}

} // namespace

bool XmlIsBlank(u8 c)
{
    return IsBlank(c);
}

// Reads blanks, a sign, then a decimal number or "nan", "inf" or "infinity" in any case, and
// returns the first byte not used. Without a digit it returns text itself and leaves out at 0. The
// sign is handled here because std::from_chars accepts no leading '+'.
const char* XmlTextToDouble(const char* text, double& out)
{
    out = 0.0;
    const char* p = SkipBlanks(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    const char* start = p;
    if (StartsWithWord(p, "nan") || StartsWithWord(p, "inf")) {
        const bool isNan = StartsWithWord(p, "nan");
        p += StartsWithWord(p, "infinity") ? 8 : 3;
        const double value = isNan ? __builtin_nan("") : __builtin_inf();
        out = negative ? -value : value;
        return p;
    }
    // The decimal exponent of the leading digit, to tell an overflow from an
    // underflow when the value is out of range.
    s64 magnitude = 0;
    bool digits = false;
    bool leading = true;
    // Integer digits count up from the first one that is not 0, and zeros straight after the point
    // count down: "123.4" gives 3 and "0.001" gives -2.
    while (IsDigit(*p)) {
        if (*p != '0' || !leading) {
            leading = false;
            ++magnitude;
        }
        digits = true;
        ++p;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            if (leading && *p == '0') {
                --magnitude;
            } else {
                leading = false;
            }
            digits = true;
            ++p;
        }
    }
    if (!digits) {
        return text;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const bool negativeExponent = *q == '-';
        if (*q == '-' || *q == '+') {
            ++q;
        }
        // An 'e' without digits after it is not part of the number: for "5em", p stays on the 'e'.
        if (IsDigit(*q)) {
            s64 exponent = 0;
            while (IsDigit(*q)) {
                // The cap keeps a long run of exponent digits from overflowing, and is still far
                // outside the range of a double.
                exponent = std::min<s64>(exponent * 10 + (*q - '0'), 100000000);
                ++q;
            }
            magnitude += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(start, p, value, std::chars_format::general);
    // from_chars leaves value unchanged in this case, so magnitude tells the side: "1e400" gives
    // 401 and becomes DBL_MAX, "1e-400" gives -399 and becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
        value = (magnitude > 0 && !leading) ? DBL_MAX : 0.0;
    }
    out = negative ? -value : value;
    return p;
}

namespace {

// Sign and magnitude of an integer, the magnitude held up to just past 32 bits.
const char* ConvertInteger(const char* text, bool& negative, u64& magnitude)
{
    negative = false;
    magnitude = 0;
    const char* p = SkipBlanks(text);
    negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    u32 base = 10;
    // "0x" is a prefix only before a hexadecimal digit; otherwise a '0' begins an octal number.
    // "0x1F" is 31, "010" is 8, and "08" stops at the '8' with the value 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    const char* first = p;
    for (;; ++p) {
        u32 digit;
        const char c = *p;
        if (c >= '0' && c <= '9') {
            digit = static_cast<u32>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<u32>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<u32>(c - 'A' + 10);
        } else {
            break;
        }
        if (digit >= base) {
            break;
        }
        // From this cap, one more step in base 16 still fits 64 bits, and the value stays above
        // the 32-bit range, so the callers can see the overflow.
        magnitude = std::min<u64>(magnitude * base + digit, 0x1FFFFFFFFull);
    }
    if (p == first) {
        negative = false;
        return text;
    }
    return p;
}

} // namespace

const char* XmlTextToSigned(const char* text, s32& out)
{
    bool negative;
    u64 magnitude;
    const char* end = ConvertInteger(text, negative, magnitude);
    if (negative) {
        // The lowest value has its own branch because 0x80000000 has no positive s32 to negate.
        // Numbers beyond either limit are held at that limit.
        out = magnitude >= 0x80000000ull ? INT32_MIN : -static_cast<s32>(magnitude);
    } else {
        out = magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<s32>(magnitude);
    }
    return end;
}

const char* XmlTextToUnsigned(const char* text, u32& out)
{
    bool negative;
    u64 magnitude;
    const char* end = ConvertInteger(text, negative, magnitude);
    if (magnitude > 0xFFFFFFFFull) {
        out = 0xFFFFFFFFu;
    } else {
        // A negative number wraps round: "-5" gives 4294967291, which is -5 again when cast to
        // s32. ReadInt relies on this.
        out = negative ? 0u - static_cast<u32>(magnitude) : static_cast<u32>(magnitude);
    }
    return end;
}

// Here end is what a conversion function returned for text. Blanks after the number are accepted,
// so "12 " passes, while "12x" does not.
bool XmlIsWholeNumber(const char* text, const char* end)
{
    if (end == SkipBlanks(text)) {
        return false;
    }
    return *SkipBlanks(end) == 0;
}

FcXmlTokenizer::FcXmlTokenizer(FiInputFile* file) : m_file(file)
{
    m_window[0] = kSentinel;
    m_tokenName[0] = 0;
    m_tokenValue[0] = 0;
    m_errorText[0] = 0;
    Restart();
}

FcXmlTokenizer::~FcXmlTokenizer()
{
    ClearElements();
}

void FcXmlTokenizer::ClearElements()
{
    for (char* name : m_elements) {
        FcHeap::Instance().Free(name, true);
    }
    m_elements.FreeItems();
}

// Reads on from the file's current position: it does not seek, so a caller that wants the
// beginning must move the file there first. The first token is already current on return, and an
// error noted earlier is kept.
void FcXmlTokenizer::Restart()
{
    m_kind = kNoToken;
    m_inStartTag = false;
    ClearElements();
    if (!m_elements.SetCapacity(kInitialElementRoom)) {
        NoteError("out of memory for the element stack");
    }
    m_nameLength = 0;
    m_valueLength = 0;
    m_tokenName[0] = 0;
    m_tokenValue[0] = 0;
    m_linesBeforeWindow = 0;
    m_inputDone = false;
    // The window is made empty before Refill, which counts the line breaks between m_window and
    // m_end and would otherwise add those of the old content.
    m_cursor = m_window;
    m_end = m_window;
    m_window[0] = kSentinel;
    Refill();
    NextToken();
}

// Drops the whole window, so the cursor must have reached its end or unread bytes are lost. False
// means that no input is left: the window is then empty, the cursor is on the sentinel, and
// m_inputDone stays set until Restart.
bool FcXmlTokenizer::Refill()
{
    m_linesBeforeWindow += static_cast<u32>(std::count(m_window, m_end, static_cast<u8>('\n')));
    m_cursor = m_window;
    m_end = m_window;
    m_window[0] = kSentinel;
    if (m_inputDone || m_file == nullptr) {
        m_inputDone = true;
        return false;
    }
    // A position past the size reads nothing (the difference is not let wrap).
    const u32 size = m_file->GetSize();
    const u32 position = m_file->Tell();
    const u32 n = position < size ? std::min<u32>(size - position, kWindowBytes) : 0;
    if (n == 0) {
        m_inputDone = true;
        return false;
    }
    if (!m_file->Read(m_window, n)) {
        NoteError("the file could not be read");
        m_inputDone = true;
        return false;
    }
    ++m_refills;
    m_end = m_window + n;
    *m_end = kSentinel;
    return true;
}

// A byte equal to the sentinel can also occur in the data, so the position is tested too. At the
// end of the input the sentinel itself is returned, and only AtInputEnd tells it from such a byte.
u8 FcXmlTokenizer::Peek()
{
    if (*m_cursor == kSentinel && AtWindowEnd()) {
        Refill();
    }
    return *m_cursor;
}

bool FcXmlTokenizer::AtInputEnd()
{
    return Peek() == kSentinel && AtWindowEnd();
}

// Counted on demand: with 10 line breaks before the window and 3 between its start and the cursor,
// the result is 14.
u32 FcXmlTokenizer::GetLine() const
{
    return m_linesBeforeWindow + static_cast<u32>(std::count(static_cast<const u8*>(m_window), static_cast<const u8*>(m_cursor), static_cast<u8>('\n'))) + 1;
}

u32 FcXmlTokenizer::Remaining() const
{
    u32 inFile = 0;
    if (m_file != nullptr && !m_inputDone) {
        const u32 size = m_file->GetSize();
        const u32 position = m_file->Tell();
        inFile = position < size ? size - position : 0;
    }
    return inFile + static_cast<u32>(m_end - m_cursor);
}

void FcXmlTokenizer::NoteError(const char* format, ...)
{
    if (HasError()) {
        return;
    }
    const int prefix = std::snprintf(m_errorText, sizeof m_errorText, "line %u: ", GetLine());
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(m_errorText + prefix, sizeof m_errorText - static_cast<u32>(prefix), format, arguments);
    va_end(arguments);
}

const char* FcXmlTokenizer::GetInnermostElement() const
{
    return m_elements.count != 0 ? m_elements[m_elements.count - 1] : nullptr;
}

void FcXmlTokenizer::SkipWhiteSpace()
{
    for (;;) {
        // No bound is tested here: the sentinel must not be a blank, or the loop would run out of
        // the window.
        while (IsBlank(*m_cursor)) {
            ++m_cursor;
        }
        if (*m_cursor != kSentinel || !AtWindowEnd() || !Refill()) {
            return;
        }
    }
}

bool FcXmlTokenizer::ReadName()
{
    u32 n = 0;
    for (;;) {
        const u8 c = *m_cursor;
        if (IsNameChar(c)) {
            // A longer name is cut here, and its remaining bytes stay under the cursor for the
            // caller to deal with.
            if (n == kNameRoom) {
                break;
            }
            m_tokenName[n++] = static_cast<char>(c);
            ++m_cursor;
        } else if (c != kSentinel || !AtWindowEnd() || !Refill()) {
            break;
        }
    }
    m_tokenName[n] = 0;
    m_nameLength = n;
    return n != 0;
}

void FcXmlTokenizer::SkipPast(u8 c)
{
    for (;;) {
        const void* found = std::memchr(m_cursor, c, static_cast<size_t>(m_end - m_cursor));
        if (found != nullptr) {
            m_cursor = static_cast<u8*>(const_cast<void*>(found)) + 1;
            return;
        }
        m_cursor = m_end;
        if (!Refill()) {
            return;
        }
    }
}

// Moves to the next '<' or the end of the input and tells whether anything but blanks was passed.
// Once one byte has settled that, the rest is jumped over without a look.
bool FcXmlTokenizer::PassText()
{
    bool text = false;
    for (;;) {
        const void* found = std::memchr(m_cursor, '<', static_cast<size_t>(m_end - m_cursor));
        u8* stop = found != nullptr ? static_cast<u8*>(const_cast<void*>(found)) : m_end;
        for (; !text && m_cursor != stop; ++m_cursor) {
            text = !IsBlank(*m_cursor);
        }
        m_cursor = stop;
        if (found != nullptr || !Refill()) {
            return text;
        }
    }
}

// Takes the bytes up to the same kind of quote that opened the value, so an apostrophe inside
// double quotes is kept. References are not decoded. What exceeds kValueRoom is dropped and sets
// m_valueCut, but is still passed, so the cursor ends behind the closing quote. Without an opening
// quote the value is empty and the cursor does not move.
void FcXmlTokenizer::ReadQuotedValue()
{
    m_valueLength = 0;
    m_valueCut = false;
    m_tokenValue[0] = 0;
    const u8 quote = Peek();
    if (quote != '"' && quote != '\'') {
        return;
    }
    ++m_cursor;
    for (;;) {
        const void* found = std::memchr(m_cursor, quote, static_cast<size_t>(m_end - m_cursor));
        u8* stop = found != nullptr ? static_cast<u8*>(const_cast<void*>(found)) : m_end;
        const u32 take = std::min<u32>(static_cast<u32>(stop - m_cursor), kValueRoom - m_valueLength);
        m_valueCut = m_valueCut || take < static_cast<u32>(stop - m_cursor);
        std::memcpy(m_tokenValue + m_valueLength, m_cursor, take);
        m_valueLength += take;
        if (found != nullptr) {
            m_cursor = stop + 1;
            break;
        }
        m_cursor = m_end;
        if (!Refill()) {
            break;
        }
    }
    m_tokenValue[m_valueLength] = 0;
}

void FcXmlTokenizer::SkipMarkup()
{
    // The cursor is on the '!' or '?' after '<'.
    if (Peek() == '?') {
        // A declaration ends at the first "?>".
        ++m_cursor;
        for (;;) {
            SkipPast('?');
            if (AtInputEnd()) {
                return;
            }
            if (Peek() == '>') {
                ++m_cursor;
                return;
            }
        }
    }
    ++m_cursor;
    if (Peek() != '-') {
        SkipPast('>');
        return;
    }
    ++m_cursor;
    if (Peek() != '-') {
        // "<!-" and anything else: only the '!' and the '-' are passed.
        return;
    }
    ++m_cursor;
    // A comment ends at '-', '-', '>' in a row; any other byte, a third '-'
    // among them, starts the match over.
    u32 matched = 0;
    while (!AtInputEnd()) {
        const u8 c = *m_cursor++;
        if (matched < 2) {
            matched = c == '-' ? matched + 1 : 0;
        } else if (c == '>') {
            return;
        } else {
            matched = 0;
        }
    }
}

void FcXmlTokenizer::ReadCloseTag()
{
    // The cursor is on the '/' after '<'.
    ++m_cursor;
    ReadName();
    SkipWhiteSpace();
    if (Peek() == '>') {
        ++m_cursor;
    } else {
        // Anything between the name and '>' is passed with the '>'; the byte
        // after it is kept (it may be the '<' of the next element).
        SkipPast('>');
    }
    SkipWhiteSpace();
    m_kind = kCloseToken;
}

void FcXmlTokenizer::NextToken()
{
    for (;;) {
        SkipWhiteSpace();
        if (m_inStartTag) {
            const u8 c = Peek();
            if (c == '/') {
                ++m_cursor;
                if (Peek() == '>') {
                    ++m_cursor;
                } else {
                    SkipPast('>');
                }
                m_kind = kCloseToken;
                // A tag that ends with '/' gives a close token with an empty name, which
                // PopElement and SkipElement accept for whatever element is open.
                m_tokenName[0] = 0;
                m_nameLength = 0;
                m_inStartTag = false;
                return;
            }
            if (c == '>') {
                ++m_cursor;
                m_inStartTag = false;
                SkipWhiteSpace();
            } else {
                ReadName();
                SkipWhiteSpace();
                if (Peek() == '=') {
                    ++m_cursor;
                    SkipWhiteSpace();
                    ReadQuotedValue();
                    m_kind = kAttributeToken;
                    return;
                }
                // A name without a value: the rest of the tag is passed and
                // the element stays open.
                SkipPast('>');
                SkipWhiteSpace();
                m_inStartTag = false;
            }
        }
        // The cursor stays on the first byte of the text, so another call gives the same token
        // again. The end of the input also arrives here as a literal token, and loops over tokens
        // must tell it apart with AtInputEnd.
        if (Peek() != '<') {
            m_kind = kLiteralToken;
            return;
        }
        ++m_cursor;
        const u8 c = Peek();
        if (c == '!' || c == '?') {
            SkipMarkup();
            continue;
        }
        if (c == '/') {
            ReadCloseTag();
            return;
        }
        ReadName();
        m_kind = kOpenToken;
        m_inStartTag = true;
        return;
    }
}

bool FcXmlTokenizer::TryOpenElement(const char* name)
{
    if (m_kind != kOpenToken || name == nullptr || std::strcmp(m_tokenName, name) != 0) {
        return false;
    }
    // The push comes before NextToken, which may overwrite m_tokenName. When the name differs,
    // nothing has been consumed and the caller can try another one.
    PushElement(name);
    NextToken();
    return true;
}

bool FcXmlTokenizer::PushElement(const char* name)
{
    const u32 length = name != nullptr ? static_cast<u32>(std::strlen(name)) : 0;
    char* copy = static_cast<char*>(FcHeap::Instance().Allocate(length + 1, true));
    if (copy == nullptr) {
        NoteError("out of memory for an element name");
        return false;
    }
    if (length != 0) {
        std::memcpy(copy, name, length);
    }
    copy[length] = 0;
    if (m_elements.count == m_elements.capacity) {
        const u64 room = m_elements.capacity != 0 ? static_cast<u64>(m_elements.capacity) * 2 : kInitialElementRoom;
        if (room > 0xFFFFFFFFu || !m_elements.SetCapacity(static_cast<u32>(room))) {
            FcHeap::Instance().Free(copy, true);
            NoteError("out of memory for the element stack");
            return false;
        }
    }
    m_elements.Add(copy);
    return true;
}

bool FcXmlTokenizer::PopElement(const char* name)
{
    if (m_elements.count == 0) {
        return false;
    }
    // The element leaves the stack whether or not the name matches; a null or empty name matches
    // whatever was open.
    char* removed = m_elements[--m_elements.count];
    const bool matches = name == nullptr || name[0] == 0 || std::strcmp(name, removed) == 0;
    FcHeap::Instance().Free(removed, true);
    return matches;
}

void FcXmlTokenizer::ReadTokenText(char* buffer, u32 size)
{
    if (buffer != nullptr && size != 0) {
        // The text is cut to leave room for the closing zero. It must be copied before NextToken,
        // which may put the next attribute's value in m_tokenValue.
        const u32 n = std::min(m_valueLength, size - 1);
        std::memcpy(buffer, m_tokenValue, n);
        buffer[n] = 0;
    }
    NextToken();
}

void FcXmlTokenizer::ReadTokenString(FcString& out)
{
    out = FcString::Adopt(FcStringRep::CreateFromChars(m_tokenValue, kValueRoom - 1));
    NextToken();
}

// Copies the bytes up to the next '<' without decoding references; what does not fit is passed and
// dropped. Without a buffer, or when the token is not a literal, the current token stays as it is.
void FcXmlTokenizer::ReadContent(char* buffer, u32 size)
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    buffer[0] = 0;
    if (m_kind != kLiteralToken) {
        return;
    }
    u32 n = 0;
    for (;;) {
        const void* found = std::memchr(m_cursor, '<', static_cast<size_t>(m_end - m_cursor));
        u8* stop = found != nullptr ? static_cast<u8*>(const_cast<void*>(found)) : m_end;
        const u32 take = std::min<u32>(static_cast<u32>(stop - m_cursor), size - 1 - n);
        std::memcpy(buffer + n, m_cursor, take);
        n += take;
        m_cursor = stop;
        if (found != nullptr || !Refill()) {
            break;
        }
    }
    buffer[n] = 0;
    NextToken();
}

bool FcXmlTokenizer::ReadContentString(FcString& out)
{
    out.Clear();
    if (m_kind != kLiteralToken) {
        return true;
    }
    FcArray<char> text;
    bool ok = true;
    for (;;) {
        const void* found = std::memchr(m_cursor, '<', static_cast<size_t>(m_end - m_cursor));
        u8* stop = found != nullptr ? static_cast<u8*>(const_cast<void*>(found)) : m_end;
        const u32 take = static_cast<u32>(stop - m_cursor);
        // After a failed allocation the bytes are no longer stored but still passed, so the tokens
        // go on correctly from the next tag.
        if (ok && take != 0) {
            const u64 need = static_cast<u64>(text.count) + take;
            if (need > text.capacity) {
                const u64 room = std::max<u64>(need, static_cast<u64>(text.capacity) * 2);
                ok = room < 0xFFFFFFFFu && text.SetCapacity(static_cast<u32>(room));
            }
            if (ok) {
                std::memcpy(text.items + text.count, m_cursor, take);
                text.count += take;
            }
        }
        m_cursor = stop;
        if (found != nullptr || !Refill()) {
            break;
        }
    }
    if (ok && text.count != 0) {
        FcStringRep* rep = FcStringRep::CreateJoined(text.items, text.count, nullptr, 0);
        ok = rep != nullptr;
        out = FcString::Adopt(rep);
    }
    if (!ok) {
        NoteError("out of memory for element text");
    }
    NextToken();
    return ok;
}

void FcXmlTokenizer::ReadFloat(float& out)
{
    double value;
    XmlTextToDouble(m_tokenValue, value);
    out = static_cast<float>(value);
    NextToken();
}

void FcXmlTokenizer::ReadInt(s32& out)
{
    // Read as unsigned so that both "-1" and "4294967295" give -1; XmlTextToSigned would hold the
    // second at INT32_MAX.
    u32 value;
    XmlTextToUnsigned(m_tokenValue, value);
    out = static_cast<s32>(value);
    NextToken();
}

void FcXmlTokenizer::SkipAttributes()
{
    while (m_inStartTag && m_kind == kAttributeToken) {
        NextToken();
    }
}

// Passes one element with everything inside it, without using the name stack or comparing names.
// The current token must be an open token, or --level would wrap below zero. An element that holds
// one empty child takes level through 1, 2, 1 and 0, and the token behind the element is then
// current.
bool FcXmlTokenizer::SkipNested()
{
    u32 level = 0;
    for (;;) {
        if (m_kind == kOpenToken) {
            ++level;
            NextToken();
            SkipAttributes();
        } else if (m_kind == kLiteralToken) {
            if (AtInputEnd()) {
                return false;
            }
            SkipText();
        } else {
            NextToken();
            if (--level == 0) {
                return true;
            }
        }
    }
}

bool FcXmlTokenizer::SkipText()
{
    if (m_kind != kLiteralToken || AtInputEnd()) {
        return false;
    }
    const bool text = PassText();
    m_kind = kNoToken;
    NextToken();
    return text;
}

// Passes the rest of the innermost element on the stack, including its end tag; elements nested in
// it never reach the stack. An end tag with the wrong name still closes the element, but gives an
// error and false.
bool FcXmlTokenizer::SkipElement()
{
    SkipAttributes();
    for (;;) {
        if (m_kind == kOpenToken) {
            if (!SkipNested()) {
                break;
            }
        } else if (m_kind == kLiteralToken) {
            if (AtInputEnd()) {
                break;
            }
            SkipText();
        } else {
            const char* open = GetInnermostElement();
            if (open == nullptr) {
                NoteError("</%.60s> closes no element", m_tokenName);
            } else if (m_tokenName[0] != 0 && std::strcmp(open, m_tokenName) != 0) {
                NoteError("</%.60s> closes <%.60s>", m_tokenName, open);
            }
            // The messages above come before the pop, which frees the string open points to, and
            // the pop comes before NextToken, which may replace m_tokenName.
            const bool matches = PopElement(m_tokenName);
            NextToken();
            return matches;
        }
    }
    const char* open = GetInnermostElement();
    NoteError("the file ends inside <%.60s>", open != nullptr ? open : "");
    return false;
}

template <typename T, typename Convert>
u32 FcXmlTokenizer::ReadNumbers(u32 n, T* out, Convert convert)
{
    // Fewer than n numbers may be found. For "1 2 " before a tag and n = 4, the last blank lets
    // the loop try a third word: it is empty, so out[2] becomes 0 without being counted, out[3] is
    // not touched, and the result is 2.
    m_listHadMore = false;
    if (m_kind != kLiteralToken) {
        return 0;
    }
    u32 found = 0;
    char word[kValueRoom + 1];
    bool endedAtTag = false;
    for (u32 i = 0; i < n && !endedAtTag; ++i) {
        // A word: the bytes above 0x20 other than '<', below 0x80.
        u32 length = 0;
        for (;;) {
            const u8 c = *m_cursor;
            if (c > 0x20 && c < 0x80 && c != '<') {
                if (length < kValueRoom) {
                    word[length++] = static_cast<char>(c);
                }
                ++m_cursor;
            } else if (c != kSentinel || !AtWindowEnd() || !Refill()) {
                break;
            }
        }
        word[length] = 0;
        const u8 after = Peek();
        endedAtTag = after == '<' || AtInputEnd();
        const char* end = convert(word, out[i]);
        if (length != 0) {
            ++found;
            // A word that is a number only in part, such as "12x", is noted as an error, yet its
            // 12 is stored and counted.
            if (end != word + length) {
                NoteError("'%.40s' is not a number", word);
            }
        }
        SkipWhiteSpace();
    }
    // Anything beyond the n-th number is passed up to the next '<' and leaves only this flag as a
    // trace.
    m_listHadMore = PassText();
    NextToken();
    return found;
}

u32 FcXmlTokenizer::ReadFloats(u32 n, float* out)
{
    return ReadNumbers(n, out, [](const char* text, float& value) {
        double converted;
        const char* end = XmlTextToDouble(text, converted);
        value = static_cast<float>(converted);
        return end;
    });
}

u32 FcXmlTokenizer::ReadInt32s(u32 n, s32* out)
{
    return ReadNumbers(n, out, [](const char* text, s32& value) { return XmlTextToSigned(text, value); });
}

u32 FcXmlTokenizer::ReadNat32s(u32 n, u32* out)
{
    return ReadNumbers(n, out, [](const char* text, u32& value) { return XmlTextToUnsigned(text, value); });
}

u32 FcXmlTokenizer::ReadInt16s(u32 n, s16* out)
{
    return ReadNumbers(n, out, [](const char* text, s16& value) {
        s32 converted;
        const char* end = XmlTextToSigned(text, converted);
        // Only the low 16 bits are kept, with no error: "70000" gives 4464.
        value = static_cast<s16>(converted);
        return end;
    });
}

u32 FcXmlTokenizer::ReadNat16s(u32 n, u16* out)
{
    return ReadNumbers(n, out, [](const char* text, u16& value) {
        u32 converted;
        const char* end = XmlTextToUnsigned(text, converted);
        // The low 16 bits again, so "-1" arrives as 0xFFFFFFFF and gives 65535.
        value = static_cast<u16>(converted);
        return end;
    });
}
