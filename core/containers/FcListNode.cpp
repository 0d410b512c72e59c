/*
 * Splices whole chains of doubly linked nodes and unlinks single ones; a list's head, tail and
 * count are left for the caller to adjust.
 */
#include "core/containers/FcListNode.h"

#include "core/memory/FcHeap.h"

FcListNode::~FcListNode()
{
    Unlink();
}

void* FcListNode::operator new(std::size_t size) noexcept
{
    // The cast would truncate larger sizes. As this operator is noexcept, null makes the new
    // expression yield null without running the constructor.
    return size > 0xFFFFFFFFu ? nullptr : FcHeap::Instance().Allocate(static_cast<u32>(size));
}

void FcListNode::operator delete(void* block) noexcept
{
    FcHeap::Instance().Free(block);
}

void FcListNode::Unlink()
{
    if (next != nullptr) {
        next->prev = prev;
    }
    if (prev != nullptr) {
        prev->next = next;
    }
    next = nullptr;
    prev = nullptr;
}

namespace {

FcListNode* ChainFirst(FcListNode* node)
{
    while (node->prev != nullptr) {
        node = node->prev;
    }
    return node;
}

FcListNode* ChainLast(FcListNode* node)
{
    while (node->next != nullptr) {
        node = node->next;
    }
    return node;
}

} // namespace

FcListNode* FcListNode::InsertAfter(FcListNode* node, FcListNode* position)
{
    FcListNode* first = ChainFirst(node);
    FcListNode* last = ChainLast(node);
    // Join the old successor before position->next is overwritten: B1-B2 put after A in A-C gives
    // A-B1-B2-C.
    if (position->next != nullptr) {
        position->next->prev = last;
        last->next = position->next;
    }
    position->next = first;
    first->prev = position;
    return last;
}

FcListNode* FcListNode::InsertBefore(FcListNode* node, FcListNode* position)
{
    // node may be any member of its chain, but position must lie outside it, or the links form a
    // cycle.
    FcListNode* first = ChainFirst(node);
    FcListNode* last = ChainLast(node);
    if (position->prev != nullptr) {
        position->prev->next = first;
        first->prev = position->prev;
    }
    position->prev = last;
    last->next = position;
    return last;
}
