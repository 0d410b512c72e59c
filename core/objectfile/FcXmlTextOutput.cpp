/*
 * Builds indented element text in a fixed buffer and hands it to the output file when the buffer
 * is full. Heap copies of the open elements' names form a stack, and attributes must follow the
 * opening of their element before any content does. A start tag stays without its closing bracket
 * until text, a child or the end of the element decides how it finishes. The kind of the last
 * thing written then decides where the end tag goes, and a failed write or allocation stays
 * recorded from then on.
 */
#include "core/objectfile/FcXmlTextOutput.h"

#include "core/files/FiOutputFile.h"
#include "core/memory/FcHeap.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <cstdio>
#include <cstring>

FcXmlTextOutput::FcXmlTextOutput(FiOutputFile* file) : m_file(file)
{
    m_elements.SetCapacity(kInitialElementRoom);
}

FcXmlTextOutput::~FcXmlTextOutput()
{
    ClearElements();
}

void FcXmlTextOutput::ClearElements()
{
    for (char* name : m_elements) {
        FcHeap::Instance().Free(name, true);
    }
    m_elements.FreeItems();
}

bool FcXmlTextOutput::Flush()
{
    // The buffer is emptied even when the write fails, so that Put and WriteRaw find room and can
    // go on; m_failed stays set and later calls return false too.
    if (m_fill != 0) {
        if (m_file == nullptr || !m_file->Write(m_buffer, m_fill)) {
            m_failed = true;
        }
        m_fill = 0;
    }
    return !m_failed;
}

void FcXmlTextOutput::Put(char c)
{
    if (m_fill == kBufferBytes) {
        Flush();
    }
    m_buffer[m_fill++] = c;
}

void FcXmlTextOutput::WriteRaw(const char* text)
{
    if (text != nullptr) {
        WriteRaw(text, static_cast<u32>(std::strlen(text)));
    }
}

void FcXmlTextOutput::WriteRaw(const char* text, u32 length)
{
    // Text longer than the free room goes in pieces: with 2040 of the 2048 bytes used, 20 bytes
    // are copied as 8 and, after a flush, 12.
    while (length != 0) {
        if (m_fill == kBufferBytes) {
            Flush();
        }
        const u32 take = length < kBufferBytes - m_fill ? length : kBufferBytes - m_fill;
        std::memcpy(m_buffer + m_fill, text, take);
        m_fill += take;
        text += take;
        length -= take;
        m_lineStart = false;
    }
}

void FcXmlTextOutput::NewLine()
{
    // The flag holds until something other than indentation is written, so several calls in a row
    // give a single line break.
    if (m_lineStart) {
        return;
    }
    Put('\n');
    const u32 tabs = m_elements.count < kMaxIndent ? m_elements.count : kMaxIndent;
    for (u32 i = 0; i < tabs; ++i) {
        Put('\t');
    }
    m_lineStart = true;
}

void FcXmlTextOutput::CloseStartTag()
{
    if (m_startTagOpen) {
        WriteRaw(">");
        m_startTagOpen = false;
    }
}

// The new line comes before the name is pushed, so the tag is indented by its parents only: a
// child of the root gets one tab. The name is copied because the end tag needs it later.
void FcXmlTextOutput::OpenElement(const char* name)
{
    CloseStartTag();
    NewLine();
    WriteRaw("<");
    WriteRaw(name);
    const u32 length = name != nullptr ? static_cast<u32>(std::strlen(name)) : 0;
    char* copy = static_cast<char*>(FcHeap::Instance().Allocate(length + 1, true));
    if (copy == nullptr || m_elements.Add(copy) == nullptr) {
        // Without its name the element cannot be closed: the text is lost.
        FcHeap::Instance().Free(copy, true);
        m_failed = true;
    } else {
        std::memcpy(copy, name != nullptr ? name : "", length);
        copy[length] = 0;
    }
    m_startTagOpen = true;
    m_last = kStartTag;
}

void FcXmlTextOutput::Attribute(const char* name, const char* value)
{
    if (!m_startTagOpen) {
        return;
    }
    WriteRaw(" ");
    WriteRaw(name);
    WriteRaw(" = \"");
    if (value != nullptr) {
        WriteEscaped(value, static_cast<u32>(std::strlen(value)), true);
    }
    WriteRaw("\"");
    m_last = kAttributeWritten;
}

void FcXmlTextOutput::CloseElement()
{
    if (m_elements.count == 0) {
        return;
    }
    // The name leaves the stack before NewLine counts the tabs, which lines the end tag up with
    // its start tag. The copy is freed only after the end tag is written from it.
    char* name = m_elements[--m_elements.count];
    if (m_startTagOpen) {
        WriteRaw("/>");
    } else {
        if (m_last != kTextWritten) {
            NewLine();
        }
        WriteRaw("</");
        WriteRaw(name);
        WriteRaw(">");
    }
    FcHeap::Instance().Free(name, true);
    m_startTagOpen = false;
    m_last = kClosed;
}

void FcXmlTextOutput::BeginContentLine()
{
    CloseStartTag();
    NewLine();
}

void FcXmlTextOutput::WriteEscaped(const char* text, u32 length, bool attribute)
{
    // Blanks at the start of a text would be passed over by the reader, so
    // they go as references; inside a quoted value every byte is kept.
    bool leading = !attribute;
    for (u32 i = 0; i < length; ++i) {
        const u8 c = static_cast<u8>(text[i]);
        // Stays true only up to the first byte that is no blank: two blanks followed by "a b"
        // become two references, and the inner blank is kept as it is.
        leading = leading && XmlIsBlank(c);
        switch (c) {
        case '<':
            WriteRaw("&lt;");
            continue;
        case '>':
            WriteRaw("&gt;");
            continue;
        case '&':
            WriteRaw("&amp;");
            continue;
        case '"':
            if (attribute) {
                WriteRaw("&quot;");
                continue;
            }
            break;
        default:
            break;
        }
        if (c == 0 || leading) {
            char reference[8];
            const int n = std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(c));
            WriteRaw(reference, static_cast<u32>(n));
        } else {
            Put(static_cast<char>(c));
            // Put does not touch this flag; left set, it would make the next NewLine write no line
            // break after the text.
            m_lineStart = false;
        }
    }
}

void FcXmlTextOutput::WriteText(const char* text, u32 length)
{
    // No text leaves the element empty ("/>").
    if (text == nullptr || length == 0) {
        return;
    }
    CloseStartTag();
    WriteEscaped(text, length, false);
    m_last = kTextWritten;
}

namespace {

// Holds the longest text the formats below give, such as "-2.2250738585072014e-308" with 24
// characters. The result of snprintf is used as the length, so nothing may be cut.
constexpr u32 kNumberRoom = 40;

u32 Format(char* text, float value)
{
    return static_cast<u32>(std::snprintf(text, kNumberRoom, "%.9g", static_cast<double>(value)));
}

u32 Format(char* text, double value)
{
    return static_cast<u32>(std::snprintf(text, kNumberRoom, "%.17g", value));
}

u32 Format(char* text, s32 value)
{
    return static_cast<u32>(std::snprintf(text, kNumberRoom, "%d", value));
}

u32 Format(char* text, u32 value)
{
    return static_cast<u32>(std::snprintf(text, kNumberRoom, "%u", value));
}

// 16-bit values are promoted: "%d" of the unsigned or the signed value.
u32 Format(char* text, u16 value)
{
    return static_cast<u32>(std::snprintf(text, kNumberRoom, "%d", static_cast<int>(value)));
}

u32 Format(char* text, s16 value)
{
    return static_cast<u32>(std::snprintf(text, kNumberRoom, "%d", static_cast<int>(value)));
}

} // namespace

template <typename T>
void FcXmlTextOutput::WriteNumber(T value)
{
    char text[kNumberRoom];
    const u32 n = Format(text, value);
    CloseStartTag();
    WriteRaw(text, n);
    m_last = kTextWritten;
}

void FcXmlTextOutput::WriteFloat(float value)
{
    WriteNumber(value);
}

void FcXmlTextOutput::WriteDouble(double value)
{
    WriteNumber(value);
}

void FcXmlTextOutput::WriteInt(s32 value)
{
    WriteNumber(value);
}

void FcXmlTextOutput::WriteUnsigned(u32 value)
{
    WriteNumber(value);
}

template <typename T>
void FcXmlTextOutput::WriteArray(const T* values, u32 count, u32 perLine)
{
    CloseStartTag();
    NewLine();
    for (u32 i = 0; i < count; ++i) {
        char text[kNumberRoom];
        WriteRaw(text, Format(text, values[i]));
        // With 9 per line, the value at index 8 ends the first line. A perLine of 0 is tested
        // first, as it cannot divide, and puts all values on one line.
        if (perLine != 0 && (i + 1) % perLine == 0) {
            NewLine();
        } else {
            WriteRaw(" ", 1);
        }
    }
    // An array counts as text even when it is empty, so CloseElement adds no line break of its own
    // before the end tag.
    m_last = kTextWritten;
}

void FcXmlTextOutput::WriteFloatArray(const float* values, u32 count, u32 perLine)
{
    WriteArray(values, count, perLine);
}

void FcXmlTextOutput::WriteInt32Array(const s32* values, u32 count, u32 perLine)
{
    WriteArray(values, count, perLine);
}

void FcXmlTextOutput::WriteNat32Array(const u32* values, u32 count, u32 perLine)
{
    WriteArray(values, count, perLine);
}

void FcXmlTextOutput::WriteNat16Array(const u16* values, u32 count, u32 perLine)
{
    WriteArray(values, count, perLine);
}

void FcXmlTextOutput::WriteInt16Array(const s16* values, u32 count, u32 perLine)
{
    WriteArray(values, count, perLine);
}
