#pragma once

// Helpers for serialiser tests: a value goes out through a recording archive
// into memory and comes back through a recording archive over that memory, so
// a test sees both call sequences and the value read.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"

#include <gtest/gtest.h>

#include <string>

template <typename T>
struct ArchiveRoundTrip {
    std::string writeCalls;
    std::string readCalls;
    T result;
};

// Writes value, reads it into a copy of start. Checks on the way that the
// Read issued the Write's operations in the same order with the same values,
// and used up every byte without running past the end.
template <typename T>
ArchiveRoundTrip<T> RoundTripThroughMemory(const T& value, const T& start = T{})
{
    FcMemoryOutputArchive bytes;
    FcRecordingOutputArchive out(&bytes);
    FiOutputArchive& writer = out;
    Write(writer, value);

    ArchiveRoundTrip<T> trip{out.Calls(), "", start};
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    FiInputArchive& reader = in;
    Read(reader, trip.result);
    trip.readCalls = in.Calls();
    // Writers name the raw "items" block of a plain array too; names aside
    // both sides must match.
    EXPECT_EQ(std::string(in.CallsWithoutNames()), std::string(out.Log().TextWithoutNames()));
    EXPECT_TRUE(source.AtEnd());
    EXPECT_FALSE(source.Failed());
    return trip;
}

// Reads into value from an archive that has no block of the given type; the
// result is the calls made.
template <typename T>
std::string ReadWithBlockAbsent(T& value, const char* typeName)
{
    FcRecordingInputArchive in;
    in.RefuseBlock(typeName);
    FiInputArchive& reader = in;
    Read(reader, value);
    return in.Calls();
}

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcQuaternion.h"

// Near-equality of the maths types, element by element.
inline void ExpectNear(const FcVector& a, const FcVector& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void ExpectNear(const FcMatrix3x3& a, const FcMatrix3x3& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(a.Row(i), b.Row(i), tolerance);
    }
}

inline void ExpectNear(const FcQuaternion& a, const FcQuaternion& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.w, b.w, tolerance);
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
