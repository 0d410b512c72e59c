#pragma once

// Checks of the plain binary form (core/archive/PlainBinaryForm.h) that the
// tests of each type that declares one share: the bytes a value's own Write
// stores are its leading bytes in memory, those bytes read back through its
// own Read give the value, and an array of such values stores the same bytes
// in a run as value by value. Each check answers "" or what differs. Free of
// any test framework.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/PlainBinaryForm.h"
#include "core/containers/FcArray.h"

#include <cstring>
#include <string>
#include <vector>

// The memory archives, answering that they store plain values as bytes:
// arrays then go as runs (their form is the same either way).
class tbPlainRunOutput : public FcMemoryOutputArchive {
public:
    bool StoresPlainBytes() const override { return true; }
};

class tbPlainRunInput : public FcMemoryInputArchive {
public:
    using FcMemoryInputArchive::FcMemoryInputArchive;
    bool StoresPlainBytes() const override { return true; }
};

template <typename T>
std::string DescribePlainFormMismatch(const T& value)
{
    constexpr u32 kSize = FcPlainBinarySize<T>;
    if (kSize == 0) {
        return "no plain form on this host";
    }
    FcMemoryOutputArchive out;
    WriteContainerValue(out, value);
    if (out.Size() != kSize) {
        return "stored in " + std::to_string(out.Size()) + " bytes, plain size " + std::to_string(kSize);
    }
    const u8* memory = reinterpret_cast<const u8*>(&value);
    for (u32 i = 0; i < kSize; ++i) {
        if (out.Data()[i] != memory[i]) {
            return "stored byte " + std::to_string(i) + " differs from memory";
        }
    }
    FcMemoryInputArchive in(memory, kSize);
    T back{};
    ReadContainerValue(in, back);
    if (in.Failed() || !in.AtEnd()) {
        return "its own Read does not take exactly the plain bytes";
    }
    if (std::memcmp(&back, &value, kSize) != 0) {
        return "its own Read of the plain bytes gives another value";
    }
    return "";
}

// The array written value by value and as a run, and each form read back
// both ways; also a truncated run, which must fail either way.
template <typename T>
std::string DescribeArrayRunMismatch(const FcArray<T>& array)
{
    constexpr u32 kSize = FcPlainBinarySize<T>;
    FcMemoryOutputArchive oneByOne;
    tbPlainRunOutput run;
    Write(oneByOne, array);
    Write(run, array);
    if (oneByOne.Size() != run.Size() || std::memcmp(oneByOne.Data(), run.Data(), run.Size()) != 0) {
        return "the run stores other bytes than the values one by one";
    }
    const auto same = [&](const FcArray<T>& read) {
        if (read.count != array.count) {
            return false;
        }
        for (u32 i = 0; i < array.count; ++i) {
            if (std::memcmp(&read.items[i], &array.items[i], kSize) != 0) {
                return false;
            }
        }
        return true;
    };
    FcArray<T> readOneByOne;
    FcMemoryInputArchive in(run.Data(), run.Size());
    Read(in, readOneByOne);
    FcArray<T> readAsRun;
    tbPlainRunInput inRun(run.Data(), run.Size());
    Read(inRun, readAsRun);
    if (in.Failed() || !in.AtEnd() || !same(readOneByOne)) {
        return "read value by value, the array differs";
    }
    if (inRun.Failed() || !inRun.AtEnd() || !same(readAsRun)) {
        return "read as a run, the array differs";
    }
    if (run.Size() > 4) {
        FcArray<T> cut;
        tbPlainRunInput shortened(run.Data(), run.Size() - 1);
        Read(shortened, cut);
        if (!shortened.Failed()) {
            return "a run cut short reads without failing";
        }
    }
    return "";
}
