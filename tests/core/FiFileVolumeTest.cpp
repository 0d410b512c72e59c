/*
 * Registers two instantiable volume classes in a test module, then checks how CreateFileVolume
 * picks among them. The abstract base has no factory and yields no instance, while a lookup by
 * module name returns one live volume that the caller must destroy.
 */
#include "core/files/FiFileVolume.h"

#include "FakeFileVolume.h"
#include "core/object/FcModuleRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

FC_DEFINE_MODULE(GetTestVolumeModule, "FTestVolumes")

FC_DEFINE_CLASS(FakeFileVolume, FiFileVolume, GetTestVolumeModule)
{
}

FC_DEFINE_CLASS(FakeFileVolumeTwin, FakeFileVolume, GetTestVolumeModule)
{
}

TEST(FiFileVolume, IsTheAbstractClassOfModuleFFile)
{
    FiClass* c = FiFileVolume::GetStaticClass();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), "FiFileVolume");
    EXPECT_EQ(c->GetParent(), FiObject::GetStaticClass());
    EXPECT_EQ(c->GetFactory(), nullptr);
    EXPECT_EQ(c->GetModule(), GetFileModule());
    EXPECT_STREQ(GetFileModule()->name, "FFile");
    EXPECT_EQ(FcModuleRegistry::Instance()->FindClass("FiFileVolume"), c);
    EXPECT_EQ(c->CreateInstance(FcString()), nullptr);
}

TEST(FiFileVolume, CreateFileVolumeKeepsOneInstanceAndDestroysTheOthers)
{
    FiClass* fake = FakeFileVolume::GetStaticClass();
    FiClass* twin = FakeFileVolumeTwin::GetStaticClass();
    // Counts are taken as differences from these baselines, so instances alive before the call do
    // not upset the result.
    const u32 fakeBefore = fake->GetLiveInstances();
    const u32 twinBefore = twin->GetLiveInstances();

    FiFileVolume* volume = CreateFileVolume("FTestVolumes");
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->IsA(FiFileVolume::GetStaticClass()));
    // Both classes were made; only the one returned is still alive.
    EXPECT_EQ(fake->GetLiveInstances() + twin->GetLiveInstances(), fakeBefore + twinBefore + 1);
    volume->Destroy();
    EXPECT_EQ(fake->GetLiveInstances(), fakeBefore);
    EXPECT_EQ(twin->GetLiveInstances(), twinBefore);
}

TEST(FiFileVolume, CreateFileVolumeNeedsTheExactModuleName)
{
    // A change of case or one missing letter is enough to miss "FTestVolumes". "FFile" is a real
    // module, but its FiFileVolume has no factory, so it gives null too.
    const char* names[] = {"ftestvolumes", "FTestVolume", "FDiskDeviceWin32", "FFile", "FCore", ""};
    for (const char* name : names) {
        EXPECT_EQ(CreateFileVolume(name), nullptr) << name;
    }
    EXPECT_EQ(CreateFileVolume(nullptr), nullptr);
}
