#pragma once

// What the container tests share: the recording and memory archives paired
// up (a write that records its calls into memory, a read of those bytes that
// records its calls too) and a guard for the heap's failure hook.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"
#include "core/memory/FcHeap.h"

#include <string>

struct RecordedWrite {
    FcMemoryOutputArchive bytes;
    FcRecordingOutputArchive out{&bytes};

    std::string Calls() const { return out.Calls(); }
    std::string CallsWithoutNames() const { return out.Log().TextWithoutNames(); }
};

struct RecordedRead {
    explicit RecordedRead(const FcMemoryOutputArchive& written) : source(written.Data(), written.Size()) {}

    FcMemoryInputArchive source;
    FcRecordingInputArchive in{&source};

    std::string Calls() const { return in.Calls(); }
    std::string CallsWithoutNames() const { return in.CallsWithoutNames(); }
};

// Makes the nth heap allocation from now fail (and count - 1 after it) for
// the guard's lifetime.
struct FailingHeap {
    explicit FailingHeap(u32 nth, u32 count = 1) { FcHeap::Instance().FailAllocations(nth, count); }
    ~FailingHeap() { FcHeap::Instance().FailAllocations(0); }
};
