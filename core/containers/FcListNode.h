#pragma once

#include "core/CoreTypes.h"

#include <cstddef>
#include <new>

// The intrusive link record of every linked record: list nodes, field
// descriptors, modules. Deleting a record through it unlinks the record from
// its neighbours first.
class FcListNode {
public:
    FcListNode() = default;
    // Links belong to the record's place in a chain, never to its value: a
    // copy starts unlinked and an assignment keeps the target's links.
    FcListNode(const FcListNode&) {}
    FcListNode& operator=(const FcListNode&) { return *this; }
    virtual ~FcListNode();

    // Records live on the engine heap; one that cannot be made is null and
    // is not constructed.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;

    // Joins the neighbours of this record to each other and clears its links.
    void Unlink();

    // Splices the whole chain that node belongs to in after position (before
    // position); returns the chain's last record. Head, tail and count of the
    // list that holds position are the caller's.
    static FcListNode* InsertAfter(FcListNode* node, FcListNode* position);
    static FcListNode* InsertBefore(FcListNode* node, FcListNode* position);

    FcListNode* next = nullptr;
    FcListNode* prev = nullptr;
};
