#pragma once

// Fixtures of the binary object file tests: the shared test classes and the
// fixtures that clean up after a test, one with a volume of files in memory.
#include "FakeFileVolume.h"
#include "tests/support/FieldTestObjects.h"

#include <gtest/gtest.h>

// The object tree written to memory as a binary object file; a failed
// write fails the test.
tbBytes WriteObjectFile(FiObject* root);

// Every test of object files: nothing that a test made outlives it, and
// the PostLoad record starts empty.
class ObjectFileTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Object file tests with a volume of their own in front of the volume list.
class ObjectFileVolumeTest : public ObjectFileTest {
protected:
    void SetUp() override;
    void TearDown() override;

    FakeFileVolume* volume = nullptr;
};
