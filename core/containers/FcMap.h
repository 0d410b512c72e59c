#pragma once

#include "core/containers/FcArray.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The bucket count of a map set up for size entries: the first prime at or
// above size up to 8093 (2 for 0 and 1), beyond it 2 * size + 1; 0 when that
// does not fit 32 bits.
u32 MapBucketCount(u32 size);

// The bucket hash of a 32-bit key before the modulo: its 16-bit halves swapped.
inline u32 MapKeyHash(u32 key)
{
    return (key << 16) | (key >> 16);
}

// The engine's chained hash map, keyed by a 32-bit value or an FcString. The
// bucket count is fixed by Init and never changes with the entries. An entry
// that cannot be made leaves the map as it was and is reported (null / false).
template <typename K, typename V>
class FcMap {
public:
    static_assert(std::is_same_v<K, FcString> || (sizeof(K) == 4 && (std::is_integral_v<K> || std::is_enum_v<K>)),
                  "maps are keyed by 32-bit values or strings");

    struct Node {
        explicit Node(const K& k) : key(k) {}

        // Nodes live on the engine heap; one that cannot be made is null.
        static void* operator new(std::size_t size) noexcept { return FcHeap::Instance().Allocate(static_cast<u32>(size)); }
        static void operator delete(void* block) noexcept { FcHeap::Instance().Free(block); }

        K key;
        V value{};
        Node* next = nullptr;
    };

    // Where an iteration stands: a null node at the end.
    struct Iterator {
        Node* node;
        u32 bucket;
    };

    FcMap() = default;
    explicit FcMap(u32 size) { Init(size); }
    // A deep copy; when memory runs out the copy has no buckets (use CopyFrom
    // to know).
    FcMap(const FcMap& other) { CopyFrom(other); }
    FcMap& operator=(const FcMap& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~FcMap() { Clear(); }

    // Sets up an empty map for about size entries, dropping any entries held.
    // False (map unchanged) when the buckets cannot be made.
    bool Init(u32 size)
    {
        const u32 buckets = MapBucketCount(size);
        if (buckets == 0 || buckets == 0xFFFFFFFFu) {
            return false;
        }
        FcPOD32Array<Node*> fresh;
        if (!fresh.SetCapacity(buckets + 1)) {
            return false;
        }
        fresh.count = buckets;
        for (u32 i = 0; i < buckets; ++i) {
            fresh.items[i] = nullptr;
        }
        fresh.items[buckets] = EndMarker();
        Clear();
        m_buckets = std::move(fresh);
        return true;
    }

    u32 GetBucketCount() const { return m_buckets.count; }
    u32 GetCount() const { return m_entryCount; }
    // The slot after the last bucket, for iteration without a bound.
    static Node* EndMarker() { return reinterpret_cast<Node*>(~std::uintptr_t(0)); }
    Node* const* GetBuckets() const { return m_buckets.items; }

    // The bucket of key; needs buckets.
    u32 BucketOf(const K& key) const { return Hash(key) % m_buckets.count; }

    // Inserts the entry or replaces the value of the key; the stored value,
    // or null when the map has no buckets or memory runs out.
    V* Set(const K& key, const V& value)
    {
        if (m_buckets.count == 0) {
            return nullptr;
        }
        Node*& chain = m_buckets.items[BucketOf(key)];
        for (Node* node = chain; node != nullptr; node = node->next) {
            if (node->key == key) {
                return AssignContainerValue(node->value, value) ? &node->value : nullptr;
            }
        }
        Node* node = MakeNode(key, value);
        if (node == nullptr) {
            return nullptr;
        }
        node->next = chain;
        chain = node;
        ++m_entryCount;
        return &node->value;
    }

    V* Find(const K& key) const
    {
        if (m_buckets.count == 0) {
            return nullptr;
        }
        for (Node* node = m_buckets.items[BucketOf(key)]; node != nullptr; node = node->next) {
            if (node->key == key) {
                return &node->value;
            }
        }
        return nullptr;
    }

    // Removes the key's entry; false when there was none.
    bool Remove(const K& key)
    {
        if (m_buckets.count == 0) {
            return false;
        }
        for (Node** link = &m_buckets.items[BucketOf(key)]; *link != nullptr; link = &(*link)->next) {
            Node* node = *link;
            if (node->key == key) {
                *link = node->next;
                delete node;
                --m_entryCount;
                return true;
            }
        }
        return false;
    }

    // Removes every entry; the bucket count stays.
    void Clear()
    {
        for (u32 i = 0; i < m_buckets.count; ++i) {
            Node* node = m_buckets.items[i];
            while (node != nullptr) {
                Node* following = node->next;
                delete node;
                node = following;
            }
            m_buckets.items[i] = nullptr;
        }
        m_entryCount = 0;
    }

    // Entries come bucket by bucket, and within a bucket newest first.
    Iterator Begin() const
    {
        if (m_buckets.count == 0) {
            return {nullptr, 0};
        }
        return FirstFrom(0);
    }

    void Next(Iterator& it) const
    {
        if (it.node == nullptr) {
            return;
        }
        it.node = it.node->next;
        if (it.node == nullptr) {
            it = FirstFrom(it.bucket + 1);
        }
    }

    // Makes this map a deep copy of other: same bucket count, each chain in
    // the reverse order of the source's. False (map unchanged) when memory
    // runs out.
    bool CopyFrom(const FcMap& other)
    {
        if (this == &other) {
            return true;
        }
        FcMap copy;
        const u32 buckets = other.m_buckets.count;
        if (buckets != 0) {
            if (!copy.m_buckets.SetCapacity(other.m_buckets.capacity)) {
                return false;
            }
            copy.m_buckets.count = buckets;
            for (u32 i = 0; i < buckets; ++i) {
                copy.m_buckets.items[i] = nullptr;
            }
            copy.m_buckets.items[buckets] = EndMarker();
            for (u32 i = 0; i < buckets; ++i) {
                for (const Node* node = other.m_buckets.items[i]; node != nullptr; node = node->next) {
                    Node* made = MakeNode(node->key, node->value);
                    if (made == nullptr) {
                        return false;
                    }
                    made->next = copy.m_buckets.items[i];
                    copy.m_buckets.items[i] = made;
                    ++copy.m_entryCount;
                }
            }
        }
        std::swap(m_buckets, copy.m_buckets);
        std::swap(m_entryCount, copy.m_entryCount);
        return true;
    }

    FiOutputArchive& Write(FiOutputArchive& archive) const
    {
        archive.BeginBlock("FcMap");
        archive.Nat32(m_entryCount);
        for (Iterator it = Begin(); it.node != nullptr; Next(it)) {
            WriteContainerValue(archive, it.node->key);
            WriteContainerValue(archive, it.node->value);
        }
        archive.EndBlock();
        return archive;
    }

    // Sets the entries read into the map (entries already there stay); a map
    // without buckets is first set up for the count read.
    FiInputArchive& Read(FiInputArchive& archive)
    {
        if (!archive.BeginBlock("FcMap")) {
            return archive;
        }
        u32 n = 0;
        archive.FieldName("item_count");
        archive.Nat32(&n);
        if (CheckReadCount(archive, n)) {
            if (m_buckets.count == 0 && !Init(n)) {
                archive.Fail("out of memory for the map read");
            }
            for (u32 i = 0; i < n && !archive.Failed(); ++i) {
                K key{};
                V value{};
                archive.FieldName("key");
                ReadContainerValue(archive, key);
                archive.FieldName("item");
                ReadContainerValue(archive, value);
                if (!archive.Failed() && Set(key, value) == nullptr) {
                    archive.Fail("out of memory for the map entries read");
                }
            }
        }
        archive.EndBlock();
        return archive;
    }

private:
    static u32 Hash(const K& key)
    {
        if constexpr (std::is_same_v<K, FcString>) {
            return HashString(key);
        } else {
            return MapKeyHash(static_cast<u32>(key));
        }
    }

    static Node* MakeNode(const K& key, const V& value)
    {
        Node* node = new Node(key);
        if (node != nullptr && !AssignContainerValue(node->value, value)) {
            delete node;
            return nullptr;
        }
        return node;
    }

    // The first entry at or after bucket start; the end marker stops the walk.
    Iterator FirstFrom(u32 start) const
    {
        u32 bucket = start;
        while (m_buckets.items[bucket] == nullptr) {
            ++bucket;
        }
        if (bucket >= m_buckets.count) {
            return {nullptr, m_buckets.count};
        }
        return {m_buckets.items[bucket], bucket};
    }

    FcPOD32Array<Node*> m_buckets;
    u32 m_entryCount = 0;
};

template <typename K, typename V>
FiOutputArchive& Write(FiOutputArchive& archive, const FcMap<K, V>& map)
{
    return map.Write(archive);
}

template <typename K, typename V>
FiInputArchive& Read(FiInputArchive& archive, FcMap<K, V>& map)
{
    return map.Read(archive);
}
