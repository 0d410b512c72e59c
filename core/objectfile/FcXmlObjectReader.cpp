/*
 * Turns the element tree of an XML text into an object graph: a tokenizer supplies tokens, and the
 * reader hands values to each class's field descriptors, which call back into it by value type.
 * Every typed value passes through BeginBlock and EndBlock, which match an element by name and
 * type and pass over what does not fit with a warning. Object resolves an element to null, an
 * earlier object, a live one, an included file or a new object filled by ReadFields. Errors go
 * through the tokenizer so that they carry a line, and the first one stops all further reading.
 * When the outermost object closes, its links are checked, and only then is the graph completed
 * and committed. An include runs a whole nested load, and the count of open blocks is shared
 * between all readers.
 */
#include "core/objectfile/FcXmlObjectReader.h"

#include "core/containers/FcArray.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/object/FcModule.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectFileChain.h"
#include "core/objectfile/FcXmlTokenizer.h"
#include "core/objectfile/ObjectLinkChecks.h"
#include "core/string/FcUnicodeString.h"
#include "core/text/TextUtilities.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Blocks open across every reader at once: an include's reader continues
// the count of the reader that included it, so nesting is bounded however
// the elements are spread over files.
u32 s_openBlocks = 0;

// Room for one error or warning with its terminator; vsnprintf cuts what is longer.
constexpr u32 kMessageRoom = 256;

// name is the reference without its '&' but with its ';', because matching starts just after the
// '&'.
struct NamedByte {
    const char* name;
    char byte;
};

constexpr NamedByte kNamedReferences[] = {
    {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''},
};

// The byte of a numeric reference at text (after "&#"), and its length up
// to and including ';'; 0 when there is none.
u32 NumericReference(const char* text, u32 length, char& byte)
{
    // For "x41;" the base becomes 16, the digits give 65 ('A') and the result is 4; the caller
    // adds one for the '#' it has already passed.
    u32 i = 0;
    u32 base = 10;
    if (i < length && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const u32 first = i;
    u32 value = 0;
    // Four digits at most keep value within 0xFFFF, so it cannot overflow. A fifth digit stands
    // where the ';' must be, so "00065;" is no reference.
    for (; i < length && i < first + 4; ++i) {
        const char c = text[i];
        u32 digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<u32>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<u32>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<u32>(c - 'A' + 10);
        } else {
            break;
        }
        value = value * base + digit;
    }
    // A reference stands for exactly one byte here. With no digits, no ';' or a value above 255
    // the result is 0, and the caller leaves the text as it was written.
    if (i == first || i >= length || text[i] != ';' || value > 0xFF) {
        return 0;
    }
    byte = static_cast<char>(value);
    return i + 1;
}

// The attribute value of the current token, references decoded, then the
// next token.
void ReadAttribute(FcXmlTokenizer& tokens, char* buffer, u32 size)
{
    // The text is decoded within the caller's buffer, which it can only shorten.
    // DecodeXmlReferences writes no terminator, so it is set again at the new length.
    tokens.ReadTokenText(buffer, size);
    const u32 length = DecodeXmlReferences(buffer, static_cast<u32>(std::strlen(buffer)));
    buffer[length] = 0;
}

// The kind is tested first, since the token's name counts here only when the token is an
// attribute.
bool IsAttributeNamed(const FcXmlTokenizer& tokens, const char* name)
{
    return tokens.GetTokenKind() == FcXmlTokenizer::kAttributeToken &&
           CompareStrings(tokens.GetTokenName(), name) == 0;
}

// The path with the extension of its file name (after the last '.' that
// follows the last separator) replaced; the path itself when it has none.
FcString WithExtension(const char* path, const char* extension)
{
    // Only dots after the last separator count: with "fab", "a.b/c.tga" becomes "a.b/c.fab", while
    // "a.b/c" comes back unchanged.
    const char* file = path;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') {
            file = p + 1;
        }
    }
    const char* dot = std::strrchr(file, '.');
    if (dot == nullptr) {
        return FcString(path);
    }
    // The part kept includes the dot, so extension is passed without one.
    FcString result = FcString::Adopt(FcStringRep::CreateJoined(path, static_cast<u32>(dot + 1 - path), nullptr, 0));
    result += extension;
    return result;
}

} // namespace

// Decodes in place and returns the new length, without writing a terminator. The shortest
// reference takes four characters and gives one byte, so out never overtakes i. The output is not
// scanned again: "&amp;lt;" becomes "&lt;" and stays so.
u32 DecodeXmlReferences(char* text, u32 length)
{
    if (text == nullptr) {
        return 0;
    }
    u32 out = 0;
    for (u32 i = 0; i < length;) {
        if (text[i] == '&') {
            const char* rest = text + i + 1;
            const u32 left = length - i - 1;
            u32 used = 0;
            char byte = 0;
            if (left != 0 && rest[0] == '#') {
                // The count from NumericReference starts after the '#', so one more is added to
                // cover everything after the '&'.
                const u32 n = NumericReference(rest + 1, left - 1, byte);
                used = n != 0 ? n + 1 : 0;
            } else {
                for (const NamedByte& named : kNamedReferences) {
                    const u32 n = static_cast<u32>(std::strlen(named.name));
                    if (n <= left && std::memcmp(rest, named.name, n) == 0) {
                        used = n;
                        byte = named.byte;
                        break;
                    }
                }
            }
            // For "&amp;" used is 4 and i moves on by 5. An '&' that begins no known reference
            // falls through and is copied like any other character.
            if (used != 0) {
                text[out++] = byte;
                i += 1 + used;
                continue;
            }
        }
        text[out++] = text[i++];
    }
    return out;
}

// The tokenizer is borrowed and must outlive the reader. A null file name becomes an empty one, so
// that messages can test its first character.
FcXmlObjectReader::FcXmlObjectReader(FcXmlTokenizer* tokenizer, const char* fileName)
    : m_tokenizer(tokenizer), m_fileName(fileName != nullptr ? fileName : "")
{
}

// A read that stops between BeginBlock and EndBlock still has blocks counted. They are given back
// here, or every later reader would have less depth left.
FcXmlObjectReader::~FcXmlObjectReader()
{
    s_openBlocks -= m_depth;
}

u32 FcXmlObjectReader::Remaining() const
{
    return m_tokenizer->Remaining();
}

// kLoaded means only that the read did not fail; the object may still be null. The message of a
// failure is put together on the first call and kept for later ones.
const FsXmlLoadReport& FcXmlObjectReader::GetReport()
{
    if (!Failed()) {
        m_report.status = FsObjectLoadReport::kLoaded;
        return m_report;
    }
    m_report.status = m_refused ? FsObjectLoadReport::kRefused : FsObjectLoadReport::kFailed;
    // FailInclude fills the message beforehand with the included file's own account, which must
    // not be replaced by the general reason.
    if (m_report.message.IsEmpty()) {
        m_report.message = m_fileName;
        if (m_fileName[0] != 0) {
            m_report.message += ": ";
        }
        // Failures that serialisers report themselves carry no line yet.
        if (FailReason() != m_tokenizer->GetErrorText()) {
            char line[32];
            std::snprintf(line, sizeof line, "line %u: ", m_tokenizer->GetLine());
            m_report.message += line;
        }
        m_report.message += FailReason();
    }
    return m_report;
}

// Carries an error noted by the tokenizer over to the reader. The result is true only while
// neither has failed, so it serves as the test for going on.
bool FcXmlObjectReader::CheckTokenizer()
{
    if (m_tokenizer->HasError()) {
        Fail(m_tokenizer->GetErrorText());
    }
    return !Failed();
}

// The message is formatted first and then passed as an argument of "%s", because it may quote text
// from the file that contains percent signs. CheckTokenizer then makes the reader fail, so callers
// only need to return.
void FcXmlObjectReader::Error(const char* format, ...)
{
    char text[kMessageRoom];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    m_tokenizer->NoteError("%s", text);
    CheckTokenizer();
}

void FcXmlObjectReader::Warn(const char* format, ...)
{
    // Every warning is counted, but only the first is kept in words.
    if (m_report.warnings++ != 0) {
        return;
    }
    char text[kMessageRoom];
    const int prefix = std::snprintf(text, sizeof text, "%s%sline %u: ", m_fileName, m_fileName[0] != 0 ? ": " : "",
                                     m_tokenizer->GetLine());
    // snprintf returns the length it wanted to write. When a long file name fills the buffer, the
    // cut prefix stands alone, since the room left would otherwise wrap below zero.
    if (prefix > 0 && static_cast<u32>(prefix) < sizeof text) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text + prefix, sizeof text - static_cast<u32>(prefix), format, arguments);
        va_end(arguments);
    }
    m_report.warning = text;
}

// True means that a block is open and the caller must close it with EndBlock. False means that
// none is: the value is missing and nothing of it was consumed, or the element did not fit and was
// skipped whole, or the read has failed. In each case the caller leaves its value as it was.
bool FcXmlObjectReader::BeginBlock(const char* typeName)
{
    if (Failed()) {
        return false;
    }
    FcXmlTokenizer& tokens = *m_tokenizer;
    // The end of the input can show as a literal token too, so it is tested for separately; the
    // loop would otherwise have nothing left to move past.
    while (tokens.GetTokenKind() == FcXmlTokenizer::kLiteralToken && !tokens.AtInputEnd()) {
        if (tokens.SkipText()) {
            Warn("text passed over where <%.60s> was expected", m_pendingName != nullptr ? m_pendingName : "");
        }
    }
    // A missing value (an end tag, the end of the input) is left for the
    // caller: the value keeps its contents and nothing is consumed.
    if (tokens.GetTokenKind() != FcXmlTokenizer::kOpenToken) {
        return false;
    }
    // Tested before the element is pushed: kMaxDepth blocks may be open across all readers, and
    // the next one fails the read.
    if (s_openBlocks >= kMaxDepth) {
        Error("elements nested deeper than %u", kMaxDepth);
        return false;
    }
    const char* pending = m_pendingName != nullptr ? m_pendingName : "";
    const bool named = std::strcmp(tokens.GetTokenName(), pending) == 0 ||
                       std::strcmp(tokens.GetTokenName(), kUnnamedElement) == 0;
    // The element is pushed while its name is still the current token's, before NextToken moves on
    // to its first attribute. Messages below take the name from the element stack for the same
    // reason.
    if (!tokens.PushElement(tokens.GetTokenName())) {
        CheckTokenizer();
        return false;
    }
    tokens.NextToken();
    const char* element = tokens.GetInnermostElement();
    if (named && tokens.GetTokenKind() == FcXmlTokenizer::kAttributeToken) {
        // Files from writers that named the 64-bit float type "FtFloat64&"
        // read as well.
        // The type as written, references decoded ("FcString&amp;"); one
        // without references is its own decoding and is not copied (every
        // value of a file comes through here).
        const char* type = tokens.GetTokenValue();
        char decoded[FcXmlTokenizer::kValueRoom + 1];
        if (std::strchr(type, '&') != nullptr) {
            std::strcpy(decoded, type);
            decoded[DecodeXmlReferences(decoded, static_cast<u32>(std::strlen(decoded)))] = 0;
            type = decoded;
        }
        if (std::strcmp(type, typeName) == 0 ||
            (std::strcmp(typeName, "FtFloat64") == 0 && std::strcmp(type, "FtFloat64&") == 0)) {
            // Both counts rise only on the one path that returns true, so that each EndBlock, or
            // the destructor, takes back exactly what was added.
            tokens.NextToken();
            ++m_depth;
            ++s_openBlocks;
            return true;
        }
        Warn("<%.60s> of type %.60s passed over where %.60s was expected", element, type, typeName);
    } else if (named) {
        Warn("<%.60s> without a type passed over", element);
    } else {
        Warn("<%.60s> passed over where <%.60s> was expected", element, pending);
    }
    // The unfitting element is consumed with all it holds, so the caller goes on at what follows
    // it. ReadFields sees that the input has moved and does not skip another.
    tokens.SkipElement();
    CheckTokenizer();
    return false;
}

// Closes the innermost block this reader opened; without an open block it does nothing.
void FcXmlObjectReader::EndBlock()
{
    if (m_depth == 0) {
        return;
    }
    // The counts go down even after a failure, so that nested calls unwinding from an error stay
    // balanced. Only the tokens are then left alone.
    --m_depth;
    --s_openBlocks;
    if (Failed()) {
        return;
    }
    // Whatever the serialiser did not read (further elements, text) is
    // passed over with the end tag.
    m_tokenizer->SkipElement();
    CheckTokenizer();
}

// True only when the element was there, held a number and closed without an error; only then do
// the callers store the value. A missing element is no failure and leaves the target as it was.
bool FcXmlObjectReader::ReadSignedText(const char* type, s32& value)
{
    if (!BeginBlock(type)) {
        return false;
    }
    char text[FcXmlTokenizer::kContentRoom];
    m_tokenizer->ReadContent(text);
    const char* end = XmlTextToSigned(text, value);
    // The conversion tells where it stopped, and the check is that nothing but the number was in
    // the text. "Whole" is meant of the text: ReadDoubleText applies the same check to fractions.
    if (!XmlIsWholeNumber(text, end)) {
        Error("'%.40s' in <%.60s> is not a number", text, m_tokenizer->GetInnermostElement());
    }
    // Reached after an error as well, since the block opened above has to be counted out again.
    EndBlock();
    return !Failed();
}

bool FcXmlObjectReader::ReadUnsignedText(const char* type, u32& value)
{
    if (!BeginBlock(type)) {
        return false;
    }
    char text[FcXmlTokenizer::kContentRoom];
    m_tokenizer->ReadContent(text);
    const char* end = XmlTextToUnsigned(text, value);
    if (!XmlIsWholeNumber(text, end)) {
        Error("'%.40s' in <%.60s> is not a number", text, m_tokenizer->GetInnermostElement());
    }
    EndBlock();
    return !Failed();
}

bool FcXmlObjectReader::ReadDoubleText(const char* type, double& value)
{
    if (!BeginBlock(type)) {
        return false;
    }
    char text[FcXmlTokenizer::kContentRoom];
    m_tokenizer->ReadContent(text);
    const char* end = XmlTextToDouble(text, value);
    if (!XmlIsWholeNumber(text, end)) {
        Error("'%.40s' in <%.60s> is not a number", text, m_tokenizer->GetInnermostElement());
    }
    EndBlock();
    return !Failed();
}

// Values outside the type's range are limited, not wrapped or refused: 300 is stored as 127 and
// -200 as -128. Int16 and the unsigned readers limit in the same way.
void FcXmlObjectReader::Int8(s8* value)
{
    s32 v;
    if (ReadSignedText("FtInt8", v)) {
        *value = static_cast<s8>(v < -128 ? -128 : v > 127 ? 127 : v);
    }
}

void FcXmlObjectReader::Int16(s16* value)
{
    s32 v;
    if (ReadSignedText("FtInt16", v)) {
        *value = static_cast<s16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
}

void FcXmlObjectReader::Int32(s32* value)
{
    s32 v;
    if (ReadSignedText("FtInt32", v)) {
        *value = v;
    }
}

// 300 is stored as 255, where a plain cast would give 44.
void FcXmlObjectReader::Nat8(u8* value)
{
    u32 v;
    if (ReadUnsignedText("FtNat8", v)) {
        *value = static_cast<u8>(v > 0xFF ? 0xFF : v);
    }
}

void FcXmlObjectReader::Nat16(u16* value)
{
    u32 v;
    if (ReadUnsignedText("FtNat16", v)) {
        *value = static_cast<u16>(v > 0xFFFF ? 0xFFFF : v);
    }
}

void FcXmlObjectReader::Nat32(u32* value)
{
    u32 v;
    if (ReadUnsignedText("FtNat32", v)) {
        *value = v;
    }
}

// Read as a number: 0 is false and anything else, such as 2, is true.
void FcXmlObjectReader::Bool(bool* value)
{
    u32 v;
    if (ReadUnsignedText("FtBool", v)) {
        *value = v != 0;
    }
}

void FcXmlObjectReader::Float32(float* value)
{
    double v;
    if (ReadDoubleText("FtFloat32", v)) {
        // Finite values are limited to the float range; an infinity or a
        // NaN written as such stays what it is.
        if (std::isfinite(v)) {
            // 1e39 becomes FLT_MAX, about 3.4e38. Converting a finite double beyond the float
            // range is undefined in C++, so the limit has to come before the cast.
            v = v < -FLT_MAX ? -FLT_MAX : v > FLT_MAX ? FLT_MAX : v;
        }
        *value = static_cast<float>(v);
    }
}

void FcXmlObjectReader::Float64(double* value)
{
    double v;
    if (ReadDoubleText("FtFloat64", v)) {
        *value = v;
    }
}

// value is replaced only once the text has been read and decoded without a failure. Text without
// an '&' needs no decoding and skips the extra buffer.
void FcXmlObjectReader::String(FcString& value)
{
    if (!BeginBlock("FcString&")) {
        return;
    }
    FcString text;
    m_tokenizer->ReadContentString(text);
    if (CheckTokenizer() && std::memchr(text.GetChars(), '&', text.GetLength()) != nullptr) {
        FcArray<char> bytes;
        if (!bytes.SetCapacity(text.GetLength())) {
            Fail("out of memory for a string");
        } else {
            // Decoding writes into its buffer, so it works on a copy of the characters. The new
            // string is made with an explicit length, as the decoded bytes have no terminator.
            std::memcpy(bytes.items, text.GetChars(), text.GetLength());
            const u32 length = DecodeXmlReferences(bytes.items, text.GetLength());
            text = FcString::Adopt(FcStringRep::CreateJoined(bytes.items, length, nullptr, 0));
        }
    }
    if (!Failed()) {
        value = text;
    }
    EndBlock();
}

// The characters are not text but a list of 16-bit numbers in an inner element named chars, which
// the array reads through this same reader.
void FcXmlObjectReader::UnicodeString(FcUnicodeString& value)
{
    if (!BeginBlock("FcUnicodeString&")) {
        return;
    }
    FieldName("chars");
    FcArray<u16> characters;
    characters.Read(*this);
    if (!Failed()) {
        // An empty list clears the string on a path of its own, so that a null rep below can only
        // be taken as memory having run out.
        if (characters.count == 0) {
            value.Clear();
        } else {
            FcUnicodeStringRep* rep = FcUnicodeStringRep::CreateJoined(characters.items, characters.count, nullptr, 0);
            if (rep == nullptr) {
                Fail("out of memory for a string");
            } else {
                value = FcUnicodeString::Adopt(rep);
            }
        }
    }
    EndBlock();
}

// A list must hold exactly count numbers: 3 or 5 where 4 are expected both fail the read. An error
// of the tokenizer comes first, since it explains a short list better than the count does.
void FcXmlObjectReader::CheckList(u32 found, u32 count)
{
    if (!CheckTokenizer()) {
        return;
    }
    if (found != count) {
        Error("%u numbers where %u were expected", found, count);
    } else if (m_tokenizer->ListHadMore()) {
        Error("more than the %u numbers expected", count);
    }
}

// Opens no block: the numbers are the content of the element the caller has open already. The
// other list readers work the same way, apart from Nat8Array.
void FcXmlObjectReader::Int16Array(s16* items, u32 count)
{
    if (!Failed()) {
        CheckList(m_tokenizer->ReadInt16s(count, items), count);
    }
}

void FcXmlObjectReader::Nat16Array(u16* items, u32 count)
{
    if (!Failed()) {
        CheckList(m_tokenizer->ReadNat16s(count, items), count);
    }
}

void FcXmlObjectReader::Int32Array(s32* items, u32 count)
{
    if (!Failed()) {
        CheckList(m_tokenizer->ReadInt32s(count, items), count);
    }
}

void FcXmlObjectReader::Nat32Array(u32* items, u32 count)
{
    if (!Failed()) {
        CheckList(m_tokenizer->ReadNat32s(count, items), count);
    }
}

void FcXmlObjectReader::Float32Array(float* items, u32 count)
{
    if (!Failed()) {
        CheckList(m_tokenizer->ReadFloats(count, items), count);
    }
}

// Bytes are not a list in one element: each is read by Nat8 from an element of its own, so it is
// limited to 255, and a missing one leaves its byte as it was.
void FcXmlObjectReader::Nat8Array(u8* bytes, u32 count)
{
    for (u32 i = 0; i < count && !Failed(); ++i) {
        Nat8(&bytes[i]);
    }
}

// Reads one reference. With two entries in the list, index 0 gives null, 1 and 2 give the objects
// read before, and 3 begins a new object that becomes entry 3. The first new object is the
// outermost one, and the whole read is completed when its element closes.
void FcXmlObjectReader::Object(FiClass* expected, FiObject** reference)
{
    if (Failed() || reference == nullptr || !BeginBlock("FiObject*")) {
        return;
    }
    // Lets ReadXmlObject tell a root that reads as null from a text that has no object element at
    // all.
    m_openedObject = true;
    FcXmlTokenizer& tokens = *m_tokenizer;
    // Kept because the slot is cleared next: NoteReference must learn which object loses its place
    // here, or an object left in no slot would go unnoticed.
    FiObject* const before = *reference;
    *reference = nullptr;
    u32 index = 0;
    if (tokens.GetTokenKind() == FcXmlTokenizer::kAttributeToken) {
        const char* text = tokens.GetTokenValue();
        if (!XmlIsWholeNumber(text, XmlTextToUnsigned(text, index))) {
            Error("object index '%.40s' is not a number", text);
        }
        tokens.NextToken();
    } else {
        Error("<%.60s> has no object index", tokens.GetInnermostElement());
    }
    // A bad or absent index comes this way too, so that the block is closed before returning.
    if (Failed() || index == 0 || index <= m_objects.GetCount()) {
        // Null and back references: the element has nothing more to give.
        *reference = m_objects.Get(index);
        m_objects.NoteReference(before, index);
        EndBlock();
        return;
    }
    // Asked before the object is added, as the list is empty only until then.
    const bool outermost = m_objects.GetCount() == 0;
    bool created = false;
    FiObject* object = ResolveObject(expected, created);
    // Added before its fields are read, so that objects inside it can refer back to it and the
    // numbers follow the order in which elements begin. A null is added too, or every later number
    // would be off by one.
    if (!m_objects.Add(object, created, created)) {
        // The object stays with the load scope, which destroys it.
        Fail("out of memory for the objects read");
        object = nullptr;
    }
    *reference = object;
    // The count is the number of this object only until ReadFields adds the objects nested in it,
    // so the reference is noted first.
    m_objects.NoteReference(before, m_objects.GetCount());
    // Only an object made here is filled from the element; the children of
    // any other are passed over.
    if (object != nullptr && created && !Failed()) {
        ReadFields(object);
    }
    EndBlock();
    if (outermost && !Failed()) {
        FcString linkFault;
        // The links are checked before Complete, so no PostLoad runs on a graph that fails the
        // check. Without Complete nothing is committed, and the scope destroys what was made.
        if (CheckReadLinks(m_objects, linkFault)) {
            m_objects.Complete(object, m_scope);
        } else {
            *reference = nullptr;
            Error("%s", linkFault.GetChars());
        }
    }
}

// Finds what a new element stands for. Null without a failure means that the object is left out
// and reading goes on. created is true only for an object made here, which is the only kind that
// Object fills from the element and that owes a PostLoad.
FiObject* FcXmlObjectReader::ResolveObject(FiClass* expected, bool& created)
{
    FcXmlTokenizer& tokens = *m_tokenizer;
    created = false;
    const bool root = m_objects.GetCount() == 0;
    char module[kAttributeRoom];
    char className[kAttributeRoom];
    char name[kAttributeRoom];
    char path[kAttributeRoom];
    if (tokens.GetTokenKind() != FcXmlTokenizer::kAttributeToken) {
        Error("<%.60s> brings a new object without module and class", tokens.GetInnermostElement());
        return nullptr;
    }
    // The first two attributes are taken by position, whatever they are called. After them name
    // and include are both optional, and are recognised by their names in that order.
    ReadAttribute(tokens, module, sizeof module);
    if (tokens.GetTokenKind() != FcXmlTokenizer::kAttributeToken) {
        Error("<%.60s> brings a new object without a class", tokens.GetInnermostElement());
        return nullptr;
    }
    ReadAttribute(tokens, className, sizeof className);
    const bool hasName = IsAttributeNamed(tokens, "name");
    if (hasName) {
        ReadAttribute(tokens, name, sizeof name);
    }
    const bool hasInclude = IsAttributeNamed(tokens, "include");
    if (hasInclude) {
        // A name cut to fit would name another file: too long is an error.
        if (tokens.TokenValueCut() || tokens.GetTokenValueLength() >= sizeof path) {
            Error("include name longer than %u characters", kAttributeRoom - 1);
            return nullptr;
        }
        ReadAttribute(tokens, path, sizeof path);
    }

    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    if (registry->FindModule(module) == nullptr) {
        // Loading the library may register the module, so the registry is asked a second time. A
        // library that did not bring the module is released again.
        FcModuleLibrary* library = registry->LoadLibrary(module);
        if (registry->FindModule(module) == nullptr) {
            if (library != nullptr) {
                registry->ReleaseLibrary(library);
            }
            if (root) {
                Error("the root object's module %.60s (class %.60s) is not known", module, className);
            } else {
                Warn("object of class %.60s from unknown module %.60s read as null", className, module);
            }
            return nullptr;
        }
    }
    FiClass* c = registry->FindClass(className);
    // Elsewhere in the tree such an object reads as null and the rest goes
    // on; as the root it would leave nothing at all.
    if (c == nullptr) {
        if (root) {
            Error("the root object's class %.60s is not known", className);
        } else {
            Warn("object of unknown class %.60s read as null", className);
        }
        return nullptr;
    }
    if (c->GetFactory() == nullptr) {
        if (root) {
            Error("the root object's class %.60s cannot be created", className);
        } else {
            Warn("object of class %.60s, which cannot be created, read as null", className);
        }
        return nullptr;
    }
    if (!ClassFitsExpected(c, expected)) {
        // expected cannot be null here: with a known class, ClassFitsExpected fails only against
        // an expected one.
        Warn("object of class %.60s where %.60s was expected read as null", className,
             expected->GetName().GetChars());
        return nullptr;
    }
    // The object the element stands for may be alive already (a resource
    // that other files name too): it is shared, not made again. An included
    // object goes by the name of its file.
    const FcString objectName(hasInclude ? path : hasName ? name : className);
    bool unfit = false;
    FiObject* live = FindLiveInstance(c, objectName, expected, unfit);
    if (unfit) {
        Warn("the live object %.80s is not of class %.60s and is read as null", objectName.GetChars(),
             expected != nullptr ? expected->GetName().GetChars() : "");
        return nullptr;
    }
    if (live != nullptr) {
        return live;
    }
    // Tested after the search for a live object, which is shared whatever the policy, and before
    // Include, so that the file of a class left out is not opened.
    if (c->GetEffectiveLoadPolicy() <= 0) {
        // Left out on purpose by the loader (load policy 0).
        return nullptr;
    }
    // created stays false for an included object: the reader of its own file has filled it, so the
    // children of this element are passed over.
    if (hasInclude) {
        return Include(path, expected);
    }
    // Made through the scope, which destroys the object should the read fail later on.
    FiObject* object = m_scope.CreateObject(c, objectName);
    if (object == nullptr) {
        Error("out of memory for an object of class %.60s", className);
    }
    created = object != nullptr;
    return object;
}

// Returns the object, or null with a warning when neither form is found, or null with the reader
// failed. path is the caller's buffer, and its separators are changed in place.
FiObject* FcXmlObjectReader::Include(char* path, FiClass* expected)
{
    // An include names a content file, looked for through the volumes in
    // the list, in binary form first. It adds no folder of its own to the
    // search; names that could leave the content volumes, and files that
    // include a file being loaded, are refused by the loads.
    for (char* c = path; *c != 0; ++c) {
        *c = *c == '\\' ? '/' : *c;
    }
    // Refused as written, before either form is looked for.
    const FcString refusal = FcObjectFileChain::DescribeRefusal(path);
    if (!refusal.IsEmpty()) {
        FailInclude(refusal, true, true);
        return nullptr;
    }
    FsObjectLoadReport binary;
    FiObject* object = LoadBinaryObjectFile(WithExtension(path, "fab"), expected, binary);
    // A refusal ends the search at once. A binary file that is missing or damaged does not: the
    // text form gets its turn first.
    if (binary.status == FsObjectLoadReport::kRefused) {
        FailInclude(binary.message, true, false);
        return nullptr;
    }
    if (object != nullptr) {
        return object;
    }
    FsXmlLoadReport text;
    object = LoadXmlObjectFile(WithExtension(path, "xml").GetChars(), expected, text);
    // Once a text file was opened, its own failure is the one reported, even when the binary file
    // was damaged too.
    if (text.status == FsObjectLoadReport::kRefused || text.status == FsObjectLoadReport::kFailed) {
        FailInclude(text.message, text.status == FsObjectLoadReport::kRefused,
                    text.status != FsObjectLoadReport::kRefused);
        return nullptr;
    }
    // A damaged binary file is an error when no text file stands in for it.
    if (text.status == FsObjectLoadReport::kNotFound && binary.status == FsObjectLoadReport::kFailed) {
        FailInclude(binary.message, false, true);
        return nullptr;
    }
    if (text.warnings != 0) {
        // The included file's words are taken only when this reader has none, and before the
        // counts are added, since the count is what tells. With 2 warnings here and 3 there, the
        // first of the 2 stays and the count becomes 5.
        if (m_report.warnings == 0) {
            m_report.warning = text.warning;
        }
        m_report.warnings += text.warnings;
    }
    if (object == nullptr) {
        Warn("include '%.80s' not found, read as null", path);
    }
    return object;
}

void FcXmlObjectReader::FailInclude(const FcString& message, bool refused, bool addPlace)
{
    // The included file's message says why and where, the reason first and
    // whole; the place of the include follows once, from the reader that
    // met the fault (a refusal met further in names its whole chain).
    m_refused = refused;
    // Set before Error is called: GetReport keeps a message that is already there, so the general
    // text given to Error only serves to stop the read.
    m_report.message = message;
    if (addPlace) {
        char place[64];
        std::snprintf(place, sizeof place, ": line %u)", m_tokenizer->GetLine());
        m_report.message += FcString(" (included from ") + m_fileName + place;
    }
    Error("include failed");
}

// Takes the child elements in whatever order the file has them, finding each one's field by name.
// It stops in front of the end tag, which the EndBlock in Object consumes.
void FcXmlObjectReader::ReadFields(FiObject* object)
{
    FcXmlTokenizer& tokens = *m_tokenizer;
    FiClass* objectClass = object->GetClass();
    tokens.SkipAttributes();
    while (!Failed()) {
        if (tokens.GetTokenKind() == FcXmlTokenizer::kLiteralToken && !tokens.AtInputEnd()) {
            if (tokens.SkipText()) {
                Warn("text passed over in <%.60s>", tokens.GetInnermostElement());
            }
            continue;
        }
        if (tokens.GetTokenKind() != FcXmlTokenizer::kOpenToken) {
            break;
        }
        const FcFieldDescriptor* field = nullptr;
        // The search goes from the object's own class up to its parents, so a field of a derived
        // class is found before one of the same name in a base.
        for (FiClass* c = objectClass; c != nullptr && field == nullptr; c = c->GetParent()) {
            for (const FcFieldDescriptor* d = c->GetFields(); d != nullptr; d = d->GetNext()) {
                if (std::strcmp(d->GetName(), tokens.GetTokenName()) == 0) {
                    field = d;
                    break;
                }
            }
        }
        // Compared after the read to see whether the field took anything from the input.
        const u32 before = tokens.Remaining();
        if (field != nullptr) {
            field->Read(object, *this);
            CheckTokenizer();
        } else {
            Warn("class %.60s has no field %.60s", objectClass->GetName().GetChars(), tokens.GetTokenName());
        }
        // An unknown field, or a descriptor that read nothing, leaves the open tag as the current
        // token. Without this skip the loop would meet the same element forever.
        if (!Failed() && tokens.Remaining() == before && tokens.GetTokenKind() == FcXmlTokenizer::kOpenToken) {
            // Nothing took the element: it is passed over.
            tokens.PushElement(tokens.GetTokenName());
            tokens.NextToken();
            tokens.SkipElement();
            CheckTokenizer();
        }
    }
}

// For callers that need only the object: why a read gave null is lost with the local report.
FiObject* ReadXmlObject(FiClass* expected, FiInputFile* file)
{
    FsXmlLoadReport report;
    return ReadXmlObject(expected, file, report);
}

// The file stays the caller's to delete. On any failure the result is null and report says why;
// null with kLoaded means that the root itself read as null.
FiObject* ReadXmlObject(FiClass* expected, FiInputFile* file, FsXmlLoadReport& report, const char* name)
{
    report = FsXmlLoadReport();
    if (file == nullptr) {
        report.status = FsObjectLoadReport::kNotFound;
        report.message = "no file";
        return nullptr;
    }
    const char* display = name != nullptr ? name : file->GetName().GetChars();
    FcXmlTokenizer* tokenizer = new (std::nothrow) FcXmlTokenizer(file);
    if (tokenizer == nullptr) {
        report.status = FsObjectLoadReport::kFailed;
        report.message = FcString(display) + ": out of memory for the tokenizer";
        return nullptr;
    }
    FiObject* object = nullptr;
    {
        // The inner block ends the reader before the tokenizer it uses is deleted. Ending it also
        // destroys what an uncommitted read made.
        FcXmlObjectReader reader(tokenizer, display);
        reader.Object(expected, &object);
        // Nothing has failed in this case, as a missing element is no error to BeginBlock. The
        // error noted here is picked up by the next test, which makes the reader fail.
        if (!reader.Failed() && !reader.OpenedObjectElement()) {
            tokenizer->NoteError("no <p_root> object element");
        }
        // The read may also have failed at its very end (a file that ends
        // inside the root element after its last field).
        if (!reader.Failed() && tokenizer->HasError()) {
            reader.Fail(tokenizer->GetErrorText());
        }
        if (reader.Failed()) {
            // What the reader made goes with it.
            object = nullptr;
        }
        // Copied out while the reader still exists, since the report belongs to it.
        report = reader.GetReport();
    }
    delete tokenizer;
    return object;
}

FiObject* LoadXmlObjectFile(const char* name, FiClass* expected)
{
    FsXmlLoadReport report;
    return LoadXmlObjectFile(name, expected, report);
}

// Opens the name through the content volumes and reads it. A refused name, a file no volume opens
// and a failed read get different statuses, which Include relies on to decide whether to go on.
FiObject* LoadXmlObjectFile(const char* name, FiClass* expected, FsXmlLoadReport& report)
{
    report = FsXmlLoadReport();
    // Stays in place until this function returns, so it covers every include loaded while this
    // file is being read. It comes before the opening, so a refused name is never looked up in the
    // volumes.
    const FcObjectFileChain chain(name);
    if (!chain.Entered()) {
        report.status = FsObjectLoadReport::kRefused;
        report.message = FcObjectFileChain::DescribeRefusal(name);
        return nullptr;
    }
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(FcString(name));
    if (file == nullptr) {
        report.status = FsObjectLoadReport::kNotFound;
        report.message = FcString(name) + ": no volume opens the file";
        return nullptr;
    }
    FiObject* object = ReadXmlObject(expected, file, report, name);
    // ReadXmlObject only borrows the file, and its tokenizer is gone by now.
    delete file;
    return object;
}
