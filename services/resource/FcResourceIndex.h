#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class FiResource;

// The name index of a resource class: a fixed number of chained buckets from
// a name's key (directory CRC, file CRC) to a resource. A key is in the
// index at most once; a new entry goes to the head of its chain.
class FcResourceIndex {
public:
    // The key of a name: the name splits after its last '/'; the CRC of the
    // part up to and with the '/' (0 without one), and of the rest. Case
    // counts: "x.FTX" and "x.ftx" are two keys.
    struct sKey {
        u32 directory = 0;
        u32 file = 0;
        bool operator==(const sKey&) const = default;
    };
    static sKey KeyOf(const FcString& name);

    // Buckets for about 256 names: 257, the first prime at or above.
    static constexpr u32 kBucketRequest = 256;

    FcResourceIndex();
    // The same entries (the same resources, no references taken); without
    // buckets when memory runs out.
    FcResourceIndex(const FcResourceIndex& other);
    FcResourceIndex& operator=(const FcResourceIndex&) = delete;
    ~FcResourceIndex();

    // The bucket of a key: (S(file) xor S(directory)) modulo the bucket
    // count, S swapping the 16-bit halves of a word.
    u32 BucketOf(const sKey& key) const;
    // Enters the key, or points its entry at the resource; false when memory
    // runs out.
    bool Set(const sKey& key, FiResource* resource);
    FiResource* Find(const sKey& key) const;
    // Removes the key's entry when it points at the resource; false when it
    // points elsewhere or there is none.
    bool Remove(const sKey& key, const FiResource* resource);
    // Takes out the first entry, from the first bucket on, whose resource
    // has no reference, and gives its resource; null when there is none.
    FiResource* TakeFirstUnreferenced();
    void Clear();

    u32 GetCount() const { return m_count; }
    u32 GetBucketCount() const { return m_buckets.count; }
    // The resources of a bucket from the head of its chain (tests).
    void GetChain(u32 bucket, FcArray<FiResource*>& resources) const;

private:
    struct sNode;

    FcPOD32Array<sNode*> m_buckets;
    u32 m_count = 0;
};
