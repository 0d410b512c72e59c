#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

class FcString;
class FiInputFile;

// Tokens of a text object file (".xml"). The subset of XML that object files
// use: elements with quoted attributes, text, comments and declarations (both
// skipped). No entity or character references and no CDATA: text and
// attribute values are taken byte for byte; what they mean is the reader's
// business.
//
// The file is scanned through a fixed window followed by a sentinel byte, so
// the inner loops need no end test on every byte. A 0x03 byte inside the
// file (the sentinel's value) is an ordinary byte: only the sentinel at the
// window's end stops a scan, and the window is then refilled.
//
// Malformed input still yields tokens; what cannot be taken (a read that
// failed, a number that is not one, memory that ran out) is noted as the
// tokenizer's error, with the line it was met on, for the caller to report.
class FcXmlTokenizer {
public:
    enum TokenKind : u32 {
        kOpenToken = 0,      // '<' and an element name; inside the start tag now
        kCloseToken = 1,     // an end tag (with its name) or the "/>" of a start tag (empty name)
        kAttributeToken = 2, // inside a start tag: name, '=' and a quoted value
        kLiteralToken = 3,   // text outside tags; the cursor is on its first byte
        kNoToken = 4,        // before the first token, and after text was passed over
    };

    static constexpr u32 kWindowBytes = 4094;
    static constexpr u8 kSentinel = 0x03;
    // Characters kept of a token name, an attribute value and element text
    // read through ReadContent's default buffer (which holds one less).
    static constexpr u32 kNameRoom = 2044;
    static constexpr u32 kValueRoom = 2044;
    static constexpr u32 kContentRoom = 2044;
    static constexpr u32 kInitialElementRoom = 2044;
    static constexpr u32 kErrorRoom = 256;

    // The file is not owned and must stay open while the tokenizer lives.
    // The first token is read at once.
    explicit FcXmlTokenizer(FiInputFile* file);
    ~FcXmlTokenizer();
    FcXmlTokenizer(const FcXmlTokenizer&) = delete;
    FcXmlTokenizer& operator=(const FcXmlTokenizer&) = delete;

    // Starts again at the file's current position (not its start): no token,
    // no open elements, the window refilled and the first token read. The
    // error stays.
    void Restart();
    // Frees every open element's name and the stack itself.
    void ClearElements();

    void NextToken();

    // When the current token opens an element of exactly that name: the name
    // is pushed, the next token read, true. Otherwise nothing changes.
    bool TryOpenElement(const char* name);
    // Pushes a copy of the name. False (noted as an error) when memory ran out.
    bool PushElement(const char* name);
    // Removes the innermost open element. False when none is open, or when
    // the name is not empty and differs from the one removed.
    bool PopElement(const char* name);

    // The token value (at most size - 1 characters and a terminator), then
    // the next token.
    void ReadTokenText(char* buffer, u32 size);
    void ReadTokenString(FcString& out);
    // The length of the current token's value, and whether an attribute
    // value was longer than the kValueRoom characters kept of it.
    u32 GetTokenValueLength() const { return m_valueLength; }
    bool TokenValueCut() const { return m_valueCut; }

    // Element text: the bytes from the cursor up to the next '<' or the end
    // of the input (at most size - 1 of them kept, the rest passed over),
    // terminated; then the next token. Only a literal token has text: for a
    // start tag closed with "/>" or an element that holds elements, the text
    // is empty and nothing moves.
    void ReadContent(char* buffer, u32 size = kContentRoom);
    // The same, but every byte is kept. False (noted) when memory ran out.
    bool ReadContentString(FcString& out);

    // The token value converted (see the number conversions below), then the
    // next token.
    void ReadFloat(float& out);
    void ReadInt(s32& out);

    // Passes the attributes left in the current start tag.
    void SkipAttributes();
    // Passes the text of a literal token up to the next '<' and reads the
    // next token; true when the text was more than blanks. Nothing happens
    // for other tokens or at the end of the input.
    bool SkipText();
    // Passes the rest of the current element: its remaining attributes,
    // everything inside it and its end tag, which pops the innermost open
    // element. True when that end tag was found and named the element (or
    // was "/>"); false (noted as an error) when the input ended first or the
    // end tag named another element. Nested elements are skipped without
    // being pushed.
    bool SkipElement();

    // Up to n numbers from the text of the current element, blank separated,
    // converted as floats, signed (s32, s16) or unsigned (u32, u16) integers;
    // the 16-bit forms keep the low 16 bits. Reading stops early when a
    // number ends directly at '<' or the input ends; an empty word (blanks
    // just before '<') stores 0. The rest of the text is then passed over and
    // the next token read. Outputs not reached keep their contents. Answers
    // how many numbers were actually found (empty words not counted); a word
    // that is not wholly a number is stored as far as it converts and noted
    // as an error. Nothing is read unless the current token is text.
    u32 ReadFloats(u32 n, float* out);
    u32 ReadInt32s(u32 n, s32* out);
    u32 ReadNat32s(u32 n, u32* out);
    u32 ReadInt16s(u32 n, s16* out);
    u32 ReadNat16s(u32 n, u16* out);
    // True when the last number list was followed by more than blanks before
    // the next '<' (more numbers than were asked for).
    bool ListHadMore() const { return m_listHadMore; }

    TokenKind GetTokenKind() const { return m_kind; }
    const char* GetTokenName() const { return m_tokenName; }
    const char* GetTokenValue() const { return m_tokenValue; }
    bool IsInStartTag() const { return m_inStartTag; }
    u32 GetDepth() const { return m_elements.count; }
    // The innermost open element's name; null when none is open.
    const char* GetInnermostElement() const;

    // True when the input is exhausted at the cursor.
    bool AtInputEnd();
    // The line of the cursor, from 1.
    u32 GetLine() const;
    // Bytes of the file not yet passed by the cursor.
    u32 Remaining() const;
    // Window fills so far (each one that read at least one byte).
    u32 GetRefillCount() const { return m_refills; }

    // Notes an error at the cursor's line; only the first one is kept, as
    // "line N: " and the formatted text, cut to fit.
    void NoteError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool HasError() const { return m_errorText[0] != 0; }
    const char* GetErrorText() const { return m_errorText; }

private:
    // Fills the window from the file's position; true when it got any byte.
    bool Refill();
    // The byte at the cursor; at the window's end the window is refilled
    // first, so the sentinel comes back only at the end of the input.
    u8 Peek();
    bool AtWindowEnd() const { return m_cursor == m_end; }

    void SkipWhiteSpace();
    bool ReadName();
    void SkipPast(u8 c);
    // Passes the bytes up to the next '<' or the end of the input; true when
    // any of them was not blank.
    bool PassText();
    void ReadQuotedValue();
    void SkipMarkup();
    void ReadCloseTag();
    // Passes an element whose open token is current, up to and including
    // its end tag, without touching the stack. False at the end of the input.
    bool SkipNested();

    template <typename T, typename Convert>
    u32 ReadNumbers(u32 n, T* out, Convert convert);

    FiInputFile* m_file;
    FcArray<char*> m_elements;
    u8 m_window[kWindowBytes + 1];
    u8* m_cursor = m_window;
    u8* m_end = m_window;
    bool m_inputDone = false;
    TokenKind m_kind = kNoToken;
    bool m_inStartTag = false;
    bool m_listHadMore = false;
    u32 m_nameLength = 0;
    u32 m_valueLength = 0;
    bool m_valueCut = false;
    u32 m_linesBeforeWindow = 0;
    u32 m_refills = 0;
    char m_tokenName[kNameRoom + 1];
    char m_tokenValue[kValueRoom + 1];
    char m_errorText[kErrorRoom];
};

// The number conversions of the text object files. Each passes leading blanks
// (as the tokenizer counts them), converts as much of the text as forms a
// number and answers where it stopped; text without a number gives 0 and
// answers the text itself.
//
// Floating point: optional sign, digits with an optional '.' and fraction,
// optional exponent ('e' or 'E', optional sign, digits); also "inf",
// "infinity" and "nan" in any case, so that every float written reads back.
// A finite value beyond the double range becomes the largest double of its
// sign, one below the smallest becomes 0.
const char* XmlTextToDouble(const char* text, double& out);
// Integers: optional sign and digits; "0x" or "0X" hexadecimal, a leading 0
// octal, otherwise decimal. Signed: beyond the 32-bit range the nearest limit.
// Unsigned: beyond 32 bits 4294967295; a negative value its 32-bit two's
// complement.
const char* XmlTextToSigned(const char* text, s32& out);
const char* XmlTextToUnsigned(const char* text, u32& out);
// True when the text from end on holds nothing but blanks and end is past
// the first non-blank byte of text: a whole number was converted.
bool XmlIsWholeNumber(const char* text, const char* end);
// Blank bytes of the text object files: tab, line feed, carriage return,
// space, and any byte from 0x80 whose low six bits are one of those.
bool XmlIsBlank(u8 c);
