/*
 * Writes object trees to memory and gives each test empty tbObject records and, where wanted, a
 * fake volume in front of the global list.
 */
#include "BinaryObjectTestSupport.h"

#include "core/files/FcFileVolumeList.h"

tbBytes WriteObjectFile(FiObject* root)
{
    tbBytes bytes;
    EXPECT_TRUE(WriteObjectFile(root, bytes));
    return bytes;
}

void ObjectFileTest::SetUp()
{
    tbObject::PostLoads().clear();
    tbObject::PostLoadOrder().clear();
    ASSERT_EQ(tbObject::LiveCount(), 0u) << "an earlier test left objects behind";
}

void ObjectFileTest::TearDown()
{
    tbObject::DestroyAll();
}

void ObjectFileVolumeTest::SetUp()
{
    ObjectFileTest::SetUp();
    volume = FakeFileVolume::Create();
    ASSERT_NE(FcFileVolumeList::Instance().PushFront(volume), nullptr);
}

// Objects go before their volume. Popping hands the volume back, so it must be destroyed here.
void ObjectFileVolumeTest::TearDown()
{
    ObjectFileTest::TearDown();
    FiFileVolume* front = FcFileVolumeList::Instance().PopFront();
    EXPECT_EQ(front, volume);
    if (front != nullptr) {
        front->Destroy();
    }
}
