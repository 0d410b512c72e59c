#pragma once

#include "core/CoreTypes.h"

// The object files being loaded right now, outermost first: a file that
// names another file to take an object from (an include, a by-reference
// record) may not name one of these again, or loading would never end, and
// the chain may not grow without bound. Names compare after normalising
// (case and separators), so one file is one entry however it is written.
//
// One chain for the program, used from its one thread.
class FcObjectFileChain {
public:
    static constexpr u32 kMaxDepth = 16;
    static constexpr u32 kNameRoom = 512;

    // Enters the name for the guard's lifetime. Entered() is false (and
    // nothing is entered) when the name is already in the chain, the chain
    // is full, or the name does not fit.
    explicit FcObjectFileChain(const char* name);
    ~FcObjectFileChain();
    FcObjectFileChain(const FcObjectFileChain&) = delete;
    FcObjectFileChain& operator=(const FcObjectFileChain&) = delete;

    bool Entered() const { return m_entered; }

    // True when the name is in the chain.
    static bool Contains(const char* name);
    static u32 GetDepth();
    // The chain as "a -> b -> c" (cut to fit), for error messages.
    static void Describe(char* buffer, u32 size);

private:
    bool m_entered = false;
};
