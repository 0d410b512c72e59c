#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// The object files being loaded right now, outermost first. A file that
// names another file to take an object from (an include, a record stored by
// reference) may not name one of these again, or loading would never end;
// the chain may not grow without bound; and a name taken from a file must
// stay inside the content volumes (relative, no drive, no "..", no zero
// byte). Names compare after normalising (case and separators), so one file
// is one entry however it is written.
//
// One chain for the program, used from its one thread.
class FcObjectFileChain {
public:
    static constexpr u32 kMaxDepth = 16;
    static constexpr u32 kNameRoom = 512;

    // Enters the name for the guard's lifetime. Entered() is false (and
    // nothing is entered) when the name may not be loaded now: see
    // DescribeRefusal.
    explicit FcObjectFileChain(const char* name);
    ~FcObjectFileChain();
    FcObjectFileChain(const FcObjectFileChain&) = delete;
    FcObjectFileChain& operator=(const FcObjectFileChain&) = delete;

    bool Entered() const { return m_entered; }

    // True when the name is in the chain.
    static bool Contains(const char* name);
    static u32 GetDepth();
    // The chain as "a -> b -> c", whole, for error messages.
    static FcString Describe();
    // Why the name cannot be entered now, the reason first and then the
    // names, never cut: a name that could leave the content volumes, a file
    // that refers back to one being loaded, files nested too deeply, a name
    // too long. Empty when it can be entered.
    static FcString DescribeRefusal(const char* name);

private:
    bool m_entered = false;
};
