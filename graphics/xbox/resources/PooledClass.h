#pragma once

#include "core/memory/FcPool.h"

#include <cstddef>
#include <new>

// Classes made in large numbers take their instances from a block pool of
// their own (blocks of the class's size, chunks of 1 KB from the engine's
// chunk registry); the destructor's delete returns the block. In the class:
//     QV_POOLED_CLASS(fcThing);
// and once in its .cpp:
//     QV_DEFINE_POOLED_CLASS(fcThing)
#define QV_POOLED_CLASS(Class)                                                              \
public:                                                                                     \
    static FcPool& GetPool();                                                               \
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;            \
    static void operator delete(void* block) noexcept;                                      \
    static void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

// The pool is never destroyed: instances may outlive static destruction.
#define QV_DEFINE_POOLED_CLASS(Class)                                                       \
    FcPool& Class::GetPool()                                                                \
    {                                                                                       \
        static FcPool* s_pool = new FcPool(sizeof(Class), 0, alignof(Class));               \
        return *s_pool;                                                                     \
    }                                                                                       \
    void* Class::operator new(std::size_t size, const std::nothrow_t&) noexcept             \
    {                                                                                       \
        return size <= GetPool().GetItemSize() ? GetPool().Allocate() : nullptr;            \
    }                                                                                       \
    void Class::operator delete(void* block) noexcept                                       \
    {                                                                                       \
        GetPool().Free(block);                                                              \
    }                                                                                       \
    namespace {                                                                             \
    [[maybe_unused]] FcPool& FC_CONCAT(s_poolOf, __COUNTER__) = Class::GetPool();           \
    }
