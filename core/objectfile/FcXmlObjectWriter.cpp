/*
 * Turns an object and everything it reaches into nested XML elements, each carrying the pending
 * field name and a type. Scalars open and close an element of their own, while number lists go as
 * bare text into the element already open. Object is the recursive centre: it numbers each object
 * on first meeting, then lets the class's field descriptors call back into the same writer. The
 * pending name, the depth and the list of objects met are shared by these calls, and a failure,
 * once set, stays set. The free functions at the end wrap one such pass around an output file and
 * report whether all of it succeeded.
 */
#include "core/objectfile/FcXmlObjectWriter.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiOutputFile.h"
#include "core/object/FcModule.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlTextOutput.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <cstdio>

FcXmlObjectWriter::FcXmlObjectWriter(FcXmlTextOutput* output) : m_output(output)
{
}

FcXmlObjectWriter::~FcXmlObjectWriter() = default;

bool FcXmlObjectWriter::BeginBlock(const char* typeName)
{
    // The pending name names one element; the next one is unnamed unless a
    // serialiser names it.
    m_output->OpenElement(m_pendingName != nullptr ? m_pendingName : FcXmlObjectReader::kUnnamedElement);
    // This must stay the first attribute, ahead of those Object adds, because the reader takes an
    // element's type from its first attribute.
    m_output->Attribute("type", typeName);
    m_pendingName = nullptr;
    ++m_depth;
    return true;
}

void FcXmlObjectWriter::EndBlock()
{
    m_output->CloseElement();
    // Without this check an unmatched call would wrap the unsigned depth to 4294967295, and Object
    // would then refuse everything.
    if (m_depth != 0) {
        --m_depth;
    }
}

void FcXmlObjectWriter::Int8(s8 value)
{
    BeginBlock("FtInt8");
    m_output->WriteInt(value);
    EndBlock();
}

void FcXmlObjectWriter::Int16(s16 value)
{
    BeginBlock("FtInt16");
    m_output->WriteInt(value);
    EndBlock();
}

void FcXmlObjectWriter::Int32(s32 value)
{
    BeginBlock("FtInt32");
    m_output->WriteInt(value);
    EndBlock();
}

void FcXmlObjectWriter::Nat8(u8 value)
{
    BeginBlock("FtNat8");
    m_output->WriteInt(value);
    EndBlock();
}

void FcXmlObjectWriter::Nat16(u16 value)
{
    BeginBlock("FtNat16");
    m_output->WriteInt(value);
    EndBlock();
}

void FcXmlObjectWriter::Nat32(u32 value)
{
    BeginBlock("FtNat32");
    // Values above 2147483647 do not fit a signed 32-bit integer; the narrower unsigned kinds do,
    // so they can share WriteInt.
    m_output->WriteUnsigned(value);
    EndBlock();
}

void FcXmlObjectWriter::Float32(float value)
{
    BeginBlock("FtFloat32");
    m_output->WriteFloat(value);
    EndBlock();
}

void FcXmlObjectWriter::Float64(const double* value)
{
    // The type name the reader expects for a 64-bit float.
    BeginBlock("FtFloat64");
    // A null pointer is written as zero, since the reader fails on an element that holds no
    // number.
    m_output->WriteDouble(value != nullptr ? *value : 0.0);
    EndBlock();
}

void FcXmlObjectWriter::Bool(bool value)
{
    BeginBlock("FtBool");
    m_output->WriteInt(value ? 1 : 0);
    EndBlock();
}

void FcXmlObjectWriter::String(const FcString& value)
{
    BeginBlock("FcString&");
    m_output->WriteText(value.GetChars(), value.GetLength());
    EndBlock();
}

void FcXmlObjectWriter::UnicodeString(const FcUnicodeString& value)
{
    // The form the reader expects: "chars", an array of 16-bit codes.
    BeginBlock("FcUnicodeString&");
    FieldName("chars");
    // The text "Hi" gives an item_count of 2 and the items 72 and 105. The three blocks are closed
    // in reverse order below.
    BeginBlock("FcArray");
    FieldName("item_count");
    Nat32(value.GetLength());
    FieldName("items");
    BeginBlock("FtNat16s");
    Nat16Array(value.GetChars(), value.GetLength());
    EndBlock();
    EndBlock();
    EndBlock();
}

// Opens no element: the caller must have a block open to hold the numbers, as UnicodeString does.
// The other list methods, except Nat8Array, work the same way.
void FcXmlObjectWriter::Float32Array(const float* items, u32 count)
{
    TakeNameForText();
    m_output->WriteFloatArray(items, count, kNumbersPerLine);
}

void FcXmlObjectWriter::Int32Array(const s32* items, u32 count)
{
    TakeNameForText();
    m_output->WriteInt32Array(items, count, kNumbersPerLine);
}

void FcXmlObjectWriter::Nat32Array(const u32* items, u32 count)
{
    TakeNameForText();
    m_output->WriteNat32Array(items, count, kNumbersPerLine);
}

void FcXmlObjectWriter::Int16Array(const s16* items, u32 count)
{
    TakeNameForText();
    m_output->WriteInt16Array(items, count, kNumbersPerLine);
}

void FcXmlObjectWriter::Nat16Array(const u16* items, u32 count)
{
    TakeNameForText();
    m_output->WriteNat16Array(items, count, kNumbersPerLine);
}

void FcXmlObjectWriter::TakeNameForText()
{
    // A typed array is the named value, written as bare numbers: the name is
    // used up, and the value after it goes unnamed as the reader expects.
    m_pendingName = nullptr;
}

void FcXmlObjectWriter::Nat8Array(const u8* bytes, u32 count)
{
    // Every byte becomes an FtNat8 element. Only the first takes the pending name and the rest go
    // unnamed; with a count of zero nothing is written and the name stays pending.
    for (u32 i = 0; i < count; ++i) {
        Nat8(bytes[i]);
    }
}

void FcXmlObjectWriter::Object(FiClass* declared, FiObject* object)
{
    // What the reader would refuse is not written: the text is incomplete.
    if (m_failed || m_depth >= FcXmlObjectReader::kMaxDepth) {
        // Depth counts open blocks of every kind, not just objects. Returning before BeginBlock
        // leaves the elements balanced.
        m_failed = true;
        return;
    }
    BeginBlock("FiObject*");
    char number[16];
    if (object == nullptr) {
        m_output->Attribute("index", "0");
        EndBlock();
        return;
    }
    // Index 0 means null, so positions are written plus one: the third object met is 3, and a
    // later reference to it holds just that index.
    for (u32 i = 0; i < m_objects.count; ++i) {
        if (m_objects[i] == object) {
            std::snprintf(number, sizeof number, "%u", i + 1);
            m_output->Attribute("index", number);
            EndBlock();
            return;
        }
    }
    // The object is listed before its fields are written, so a cycle leading back to it ends in an
    // index instead of endless recursion. If it cannot be listed, a null reference keeps the
    // element well formed while the failure is recorded.
    if (m_objects.Add(object) == nullptr) {
        m_failed = true;
        m_output->Attribute("index", "0");
        EndBlock();
        return;
    }
    FiClass* c = object->GetClass();
    std::snprintf(number, sizeof number, "%u", m_objects.count);
    m_output->Attribute("index", number);
    m_output->Attribute("module", c != nullptr && c->GetModule() != nullptr ? c->GetModule()->name : "");
    m_output->Attribute("class", c != nullptr ? c->GetName().GetChars() : "");
    const s32 policy = c != nullptr ? c->GetEffectiveSavePolicy() : FiClass::kSaveWithFields;
    // The name always goes with the object (an empty one too: a nameless
    // element would read back named after its class). An object stored by
    // reference names its file instead, when it has a name.
    const FcString& name = object->GetName();
    // A nameless object stored by reference gets an empty name attribute instead, and still no
    // fields.
    const bool byReference = policy == FiClass::kSaveByReference && !name.IsEmpty();
    m_output->Attribute(byReference ? "include" : "name", name.GetChars());
    if (policy == FiClass::kSaveWithFields) {
        object->BeforeSave();
        // Goes from the object's own class up through its parents; the reader matches fields by
        // name, so this order is not binding.
        for (FiClass* owner = c; owner != nullptr; owner = owner->GetParent()) {
            for (const FcFieldDescriptor* field = owner->GetFields(); field != nullptr; field = field->GetNext()) {
                FieldName(field->GetName());
                field->Write(object, *this);
                // A field that wrote nothing leaves no name for the next.
                m_pendingName = nullptr;
            }
        }
        object->AfterSave();
    }
    EndBlock();
}

// The file stays open and owned by the caller. False means a null file, an object that could not
// be written in full, or a failed flush.
bool WriteXmlObject(FiOutputFile* file, FiObject* object, FiClass* declared)
{
    if (file == nullptr) {
        return false;
    }
    FcXmlTextOutput output(file);
    bool complete;
    {
        FcXmlObjectWriter writer(&output);
        writer.Object(declared, object);
        complete = !writer.Failed();
    }
    const bool written = output.Flush();
    output.ClearElements();
    return complete && written;
}

bool SaveXmlObjectFile(const char* name, FiObject* object, FiClass* declared)
{
    if (name == nullptr) {
        return false;
    }
    FiOutputFile* file = FcFileVolumeList::Instance().OpenWrite(FcString(name));
    if (file == nullptr) {
        return false;
    }
    const bool written = WriteXmlObject(file, object, declared);
    // Closing and deleting happen even after a failed write, and a failure to close makes the
    // whole save fail.
    const bool closed = file->Close();
    delete file;
    return written && closed;
}
