#pragma once

#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"

#include <string>
#include <utility>
#include <vector>

// An object tree as indented, readable text: each object with its number,
// class and name, then its fields (named by the class's field names), one
// value a line; records and arrays open a level; a second reference to an
// object shows its number only. Objects met more than a few objects deep are
// printed afterwards at the top level, so long chains (a ring of track
// segments) stay readable instead of drifting off to the right.
class ObjectDump : public FiOutputArchive {
public:
    // The text of the whole tree.
    static std::string Of(FiObject* root);

    bool BeginBlock(const char* typeName) override;
    void EndBlock() override;
    void Object(FiClass* declared, FiObject* object) override;
    void Int16Array(const s16* items, u32 count) override;
    void Nat16Array(const u16* items, u32 count) override;
    void Int32Array(const s32* items, u32 count) override;
    void Nat32Array(const u32* items, u32 count) override;
    void Float32Array(const float* items, u32 count) override;
    void Nat8Array(const u8* bytes, u32 count) override;
    void UnicodeString(const FcUnicodeString& value) override;
    void String(const FcString& value) override;
    void Bool(bool value) override;
    void Float64(const double* value) override;
    void Float32(float value) override;
    void Nat32(u32 value) override;
    void Nat16(u16 value) override;
    void Nat8(u8 value) override;
    void Int16(s16 value) override;
    void Int8(s8 value) override;
    void Int32(s32 value) override;
    void FieldName(const char* name) override { m_pendingName = name; }

private:
    // A new line at the current depth with the pending name (consumed).
    void Line(const std::string& text, const char* separator = " = ");
    template <typename T>
    void List(const T* items, u32 count);
    void Fields(FiObject* object, u32 number);

    static constexpr u32 kMaxObjectNesting = 3;

    std::string m_text;
    u32 m_depth = 0;
    u32 m_objectNesting = 0;
    // Blocks being written: a block of a few plain values (a vector, a
    // plane's normal) is folded onto its header line when it ends.
    struct OpenBlock {
        size_t headerEnd;  // where the header line's newline sits
        bool plain;
        u32 values;
    };
    std::vector<OpenBlock> m_blocks;
    std::vector<std::pair<FiObject*, u32>> m_later;  // met too deep, with their numbers: printed at the top level
    const char* m_pendingName = nullptr;
    FcArray<FiObject*> m_objects;
};
