#pragma once

#include "core/CoreTypes.h"
#include "core/memory/FcHeap.h"

#include <new>

// The shared, reference-counted representation behind FcString (8-bit
// characters) and FcUnicodeString (16-bit characters), written once for both.
// Derived is the concrete representation (FcStringRep, FcUnicodeStringRep).
//
// Characters are length characters followed by a zero terminator. A
// representation whose count is 2 or more is never written. The empty
// representation of each kind is one static record that is never released.
// Headers and short buffers come from the string pools; creation yields null
// when they or the heap have no room.
template <typename Derived, typename Char>
struct TcStringRep {
    Char* characters;
    u32 length;
    u32 reference_count;

    // The shared empty representation (constant-initialised: usable from
    // any static initialiser).
    static Derived* GetEmpty() { return &s_empty; }
    bool IsEmptyRep() const { return this == &s_empty; }

    // n = 0: the empty representation. Else a new one with room for n
    // characters, the terminator written, count 0; null when out of memory.
    static Derived* Create(u32 n);
    // As Create, but header and characters in one heap block (the
    // characters right after the header): one allocation instead of two,
    // carved from the heap's load arena while one is open. Inline: readers
    // make one per object name.
    static Derived* CreateInOneBlock(u32 n)
    {
        if (n == 0) {
            return GetEmpty();
        }
        if (n >= (0xFFFFFFFFu - sizeof(Derived)) / sizeof(Char) - 1) {
            return nullptr;
        }
        void* block = FcHeap::Instance().Allocate(static_cast<u32>(sizeof(Derived)) + BufferBytes(n));
        if (!block) {
            return nullptr;
        }
        auto* characters = reinterpret_cast<Char*>(static_cast<Derived*>(block) + 1);
        characters[n] = 0;
        return new (block) Derived{{characters, n, 0}};
    }
    // True for a representation made by CreateInOneBlock: Create never lets
    // a buffer follow its header straight on.
    bool IsOneBlock() const
    {
        return characters == reinterpret_cast<const Char*>(static_cast<const Derived*>(this) + 1);
    }
    // The first min(length of text, maximum) characters of the text.
    static Derived* CreateFromChars(const Char* text, u32 maximum);
    // A copy of the terminated text (null or empty: the empty representation).
    static Derived* CreateFromText(const Char* text);
    // The first min(n, length) characters of a representation.
    static Derived* CreateLeft(const Derived* source, u32 n);
    // a followed by b.
    static Derived* CreateJoined(const Char* a, u32 aLength, const Char* b, u32 bLength);

    void AddReference() { ++reference_count; }
    // Count minus 1; at 0 the buffer and the header are given back. The
    // common case (other holders remain) stays inline: strings are dropped
    // in great numbers, the empty one most of all.
    void Release()
    {
        if (--reference_count == 0) {
            FreeUnreferenced();
        }
    }

    // Length of a terminated text; 0 for null.
    static u32 TextLength(const Char* text);
    // Byte size of the buffer of a representation of n characters.
    static u32 BufferBytes(u32 n) { return (n + 1) * u32(sizeof(Char)); }

    static Char s_terminator;
    static Derived s_empty;

private:
    // Gives back a representation whose count reached 0; the empty one only
    // counts its holders and is never given back.
    void FreeUnreferenced();
};
