#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

class FiOutputFile;

// Buffered, indented element text for the text object writer. It keeps the
// stack of open elements: every start tag begins a new line indented by one
// tab per open element, a scalar's text and end tag stay on its start tag's
// line, an element without content ends with "/>".
//
// Text and attribute values are escaped so that the text object reader gets
// back exactly the bytes given: '<', '>', '&' (and '"' in attribute values)
// become entity references, and the bytes the reader would take for layout
// (blanks at the start of a text, the zero byte) become "&#N;" references.
class FcXmlTextOutput {
public:
    static constexpr u32 kBufferBytes = 2048;
    static constexpr u32 kInitialElementRoom = 1024;
    // Lines are indented by one tab per open element up to this many: a
    // long chain of objects, each in a field of the one before, would
    // otherwise give text that grows with the square of its length.
    static constexpr u32 kMaxIndent = 32;

    // The file is not owned. Empty buffer and stack, at a line start.
    explicit FcXmlTextOutput(FiOutputFile* file);
    // Frees the element stack; what is still buffered is not written (Flush).
    ~FcXmlTextOutput();
    FcXmlTextOutput(const FcXmlTextOutput&) = delete;
    FcXmlTextOutput& operator=(const FcXmlTextOutput&) = delete;

    // Appends the bytes as they are; a full buffer goes to the file first.
    void WriteRaw(const char* text);
    void WriteRaw(const char* text, u32 length);
    // When not at a line start: "\n" and a tab per open element (at most
    // kMaxIndent).
    void NewLine();

    // Closes an open start tag, starts a new line and writes "<name".
    void OpenElement(const char* name);
    // Only while a start tag is open: ` name = "value"`.
    void Attribute(const char* name, const char* value);
    // Ends the innermost element: "/>" while its start tag is open, else its
    // end tag (on a new line unless text was the last thing written).
    void CloseElement();
    // Closes an open start tag and starts a new line.
    void BeginContentLine();

    // Element text, escaped; closes an open start tag first. An empty text
    // writes nothing.
    void WriteText(const char* text, u32 length);
    // Numbers as element text. Floats and doubles carry enough digits (9 and
    // 17 significant) to read back to the same bits.
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteInt(s32 value);
    void WriteUnsigned(u32 value);

    // Closes an open start tag, starts a new line, then the values separated
    // by one blank, with a new line in place of the blank after every
    // perLine-th value.
    void WriteFloatArray(const float* values, u32 count, u32 perLine);
    void WriteInt32Array(const s32* values, u32 count, u32 perLine);
    void WriteNat32Array(const u32* values, u32 count, u32 perLine);
    void WriteNat16Array(const u16* values, u32 count, u32 perLine);
    void WriteInt16Array(const s16* values, u32 count, u32 perLine);

    // Writes the buffered bytes to the file. False when any write to the
    // file has failed so far.
    bool Flush();
    bool Failed() const { return m_failed; }
    void ClearElements();
    u32 GetDepth() const { return m_elements.count; }

private:
    enum LastWritten { kNothing, kStartTag, kAttributeWritten, kTextWritten, kClosed };

    void CloseStartTag();
    void Put(char c);
    void WriteEscaped(const char* text, u32 length, bool attribute);
    template <typename T>
    void WriteNumber(T value);
    template <typename T>
    void WriteArray(const T* values, u32 count, u32 perLine);

    FiOutputFile* m_file;
    FcArray<char*> m_elements;
    bool m_startTagOpen = false;
    bool m_lineStart = true;
    bool m_failed = false;
    LastWritten m_last = kNothing;
    u32 m_fill = 0;
    char m_buffer[kBufferBytes];
};
