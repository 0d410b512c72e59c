/*
 * Creates and gives back the counted representations behind both string kinds. The copying
 * creators end in Create, which takes a header and a buffer from the pools; zero characters yield
 * the shared empty representation instead. New ones start uncounted, so the caller adds the first
 * reference, and the Release that drops the count to 0 leads to FreeUnreferenced.
 */
#include "core/string/TcStringRep.h"

#include "core/memory/FcHeap.h"
#include "core/memory/FcStringPools.h"
#include "core/string/FcStringRep.h"
#include "core/string/FcUnicodeStringRep.h"

#include <cstring>
#include <new>

template <typename Derived, typename Char>
Char TcStringRep<Derived, Char>::s_terminator = 0;

// The initial count of 1 belongs to no holder, so balanced adds and releases never bring it to 0.
template <typename Derived, typename Char>
constinit Derived TcStringRep<Derived, Char>::s_empty = {{&s_terminator, 0, 1}};

template <typename Derived, typename Char>
u32 TcStringRep<Derived, Char>::TextLength(const Char* text)
{
    if (!text) {
        return 0;
    }
    if constexpr (sizeof(Char) == 1) {
        return u32(std::strlen(text));
    } else {
        u32 n = 0;
        while (text[n] != 0) {
            ++n;
        }
        return n;
    }
}

template <typename Derived, typename Char>
Derived* TcStringRep<Derived, Char>::Create(u32 n)
{
    static_assert(sizeof(Derived) <= FcStringPools::kHeaderSize && alignof(Derived) <= alignof(void*),
                  "a representation fits an item of the header pool");
    if (n == 0) {
        return GetEmpty();
    }
    // The buffer size must stay representable.
    if (n >= 0xFFFFFFFFu / sizeof(Char)) {
        // For 16-bit characters 0x7FFFFFFF is refused, because (n + 1) * 2 would wrap to 0 in 32
        // bits.
        return nullptr;
    }
    FcStringPools& pools = FcStringPools::Instance();
    void* header = pools.AllocateHeader();
    if (!header) {
        return nullptr;
    }
    auto* characters = static_cast<Char*>(pools.AllocateBuffer(BufferBytes(n)));
    if (characters == reinterpret_cast<Char*>(static_cast<Derived*>(header) + 1)) {
        // A buffer right after its header would read as one block: another
        // is taken while this one is held, so it cannot lie there too.
        auto* other = static_cast<Char*>(pools.AllocateBuffer(BufferBytes(n)));
        // Freed only after the second request, even if that one failed; the null check below then
        // returns the header.
        pools.FreeBuffer(characters, BufferBytes(n));
        characters = other;
    }
    if (!characters) {
        pools.FreeHeader(header);
        return nullptr;
    }
    characters[n] = 0;
    return new (header) Derived{{characters, n, 0}};
}

template <typename Derived, typename Char>
Derived* TcStringRep<Derived, Char>::CreateFromChars(const Char* text, u32 maximum)
{
    if (!text || maximum == 0) {
        return GetEmpty();
    }
    u32 n = 0;
    // The bound is tested first, so text needs no terminator within maximum characters.
    while (n < maximum && text[n] != 0) {
        ++n;
    }
    Derived* rep = Create(n);
    if (rep && n) {
        std::memcpy(rep->characters, text, n * sizeof(Char));
    }
    return rep;
}

template <typename Derived, typename Char>
Derived* TcStringRep<Derived, Char>::CreateFromText(const Char* text)
{
    return CreateJoined(text, TextLength(text), nullptr, 0);
}

template <typename Derived, typename Char>
Derived* TcStringRep<Derived, Char>::CreateLeft(const Derived* source, u32 n)
{
    if (!source || source->length == 0 || n == 0) {
        return GetEmpty();
    }
    return CreateJoined(source->characters, n < source->length ? n : source->length, nullptr, 0);
}

template <typename Derived, typename Char>
Derived* TcStringRep<Derived, Char>::CreateJoined(const Char* a, u32 aLength, const Char* b, u32 bLength)
{
    // Summed in 64 bits, because a wrapped 32-bit total would make a buffer too small for the
    // copies.
    if (u64(aLength) + bLength >= 0xFFFFFFFFu) {
        return nullptr;
    }
    // Two empty parts give the shared empty representation, and both copies are then skipped.
    Derived* rep = Create(aLength + bLength);
    if (rep && aLength) {
        std::memcpy(rep->characters, a, aLength * sizeof(Char));
    }
    if (rep && bLength) {
        std::memcpy(rep->characters + aLength, b, bLength * sizeof(Char));
    }
    return rep;
}

template <typename Derived, typename Char>
void TcStringRep<Derived, Char>::FreeUnreferenced()
{
    if (IsEmptyRep()) {
        // Owned by nobody: its count only ever counts holders.
        return;
    }
    if (IsOneBlock()) {
        static_cast<Derived*>(this)->~Derived();
        FcHeap::Instance().Free(this);
        return;
    }
    FcStringPools& pools = FcStringPools::Instance();
    // The size is worked out from length again, so length must still be the value given to Create.
    // Both fields are read before the destructor ends the object.
    pools.FreeBuffer(characters, BufferBytes(length));
    static_cast<Derived*>(this)->~Derived();
    pools.FreeHeader(this);
}

template struct TcStringRep<FcStringRep, char>;
template struct TcStringRep<FcUnicodeStringRep, u16>;
