/*
 * Checks the order in which FcFileVolumeList asks its volumes and who owns them. Reads and writes
 * try the volumes from front to back, so the position in the list decides which one serves a file.
 * The volumes are fakes filled from a map of names to bytes. The list destroys what it still holds
 * in DestroyAll, while a volume taken out with PopFront has to be destroyed by the caller.
 */
#include "core/files/FcFileVolumeList.h"

#include "FakeFileVolume.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

FakeFileVolume* MakeVolume(std::map<std::string, std::vector<u8>> files, bool writable = false)
{
    FakeFileVolume* volume = FakeFileVolume::Create();
    volume->files = std::move(files);
    volume->writable = writable;
    return volume;
}

// The first byte of the named file as read through the list; -1 when no volume has it.
int FirstByte(FcFileVolumeList& list, const char* name)
{
    // The caller owns the opened file, and the pointer releases it on return.
    std::unique_ptr<FiInputFile> file(list.OpenRead(name));
    u8 byte = 0;
    // A byte is 0 to 255, so -1 cannot be mistaken for data. An empty file gives -1 as well.
    return file != nullptr && file->Read(&byte, 1) ? byte : -1;
}

} // namespace

TEST(FcFileVolumeList, VolumeInFrontTakesPrecedence)
{
    FcFileVolumeList list;
    // The disc at the back, the cache put in front of it later.
    ASSERT_NE(list.Append(MakeVolume({{"both.fab", {1}}, {"disc.fab", {2}}})), nullptr);
    ASSERT_NE(list.PushFront(MakeVolume({{"both.fab", {9}}})), nullptr);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(FirstByte(list, "both.fab"), 9);
    EXPECT_EQ(FirstByte(list, "disc.fab"), 2);
    EXPECT_EQ(FirstByte(list, "none.fab"), -1);
}

TEST(FcFileVolumeList, OpenWriteTakesTheFirstWritableVolumeThatOpens)
{
    FcFileVolumeList list;
    FakeFileVolume* readOnly = MakeVolume({});
    FakeFileVolume* refusing = MakeVolume({}, true);
    refusing->refuse_writes = true;
    FakeFileVolume* accepting = MakeVolume({}, true);
    list.Append(readOnly);
    list.Append(refusing);
    list.Append(accepting);

    std::unique_ptr<FiOutputFile> file(list.OpenWrite("save.fab"));
    EXPECT_NE(file, nullptr);
    // The read-only volume is never asked. The refusing one is asked once, and its failure moves
    // the search on to the next.
    EXPECT_EQ(readOnly->write_opens, 0u);
    EXPECT_EQ(refusing->write_opens, 1u);
    EXPECT_EQ(accepting->write_opens, 1u);

    accepting->writable = false;
    // The only writable volume left refuses, so the result is null.
    EXPECT_EQ(list.OpenWrite("save.fab"), nullptr);
}

TEST(FcFileVolumeList, InsertPopFrontAndDestroyAll)
{
    FiClass* c = FakeFileVolume::GetStaticClass();
    // Counted relative to this value, so fakes that are alive elsewhere do not matter.
    const u32 before = c->GetLiveInstances();
    FcFileVolumeList list;
    EXPECT_EQ(list.PopFront(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);

    FakeFileVolume* a = MakeVolume({});
    FakeFileVolume* b = MakeVolume({});
    FakeFileVolume* c2 = MakeVolume({});
    FcFileVolumeList::Node* nodeA = list.Append(a);
    // The first two arguments are the neighbours of the new node. A null first neighbour makes it
    // the head, a null second one the tail.
    list.Insert(nullptr, nodeA, b); // before a
    list.Insert(nodeA, nullptr, c2); // after a
    EXPECT_EQ(list.GetHead()->value, b);
    EXPECT_EQ(list.GetHead()->Next()->value, a);
    EXPECT_EQ(list.GetTail()->value, c2);
    // A null volume adds no node: the count after the pop is 2, from three real inserts.
    EXPECT_EQ(list.Insert(nullptr, nullptr, nullptr), nullptr);

    FiFileVolume* popped = list.PopFront();
    EXPECT_EQ(popped, b);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetHead()->value, a);
    EXPECT_EQ(list.GetHead()->Prev(), nullptr);
    // The popped volume is the caller's again.
    EXPECT_EQ(c->GetLiveInstances(), before + 3);
    // DestroyAll no longer reaches this volume, and the final live count needs it gone.
    popped->Destroy();

    list.DestroyAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(c->GetLiveInstances(), before);
}

TEST(FcFileVolumeList, InstanceIsOneList)
{
    // A volume put in front through one call is read through the next, and
    // given back, leaves the process-wide list as it was.
    const u32 before = FcFileVolumeList::Instance().GetCount();
    FakeFileVolume* volume = MakeVolume({{"instance-only.fab", {7}}});
    ASSERT_NE(FcFileVolumeList::Instance().PushFront(volume), nullptr);
    EXPECT_EQ(FcFileVolumeList::Instance().GetCount(), before + 1);
    EXPECT_EQ(FirstByte(FcFileVolumeList::Instance(), "instance-only.fab"), 7);
    // Returns this volume only while nothing else has been put in front of it.
    EXPECT_EQ(FcFileVolumeList::Instance().PopFront(), volume);
    volume->Destroy();
    EXPECT_EQ(FcFileVolumeList::Instance().GetCount(), before);
}
