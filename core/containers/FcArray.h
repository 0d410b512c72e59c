#pragma once

#include "core/CoreTypes.h"
#include "core/archive/FiArchive.h"
#include "core/archive/PlainBinaryForm.h"
#include "core/memory/FcHeap.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

class FcString;
class FcUnicodeString;

// Elements that are copied as bytes and never constructed or destroyed; every
// other element type is default-constructed in every slot of a block and
// assigned, copied and destroyed one by one.
template <typename T>
inline constexpr bool FcIsPlainItem = std::is_trivially_copyable_v<T>;

// Element types whose copy can run out of memory (nested containers) say so
// through Assign; a deep copy then reports the failure instead of hiding it.
template <typename T>
concept FcFallibleCopy = requires(T& to, const T& from) {
    { to.Assign(from) } -> std::same_as<bool>;
};

// Copies one container value; false when a nested copy ran out of memory.
template <typename T>
bool AssignContainerValue(T& to, const T& from)
{
    if constexpr (FcFallibleCopy<T>) {
        return to.Assign(from);
    } else {
        to = from;
        return true;
    }
}

// A count read from outside may claim at most this many items when the archive
// cannot tell how much of its stream is left.
inline constexpr u32 FcUnboundedReadLimit = 1u << 24;

// True when a count just read can be real: every value in a stream takes at
// least one byte, so no count may exceed what the stream still holds.
// Otherwise the read is failed before anything is sized for it.
inline bool CheckReadCount(FiInputArchive& archive, u32 count)
{
    if (archive.Failed()) {
        return false;
    }
    const u32 remaining = archive.Remaining();
    const u32 limit = remaining == FiInputArchive::kRemainingUnknown ? FcUnboundedReadLimit : remaining;
    if (count <= limit) {
        return true;
    }
    archive.Fail("item count beyond the data");
    return false;
}

// One value of a container, written through the archive operation of its
// type, or through its own Write / Read when it is a record or a container.
template <typename T>
void WriteContainerValue(FiOutputArchive& archive, const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        archive.Bool(value);
    } else if constexpr (std::is_same_v<T, u8>) {
        archive.Nat8(value);
    } else if constexpr (std::is_same_v<T, s8>) {
        archive.Int8(value);
    } else if constexpr (std::is_same_v<T, u16>) {
        archive.Nat16(value);
    } else if constexpr (std::is_same_v<T, s16>) {
        archive.Int16(value);
    } else if constexpr (std::is_same_v<T, u32>) {
        archive.Nat32(value);
    } else if constexpr (std::is_same_v<T, s32>) {
        archive.Int32(value);
    } else if constexpr (std::is_same_v<T, float>) {
        archive.Float32(value);
    } else if constexpr (std::is_same_v<T, double>) {
        archive.Float64(&value);
    } else if constexpr (std::is_same_v<T, FcString>) {
        archive.String(value);
    } else if constexpr (std::is_same_v<T, FcUnicodeString>) {
        archive.UnicodeString(value);
    } else {
        Write(archive, value);
    }
}

template <typename T>
void ReadContainerValue(FiInputArchive& archive, T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        archive.Bool(&value);
    } else if constexpr (std::is_same_v<T, u8>) {
        archive.Nat8(&value);
    } else if constexpr (std::is_same_v<T, s8>) {
        archive.Int8(&value);
    } else if constexpr (std::is_same_v<T, u16>) {
        archive.Nat16(&value);
    } else if constexpr (std::is_same_v<T, s16>) {
        archive.Int16(&value);
    } else if constexpr (std::is_same_v<T, u32>) {
        archive.Nat32(&value);
    } else if constexpr (std::is_same_v<T, s32>) {
        archive.Int32(&value);
    } else if constexpr (std::is_same_v<T, float>) {
        archive.Float32(&value);
    } else if constexpr (std::is_same_v<T, double>) {
        archive.Float64(&value);
    } else if constexpr (std::is_same_v<T, FcString>) {
        archive.String(value);
    } else if constexpr (std::is_same_v<T, FcUnicodeString>) {
        archive.UnicodeString(value);
    } else {
        Read(archive, value);
    }
}

// The engine's growable array. Elements are reached directly through items
// and count, without a bounds check. An operation whose allocation fails
// leaves the array as it was and answers false or null.
template <typename T>
class FcArray {
public:
    static_assert(alignof(T) <= alignof(std::max_align_t), "the heap aligns blocks for ordinary types only");
    static constexpr bool kPlain = FcIsPlainItem<T>;

    u32 count = 0;
    u32 capacity = 0;
    T* items = nullptr;

    FcArray() = default;
    // A deep copy; when memory runs out the copy is empty (use Assign to know).
    FcArray(const FcArray& other) { Assign(other); }
    FcArray(FcArray&& other) noexcept : count(other.count), capacity(other.capacity), items(other.items)
    {
        other.count = 0;
        other.capacity = 0;
        other.items = nullptr;
    }
    ~FcArray() { Release(); }

    FcArray& operator=(const FcArray& other)
    {
        Assign(other);
        return *this;
    }
    FcArray& operator=(FcArray&& other) noexcept
    {
        if (this != &other) {
            Release();
            std::swap(count, other.count);
            std::swap(capacity, other.capacity);
            std::swap(items, other.items);
        }
        return *this;
    }

    T& operator[](u32 index) { return items[index]; }
    const T& operator[](u32 index) const { return items[index]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    // The capacity becomes the larger of count and n; the block is replaced
    // only when that differs from the current capacity.
    bool SetCapacity(u32 n)
    {
        const u32 newCapacity = n > count ? n : count;
        if (newCapacity == capacity) {
            return true;
        }
        T* block = AllocateItems(newCapacity);
        if (newCapacity != 0 && block == nullptr) {
            return false;
        }
        if constexpr (kPlain) {
            CopyItems(count, items, block);
            if (capacity != 0) {
                FcHeap::Instance().Free(items, true);
            }
        } else {
            // The old slots die with their block, so their values move over.
            for (u32 i = 0; i < count; ++i) {
                block[i] = std::move(items[i]);
            }
            u32 oldCapacity = capacity;
            DestroyItems(items, oldCapacity);
        }
        items = block;
        capacity = newCapacity;
        return true;
    }

    // Appends a copy of value and returns the new last element; null when the
    // array could not grow (or a nested copy could not be made).
    T* Add(const T& value)
    {
        const T* source = &value;
        if (count == capacity) {
            // The value may be one of this array's own elements, whose block
            // growth replaces: find it again in the new block.
            const bool inside = !std::less<const T*>()(source, items) && std::less<const T*>()(source, items + capacity);
            const u32 index = inside ? static_cast<u32>(source - items) : 0;
            const u64 grown = static_cast<u64>(count) * 3 / 2 + 1;
            if (grown > 0xFFFFFFFFu || !SetCapacity(static_cast<u32>(grown))) {
                return nullptr;
            }
            if (inside) {
                source = &items[index];
            }
        }
        // The count is taken before the store, which may alias it.
        const u32 index = count;
        T* slot = &items[index];
        if constexpr (kPlain) {
            std::memcpy(static_cast<void*>(slot), source, sizeof(T));
        } else if (!AssignContainerValue(*slot, *source)) {
            return nullptr;
        }
        count = index + 1;
        return slot;
    }

    // Makes this array a deep copy of other. When other's elements fit the
    // capacity they are copied into the existing slots and the capacity stays;
    // otherwise the block is replaced by one of exactly other's count.
    bool Assign(const FcArray& other)
    {
        if (this == &other) {
            return true;
        }
        if (other.count <= capacity) {
            if constexpr (kPlain) {
                CopyItems(other.count, other.items, items);
            } else if (!AssignItems(other.count, other.items, items)) {
                return false;
            }
            count = other.count;
            return true;
        }
        T* block = CloneItems(other.items, other.count);
        if (block == nullptr) {
            return false;
        }
        Release();
        items = block;
        count = other.count;
        capacity = other.count;
        return true;
    }

    // A block of capacity slots, each default-constructed unless the elements
    // are plain; null when the capacity is 0 or memory runs out.
    static T* AllocateItems(u32 slots)
    {
        T* block = AllocateBlock(slots);
        if constexpr (!kPlain) {
            if (block != nullptr) {
                for (u32 i = 0; i < slots; ++i) {
                    ::new (static_cast<void*>(&block[i])) T();
                }
            }
        }
        return block;
    }

    // A block of n elements copied from source; null when n is 0 or memory
    // runs out (a nested copy that fails releases the whole block).
    static T* CloneItems(const T* source, u32 n)
    {
        T* block = AllocateBlock(n);
        if (block == nullptr) {
            return nullptr;
        }
        if constexpr (kPlain) {
            CopyItems(n, source, block);
        } else if constexpr (FcFallibleCopy<T>) {
            for (u32 i = 0; i < n; ++i) {
                ::new (static_cast<void*>(&block[i])) T();
                if (!AssignContainerValue(block[i], source[i])) {
                    u32 made = i + 1;
                    DestroyItems(block, made);
                    return nullptr;
                }
            }
        } else {
            for (u32 i = 0; i < n; ++i) {
                ::new (static_cast<void*>(&block[i])) T(source[i]);
            }
        }
        return block;
    }

    static void CopyItems(u32 n, const T* from, T* to)
    {
        static_assert(kPlain, "only plain elements are copied as bytes");
        if (n != 0) {
            std::memcpy(static_cast<void*>(to), from, static_cast<std::size_t>(n) * sizeof(T));
        }
    }

    // Assigns the first n elements; false when a nested copy ran out of
    // memory (the elements before it already hold their new values).
    static bool AssignItems(u32 n, const T* from, T* to)
    {
        for (u32 i = 0; i < n; ++i) {
            if (!AssignContainerValue(to[i], from[i])) {
                return false;
            }
        }
        return true;
    }

    // Destroys the n elements of a block made by AllocateItems or CloneItems
    // and releases the block; n becomes 0 and the pointer null.
    static void DestroyItems(T*& block, u32& n)
    {
        if (n == 0) {
            return;
        }
        if constexpr (!kPlain) {
            for (u32 i = 0; i < n; ++i) {
                block[i].~T();
            }
        }
        FcHeap::Instance().Free(block, true);
        block = nullptr;
        n = 0;
    }

    // Releases the block of plain elements; the array is then empty.
    void FreeItems()
    {
        static_assert(kPlain, "constructed elements are released through DestroyItems");
        if (capacity != 0) {
            FcHeap::Instance().Free(items, true);
        }
        items = nullptr;
        capacity = 0;
        count = 0;
    }

    FiOutputArchive& Write(FiOutputArchive& archive) const { return WriteBlock(archive, *this, "FcArray"); }

    FiInputArchive& Read(FiInputArchive& archive) { return ReadBlock(archive, *this, "FcArray"); }

    // What Read hands to an archive's ReadPlainBlock (ReadBlock), for
    // readers that read an FcArray member without Read: false when Read does
    // not read the items as one plain run on this host.
    static bool GetPlainBlockForm(u32& itemSize, const char*& beyond, bool (*&place)(void*, u32, void**))
    {
        if constexpr (kOneRun && std::endian::native == std::endian::little) {
            constexpr bool kRaw = std::is_same_v<T, u8> || std::is_same_v<T, u16>;
            itemSize = sizeof(T);
            beyond = kRaw ? "array beyond the data" : "item count beyond the data";
            place = &PlaceReadItems;
            return true;
        } else {
            return false;
        }
    }

    // Bytes and 16-bit values go as one raw block named "items"; every other
    // element through its own serialiser.
    void WriteItems(FiOutputArchive& archive) const
    {
        if constexpr (std::is_same_v<T, u8>) {
            archive.FieldName("items");
            archive.BeginBlock("FtNat8s");
            archive.Nat8Array(items, count);
            archive.EndBlock();
        } else if constexpr (std::is_same_v<T, u16>) {
            archive.FieldName("items");
            archive.BeginBlock("FtNat16s");
            archive.Nat16Array(items, count);
            archive.EndBlock();
        } else {
            if constexpr (FcPlainBinarySize<T> != 0) {
                if (archive.StoresPlainBytes()) {
                    WritePlainItems(archive);
                    return;
                }
            }
            for (u32 i = 0; i < count; ++i) {
                WriteContainerValue(archive, items[i]);
            }
        }
    }

    // Reads count elements into the slots already sized for them. A missing
    // raw block leaves the slots as they were.
    void ReadItems(FiInputArchive& archive)
    {
        if constexpr (std::is_same_v<T, u8>) {
            archive.FieldName("items");
            if (archive.BeginBlock("FtNat8s")) {
                archive.Nat8Array(items, count);
                archive.EndBlock();
            }
        } else if constexpr (std::is_same_v<T, u16>) {
            archive.FieldName("items");
            if (archive.BeginBlock("FtNat16s")) {
                archive.Nat16Array(items, count);
                archive.EndBlock();
            }
        } else {
            if constexpr (FcPlainBinarySize<T> != 0) {
                if (archive.StoresPlainBytes()) {
                    ReadPlainItems(archive);
                    return;
                }
            }
            for (u32 i = 0; i < count && !archive.Failed(); ++i) {
                archive.FieldName("item");
                ReadContainerValue(archive, items[i]);
            }
        }
    }

protected:
    // The block of either kind of array: its name, the count, then the items
    // in the form of the array's own kind (Array is FcArray or a subclass that
    // has WriteItems / ReadItems of its own).
    template <typename Array>
    static FiOutputArchive& WriteBlock(FiOutputArchive& archive, const Array& array, const char* name)
    {
        archive.BeginBlock(name);
        archive.Nat32(array.count);
        array.WriteItems(archive);
        archive.EndBlock();
        return archive;
    }

    template <typename Array>
    static FiInputArchive& ReadBlock(FiInputArchive& archive, Array& array, const char* name)
    {
        if (!archive.BeginBlock(name)) {
            return archive;
        }
        if constexpr (kOneRun && std::is_same_v<Array, FcArray> && std::endian::native == std::endian::little) {
            // The bytes of such items are the items (on this host); the
            // raw runs of 8- and 16-bit values name their overrun as such.
            constexpr bool kRaw = std::is_same_v<T, u8> || std::is_same_v<T, u16>;
            if (archive.ReadPlainBlock(sizeof(T), kRaw ? "array beyond the data" : "item count beyond the data",
                                       &PlaceReadItems, &array)) {
                archive.EndBlock();
                return archive;
            }
        }
        u32 n = 0;
        archive.FieldName("item_count");
        archive.Nat32(&n);
        // Items an archive of plain bytes takes as one run are all written
        // unless the archive fails: they are zeroed then, and not before
        // (large arrays of vertices and texels would be written twice).
        const bool oneRun = kOneRun && archive.StoresPlainBytes();
        if (array.PrepareRead(archive, n, !oneRun)) {
            array.ReadItems(archive);
            if (oneRun && archive.Failed() && array.count != 0) {
                std::memset(static_cast<void*>(array.items), 0, static_cast<std::size_t>(array.count) * sizeof(T));
            }
        }
        archive.EndBlock();
        return archive;
    }

    // The sizing of ReadPlainBlock: room for n items, n of them counted.
    static bool PlaceReadItems(void* target, u32 n, void** at)
    {
        FcArray& array = *static_cast<FcArray*>(target);
        if (n > array.capacity) {
            // Mostly a new object's array, whose block is carved inline:
            // nothing to keep or give back. Everything else (and a block
            // the heap cannot carve) goes out of line, so that this stays
            // a leaf.
            void* block = nullptr;
            if constexpr (kPlain) {
                const u64 bytes = static_cast<u64>(n) * sizeof(T);
                if (array.capacity == 0 && bytes <= 0xFFFFFFFFu) {
                    block = FcHeap::Instance().TryCarve(static_cast<u32>(bytes));
                }
            }
            if (block == nullptr) {
                return GrowForRead(array, n, at);
            }
            array.items = static_cast<T*>(block);
            array.capacity = n;
        }
        array.count = n;
        *at = array.items;
        return true;
    }

    // PlaceReadItems' other cases (an array that holds a block already, a
    // block the heap does not carve), out of line.
    [[gnu::noinline]] static bool GrowForRead(FcArray& array, u32 n, void** at)
    {
        if (!array.SetCapacity(n)) {
            return false;
        }
        array.count = n;
        *at = array.items;
        return true;
    }

    // Sizes the array for n elements read from archive: the count is checked
    // against the stream first, and plain slots that become elements are
    // zeroed so that a read which stops early leaves no raw memory behind
    // (unless zero is false: the caller zeroes them if the read fails).
    bool PrepareRead(FiInputArchive& archive, u32 n, bool zero = true)
    {
        if (!CheckReadCount(archive, n)) {
            return false;
        }
        if (n > capacity && !SetCapacity(n)) {
            archive.Fail("out of memory for the items read");
            return false;
        }
        if constexpr (kPlain) {
            if (zero && n > count) {
                std::memset(static_cast<void*>(items + count), 0, static_cast<std::size_t>(n - count) * sizeof(T));
            }
        }
        count = n;
        return true;
    }

private:
    // Items whose stored form is their leading bytes (PlainBinaryForm.h), for
    // archives that store just those bytes: one block when the items have no
    // padding, else in pieces through a buffer that leaves the padding out.
    static constexpr u32 kPlainSize = FcPlainBinarySize<T>;
    static constexpr u32 kPlainPiece = 4096;
    // Items that an archive storing plain bytes reads as one run: raw bytes
    // and 16-bit values, and items whose stored form is all their bytes.
    static constexpr bool kOneRun =
        kPlain && (std::is_same_v<T, u8> || std::is_same_v<T, u16> || kPlainSize == sizeof(T));

    void WritePlainItems(FiOutputArchive& archive) const
    {
        if constexpr (kPlainSize == sizeof(T)) {
            if (static_cast<u64>(count) * kPlainSize <= 0xFFFFFFFFu) {
                archive.Nat8Array(reinterpret_cast<const u8*>(items), count * kPlainSize);
                return;
            }
        }
        u8 piece[kPlainPiece];
        constexpr u32 kPerPiece = kPlainPiece / kPlainSize;
        for (u32 done = 0; done < count;) {
            const u32 n = count - done < kPerPiece ? count - done : kPerPiece;
            for (u32 i = 0; i < n; ++i) {
                std::memcpy(piece + i * kPlainSize, reinterpret_cast<const u8*>(&items[done + i]), kPlainSize);
            }
            archive.Nat8Array(piece, n * kPlainSize);
            done += n;
        }
    }

    // A run that the data cannot hold fails the archive through its own
    // bounds check; what was not read stays as PrepareRead left it.
    void ReadPlainItems(FiInputArchive& archive)
    {
        if (static_cast<u64>(count) * kPlainSize > archive.Remaining()) {
            archive.Fail("item count beyond the data");
            return;
        }
        if constexpr (kPlainSize == sizeof(T)) {
            archive.Nat8Array(reinterpret_cast<u8*>(items), count * kPlainSize);
        } else {
            u8 piece[kPlainPiece];
            constexpr u32 kPerPiece = kPlainPiece / kPlainSize;
            for (u32 done = 0; done < count && !archive.Failed();) {
                const u32 n = count - done < kPerPiece ? count - done : kPerPiece;
                archive.Nat8Array(piece, n * kPlainSize);
                if (archive.Failed()) {
                    break;
                }
                for (u32 i = 0; i < n; ++i) {
                    std::memcpy(reinterpret_cast<u8*>(&items[done + i]), piece + i * kPlainSize, kPlainSize);
                }
                done += n;
            }
        }
    }

    static T* AllocateBlock(u32 slots)
    {
        const u64 bytes = static_cast<u64>(slots) * sizeof(T);
        if (slots == 0 || bytes > 0xFFFFFFFFu) {
            return nullptr;
        }
        return static_cast<T*>(FcHeap::Instance().Allocate(static_cast<u32>(bytes), true));
    }

    void Release()
    {
        if constexpr (kPlain) {
            FreeItems();
        } else {
            DestroyItems(items, capacity);
            count = 0;
        }
    }
};

// An array of 32-bit plain values (words, floats, pointers) whose numbers are
// serialised as one raw block.
template <typename T>
class FcPOD32Array : public FcArray<T> {
public:
    static_assert(FcIsPlainItem<T> && (sizeof(T) == 4 || std::is_pointer_v<T>), "32-bit plain values only");

    using FcArray<T>::count;
    using FcArray<T>::items;

    FiOutputArchive& Write(FiOutputArchive& archive) const { return this->WriteBlock(archive, *this, "FcPOD32Array"); }

    FiInputArchive& Read(FiInputArchive& archive) { return this->ReadBlock(archive, *this, "FcPOD32Array"); }

    void WriteItems(FiOutputArchive& archive) const
    {
        static_assert(!std::is_pointer_v<T>, "object-reference arrays serialise through the class registry");
        archive.FieldName("items");
        if constexpr (std::is_same_v<T, float>) {
            archive.BeginBlock("FtFloats");
            archive.Float32Array(items, count);
        } else {
            archive.BeginBlock("FtNats");
            archive.Nat32Array(reinterpret_cast<const u32*>(items), count);
        }
        archive.EndBlock();
    }

    void ReadItems(FiInputArchive& archive)
    {
        static_assert(!std::is_pointer_v<T>, "object-reference arrays serialise through the class registry");
        archive.FieldName("items");
        if constexpr (std::is_same_v<T, float>) {
            if (archive.BeginBlock("FtFloats")) {
                archive.Float32Array(items, count);
                archive.EndBlock();
            }
        } else if (archive.BeginBlock("FtNats")) {
            archive.Nat32Array(reinterpret_cast<u32*>(items), count);
            archive.EndBlock();
        }
    }
};

template <typename T>
FiOutputArchive& Write(FiOutputArchive& archive, const FcArray<T>& array)
{
    return array.Write(archive);
}

template <typename T>
FiInputArchive& Read(FiInputArchive& archive, FcArray<T>& array)
{
    return array.Read(archive);
}

template <typename T>
FiOutputArchive& Write(FiOutputArchive& archive, const FcPOD32Array<T>& array)
{
    return array.Write(archive);
}

template <typename T>
FiInputArchive& Read(FiInputArchive& archive, FcPOD32Array<T>& array)
{
    return array.Read(archive);
}
