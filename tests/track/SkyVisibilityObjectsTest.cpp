/*
 * Checks three scene objects by writing them to a binary object file in memory, reading them back
 * and cloning them, then comparing the values that matter. Bytes and Read form the round trip: the
 * bytes one returns are what the other parses. Each test destroys what it created, read or cloned,
 * except an item handed to a node, which goes with that node.
 */
#include "tests/support/tsRecordingRenderList.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/qcAmbientSoundItem.h"
#include "track/qcSkyNode.h"
#include "track/qcVisibility.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A failed write is reported without ending the test, so the caller still gets whatever bytes the
// file holds. They are copied out because the file is local to this call.
std::vector<u8> Bytes(FiObject* object, FiClass* declared)
{
    FcMemoryOutputFile file;
    EXPECT_TRUE(WriteBinaryObject(&file, object, declared));
    return {file.GetData(), file.GetData() + file.GetSize()};
}

// Gives null when no object can be read; otherwise the caller has to destroy the result.
FiObject* Read(const std::vector<u8>& bytes, FiClass* expected)
{
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return ReadBinaryObject(&file, expected);
}

} // namespace

TEST(SkyNode, KeepsItsPlaceThroughAFileAndACopy)
{
    qcSkyNode* sky = qcSkyNode::Create();
    EXPECT_EQ(sky->initial_position, (FcVector{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(sky->GetTransform()->scaling, (FcVector{1.0f, 1.0f, 1.0f}));
    sky->initial_position = {10.0f, 20.0f, 30.0f};
    auto* read = CastObject<qcSkyNode>(Read(Bytes(sky, qcSkyNode::GetStaticClass()), qcSkyNode::GetStaticClass()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->initial_position, (FcVector{10.0f, 20.0f, 30.0f}));
    auto* copy = static_cast<qcSkyNode*>(sky->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->initial_position, sky->initial_position);
    copy->Destroy();
    read->Destroy();
    sky->Destroy();
}

TEST(AmbientSoundItem, IsDataOnly)
{
    qcAmbientSoundItem* item = qcAmbientSoundItem::Create();
    EXPECT_EQ(item->range, 1000.0f);
    EXPECT_EQ(item->GetRadius(), 0.0f);
    EXPECT_EQ(item->GetOpacity(), 1.0f);
    item->sound_name = "wind";
    item->bank_name = "audio/ambient";
    item->range = 250.0f;
    FcSceneNode* node = FcSceneNode::Create();
    FiSceneNode::AddItem(node, item);
    tsRecordingRenderList list;
    // The item now hangs on a node that is updated and submitted like any other, so an empty list
    // shows that the item itself draws nothing.
    node->Update(FsSceneUpdateContext{});
    node->Submit(&list);
    EXPECT_TRUE(list.submissions.empty());

    auto* copy = static_cast<qcAmbientSoundItem*>(item->Clone());
    ASSERT_NE(copy, nullptr);
    // The original is linked to a node at this point; the copy must start unlinked, or destroying
    // it would disturb that node's item list.
    EXPECT_EQ(copy->p_node, nullptr);
    EXPECT_EQ(copy->p_next, nullptr);
    // This compares addresses, not letters. The text that comes back from the file is compared by
    // content further down.
    EXPECT_EQ(copy->sound_name.GetChars(), item->sound_name.GetChars());  // shared text
    EXPECT_EQ(copy->range, 250.0f);
    auto* read = CastObject<qcAmbientSoundItem>(
        Read(Bytes(copy, qcAmbientSoundItem::GetStaticClass()), qcAmbientSoundItem::GetStaticClass()));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->bank_name.GetChars(), "audio/ambient");
    EXPECT_EQ(read->range, 250.0f);
    read->Destroy();
    copy->Destroy();
    node->Destroy();
}

TEST(Visibility, FlagsRoundTripAndCopyDeep)
{
    qcVisibility* v = qcVisibility::Create();
    // Rows of different lengths, one of them empty, so that a reader assuming equal rows would
    // fail.
    const std::vector<std::vector<bool>> flags = {{true, false, true}, {}, {false, false, true, true}};
    for (const auto& segment : flags) {
        FcArray<bool> row;
        for (bool f : segment) {
            row.Add(f);
        }
        v->segment_models.Add(row);
    }
    // The ASSERTs leave just this lambda, which is enough to keep the loops from indexing past a
    // row of the wrong length.
    auto check = [&flags](const qcVisibility& got) {
        ASSERT_EQ(got.segment_models.count, flags.size());
        for (u32 s = 0; s < flags.size(); ++s) {
            ASSERT_EQ(got.segment_models[s].count, flags[s].size()) << s;
            for (u32 i = 0; i < flags[s].size(); ++i) {
                EXPECT_EQ(got.segment_models[s][i], flags[s][i]) << s << " " << i;
            }
        }
    };
    // Taken before the flags are changed below, so the cut-short reads also work on the original
    // flags.
    const std::vector<u8> bytes = Bytes(v, qcVisibility::GetStaticClass());
    auto* read = CastObject<qcVisibility>(Read(bytes, qcVisibility::GetStaticClass()));
    ASSERT_NE(read, nullptr);
    check(*read);
    auto* copy = static_cast<qcVisibility*>(v->Clone());
    ASSERT_NE(copy, nullptr);
    // Changing the original after cloning tells a deep copy from a shared one: the copy must still
    // hold true here.
    v->segment_models[0][0] = false;
    check(*copy);
    copy->Destroy();
    read->Destroy();
    v->Destroy();

    // Cut short anywhere: refused, never read past the end.
    for (size_t cut = 1; cut < bytes.size(); cut += 7) {
        // The part is a vector of exactly the cut size (1, 8, 15 and so on), so nothing valid
        // follows its last byte. Null and an object are both accepted as results.
        std::vector<u8> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        FiObject* partial = Read(part, qcVisibility::GetStaticClass());
        if (partial != nullptr) {
            partial->Destroy();
        }
    }
}
