/*
 * Prints a tree of objects by acting as the archive they are saved to: the field descriptors of
 * each class write their values into the dump, and Line turns them into text. Object numbers what
 * it meets and chooses between printing it, referring to it and putting it off; Of works through
 * those put off. The calls share the depth, the pending name and the stack of open blocks, so a
 * name must come just before its value and each BeginBlock needs its EndBlock.
 */
#include "ObjectDump.h"

#include "core/object/FcModule.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <cstdio>
#include <type_traits>

namespace {

std::string Number(const char* format, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Integer(long long value)
{
    return std::to_string(value);
}

// A quoted string with the bytes that would not show escaped.
std::string Quoted(const char* characters, u32 length)
{
    std::string out = "\"";
    for (u32 i = 0; i < length; ++i) {
        // Unsigned, so that a byte such as 0xE9 prints as \xe9; a negative char would be widened
        // to ffffffe9 and cut off by hex.
        const unsigned char c = static_cast<unsigned char>(characters[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Describe(const FiObject* object, u32 number)
{
    const FiClass* c = object->GetClass();
    std::string text = "#" + std::to_string(number) + " " + (c != nullptr ? c->GetName().GetChars() : "?");
    const FcString& name = object->GetName();
    if (!name.IsEmpty()) {
        text += " " + Quoted(name.GetChars(), name.GetLength());
    }
    return text;
}

} // namespace

std::string ObjectDump::Of(FiObject* root)
{
    ObjectDump dump;
    dump.FieldName("root");
    dump.Object(nullptr, root);
    // Printing an object may put more objects on the list.
    for (size_t i = 0; i < dump.m_later.size(); ++i) {
        dump.m_text += '\n';
        // A copy, not a reference: Fields may append to m_later and so move its elements.
        const auto [object, number] = dump.m_later[i];
        dump.Fields(object, number);
    }
    return dump.m_text;
}

// Only the first line after FieldName carries the name, so the elements inside a block stand
// without one. Each line counts as one value of the innermost open block.
void ObjectDump::Line(const std::string& text, const char* separator)
{
    m_text.append(2 * m_depth, ' ');
    if (m_pendingName != nullptr) {
        m_text += m_pendingName;
        m_text += separator;
        m_pendingName = nullptr;
    }
    m_text += text;
    m_text += '\n';
    if (!m_blocks.empty()) {
        ++m_blocks.back().values;
    }
}

bool ObjectDump::BeginBlock(const char* typeName)
{
    // A block inside another takes several lines, so the outer one can no longer be folded.
    if (!m_blocks.empty()) {
        m_blocks.back().plain = false;
    }
    // Written before the push, so the header counts as a value of the outer block, not of its own.
    // Its newline is then the last character, which is what headerEnd records.
    Line(typeName != nullptr ? typeName : "?", ": ");
    m_blocks.push_back({m_text.size() - 1, true, 0});
    ++m_depth;
    return true;
}

void ObjectDump::EndBlock()
{
    if (m_depth != 0) {
        --m_depth;
    }
    if (m_blocks.empty()) {
        return;
    }
    const OpenBlock block = m_blocks.back();
    m_blocks.pop_back();
    const u32 kMostFolded = 6;
    // Blocks of one to six values fold; seven stay as lines. A plain block has one line per value,
    // because newlines inside strings are escaped.
    if (!block.plain || block.values == 0 || block.values > kMostFolded) {
        return;
    }
    // "FcVector\n    1\n    0\n    0\n" becomes "FcVector (1, 0, 0)\n".
    std::string folded = " (";
    size_t at = block.headerEnd + 1;
    for (u32 i = 0; i < block.values && at < m_text.size(); ++i) {
        size_t end = m_text.find('\n', at);
        if (end == std::string::npos) {
            end = m_text.size();
        }
        const size_t first = m_text.find_first_not_of(' ', at);
        if (i != 0) {
            folded += ", ";
        }
        folded.append(m_text, first, end - first);
        at = end + 1;
    }
    folded += ")";
    // Replacing through to the end is right because the closing block is the last thing in the
    // text.
    m_text.replace(block.headerEnd, std::string::npos, folded + "\n");
}

// The whole array is one line, so it counts as a single value of its block. Bytes go through
// Integer and appear as numbers, not characters.
template <typename T>
void ObjectDump::List(const T* items, u32 count)
{
    std::string text = "[";
    for (u32 i = 0; i < count; ++i) {
        if (i != 0) {
            text += ' ';
        }
        if constexpr (std::is_floating_point_v<T>) {
            text += Number("%.9g", static_cast<double>(items[i]));
        } else {
            text += Integer(items[i]);
        }
    }
    Line(text + "]");
}

void ObjectDump::Int16Array(const s16* items, u32 count)
{
    List(items, count);
}

void ObjectDump::Nat16Array(const u16* items, u32 count)
{
    List(items, count);
}

void ObjectDump::Int32Array(const s32* items, u32 count)
{
    List(items, count);
}

void ObjectDump::Nat32Array(const u32* items, u32 count)
{
    List(items, count);
}

void ObjectDump::Float32Array(const float* items, u32 count)
{
    List(items, count);
}

void ObjectDump::Nat8Array(const u8* bytes, u32 count)
{
    List(bytes, count);
}

void ObjectDump::UnicodeString(const FcUnicodeString& value)
{
    std::string text = "u\"";
    for (u32 i = 0; i < value.GetLength(); ++i) {
        const u16 c = value.GetChars()[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            text += escape;
        }
    }
    Line(text + "\"");
}

void ObjectDump::String(const FcString& value)
{
    Line(Quoted(value.GetChars(), value.GetLength()));
}

void ObjectDump::Bool(bool value)
{
    Line(value ? "true" : "false");
}

void ObjectDump::Float64(const double* value)
{
    // Seventeen digits tell any two doubles apart, as nine do for floats. A null pointer prints as
    // 0.
    Line(Number("%.17g", value != nullptr ? *value : 0.0));
}

void ObjectDump::Float32(float value)
{
    Line(Number("%.9g", static_cast<double>(value)));
}

void ObjectDump::Nat32(u32 value)
{
    Line(Integer(value));
}

void ObjectDump::Nat16(u16 value)
{
    Line(Integer(value));
}

void ObjectDump::Nat8(u8 value)
{
    Line(Integer(value));
}

void ObjectDump::Int16(s16 value)
{
    Line(Integer(value));
}

void ObjectDump::Int8(s8 value)
{
    Line(Integer(value));
}

void ObjectDump::Int32(s32 value)
{
    Line(Integer(value));
}

void ObjectDump::Object(FiClass* declared, FiObject* object)
{
    // Even null or a mere reference keeps the block around it unfolded.
    if (!m_blocks.empty()) {
        m_blocks.back().plain = false;
    }
    if (object == nullptr) {
        Line("null");
        return;
    }
    for (u32 i = 0; i < m_objects.count; ++i) {
        if (m_objects[i] == object) {
            Line("-> " + Describe(object, i + 1));
            return;
        }
    }
    // Listed before its fields are written, so that a cycle leading back here finds the object and
    // ends in a reference. Numbers are places in this list, from 1.
    m_objects.Add(object);
    // The root, its children and their children print in place; the next level is put off. It has
    // its number already, so later references can name it.
    if (m_objectNesting >= kMaxObjectNesting) {
        m_later.emplace_back(object, m_objects.count);
        Line("-> " + Describe(object, m_objects.count) + " (below)");
        return;
    }
    Fields(object, m_objects.count);
}

void ObjectDump::Fields(FiObject* object, u32 number)
{
    FiClass* c = object->GetClass();
    const s32 policy = c != nullptr ? c->GetEffectiveSavePolicy() : FiClass::kSaveWithFields;
    std::string text = Describe(object, number);
    if (c != nullptr && c->GetModule() != nullptr) {
        text += std::string(" (module ") + c->GetModule()->name + ")";
    }
    if (policy == FiClass::kSaveByReference) {
        text += " stored by name";
    }
    Line(text, ": ");
    if (policy != FiClass::kSaveWithFields) {
        return;
    }
    ++m_depth;
    ++m_objectNesting;
    // Fields of the object's own class come first, then those of each parent. Without a class the
    // loop doesn't run and only the header is printed.
    for (FiClass* owner = c; owner != nullptr; owner = owner->GetParent()) {
        for (const FcFieldDescriptor* field = owner->GetFields(); field != nullptr; field = field->GetNext()) {
            FieldName(field->GetName());
            field->Write(object, *this);
            // A field that wrote nothing would otherwise leave its name to the next line.
            m_pendingName = nullptr;
        }
    }
    --m_objectNesting;
    --m_depth;
}
