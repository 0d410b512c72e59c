/*
 * Implements a chained hash table whose bucket count is fixed at construction, so entries never
 * move between buckets. Only the two CRCs of a name are stored and compared, so two names with the
 * same pair would share one entry. The index owns its nodes but not the resources they point to.
 * Without buckets the count is 0, and lookups and changes return before they would divide by it.
 */
#include "services/resource/FcResourceIndex.h"

#include "core/containers/FcMap.h"
#include "core/memory/FcHeap.h"
#include "core/text/CrcOfName.h"
#include "services/resource/FiResource.h"

// Because operator new is noexcept, a null from the heap makes the new expression yield null
// without running the initialisers on it. Each place that makes a node therefore tests for null.
struct FcResourceIndex::sNode {
    // Nodes live on the engine heap; one that cannot be made is null.
    static void* operator new(std::size_t size) noexcept { return FcHeap::Instance().Allocate(static_cast<u32>(size)); }
    static void operator delete(void* block) noexcept { FcHeap::Instance().Free(block); }

    sKey key;
    FiResource* resource = nullptr;
    sNode* next = nullptr;
};

// For "fonts/a.fab" the slash is at 5, so the directory CRC covers the 6 characters "fonts/" and
// the file CRC covers "a.fab".
FcResourceIndex::sKey FcResourceIndex::KeyOf(const FcString& name)
{
    const char* chars = name.GetChars();
    sKey key;
    // The length stands for "no slash", as no character index can equal it.
    u32 slash = name.GetLength();
    // The test comes before the decrement, so an empty name takes no step and i is never used
    // after wrapping.
    for (u32 i = name.GetLength(); i-- > 0;) {
        if (chars[i] == '/') {
            slash = i;
            break;
        }
    }
    if (slash == name.GetLength()) {
        key.file = CrcOfName(chars);
    } else {
        key.directory = CrcOfNameN(chars, slash + 1);
        key.file = CrcOfName(chars + slash + 1);
    }
    return key;
}

FcResourceIndex::FcResourceIndex()
{
    const u32 buckets = MapBucketCount(kBucketRequest);
    if (m_buckets.SetCapacity(buckets)) {
        m_buckets.count = buckets;
        for (u32 i = 0; i < buckets; ++i) {
            m_buckets.items[i] = nullptr;
        }
    }
}

FcResourceIndex::FcResourceIndex(const FcResourceIndex& other)
{
    if (!m_buckets.SetCapacity(other.m_buckets.count)) {
        return;
    }
    // With the same bucket count each entry keeps its bucket number, so nothing has to be hashed
    // again.
    m_buckets.count = other.m_buckets.count;
    for (u32 i = 0; i < m_buckets.count; ++i) {
        m_buckets.items[i] = nullptr;
        // Appended in the order of the original chain.
        sNode** tail = &m_buckets.items[i];
        for (const sNode* node = other.m_buckets.items[i]; node != nullptr; node = node->next) {
            sNode* copy = new sNode;
            if (copy == nullptr) {
                Clear();
                return;
            }
            copy->key = node->key;
            copy->resource = node->resource;
            *tail = copy;
            tail = &copy->next;
            ++m_count;
        }
    }
}

FcResourceIndex::~FcResourceIndex()
{
    Clear();
}

// The bucket count must not be 0; callers test that first. With 257 buckets, file 0x00010002 and
// directory 0 give 0x00020001 = 131073, which is bucket 3.
u32 FcResourceIndex::BucketOf(const sKey& key) const
{
    return (MapKeyHash(key.file) ^ MapKeyHash(key.directory)) % m_buckets.count;
}

bool FcResourceIndex::Set(const sKey& key, FiResource* resource)
{
    if (m_buckets.count == 0) {
        return false;
    }
    // A reference to the bucket's head, so assigning chain below changes the bucket itself.
    sNode*& chain = m_buckets.items[BucketOf(key)];
    for (sNode* node = chain; node != nullptr; node = node->next) {
        if (node->key == key) {
            // The resource that held the key before is left without an entry: neither Find nor a
            // purge through this index reaches it any more.
            node->resource = resource;
            return true;
        }
    }
    sNode* node = new sNode;
    if (node == nullptr) {
        return false;
    }
    node->key = key;
    node->resource = resource;
    node->next = chain;
    chain = node;
    ++m_count;
    return true;
}

FiResource* FcResourceIndex::Find(const sKey& key) const
{
    if (m_buckets.count == 0) {
        return nullptr;
    }
    for (const sNode* node = m_buckets.items[BucketOf(key)]; node != nullptr; node = node->next) {
        if (node->key == key) {
            return node->resource;
        }
    }
    return nullptr;
}

bool FcResourceIndex::Remove(const sKey& key, const FiResource* resource)
{
    if (m_buckets.count == 0) {
        return false;
    }
    // link is the pointer that leads to the node, so the head and a later node are unlinked in the
    // same way.
    for (sNode** link = &m_buckets.items[BucketOf(key)]; *link != nullptr; link = &(*link)->next) {
        sNode* node = *link;
        if (node->key == key) {
            if (node->resource != resource) {
                // Another resource has taken the name over. A key occurs only once, so looking
                // further is pointless.
                return false;
            }
            *link = node->next;
            delete node;
            --m_count;
            return true;
        }
    }
    return false;
}

FiResource* FcResourceIndex::TakeFirstUnreferenced()
{
    for (u32 i = 0; i < m_buckets.count; ++i) {
        for (sNode** link = &m_buckets.items[i]; *link != nullptr; link = &(*link)->next) {
            sNode* node = *link;
            if (node->resource != nullptr && node->resource->GetReferenceCount() == 0) {
                FiResource* resource = node->resource;
                *link = node->next;
                // The resource is now in no index, so the caller has to destroy it or keep track
                // of it.
                delete node;
                --m_count;
                return resource;
            }
        }
    }
    return nullptr;
}

void FcResourceIndex::Clear()
{
    for (u32 i = 0; i < m_buckets.count; ++i) {
        sNode* node = m_buckets.items[i];
        while (node != nullptr) {
            // Read before the delete, since the node's memory is gone afterwards.
            sNode* following = node->next;
            delete node;
            node = following;
        }
        // The buckets stay, with empty chains, so the index can be filled again and a second Clear
        // finds nothing to free.
        m_buckets.items[i] = nullptr;
    }
    m_count = 0;
}

void FcResourceIndex::GetChain(u32 bucket, FcArray<FiResource*>& resources) const
{
    if (bucket >= m_buckets.count) {
        return;
    }
    for (const sNode* node = m_buckets.items[bucket]; node != nullptr; node = node->next) {
        // Appends; what the array already holds is left in place.
        resources.Add(node->resource);
    }
}
