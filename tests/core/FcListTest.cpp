/*
 * Exercises a doubly linked list: inserting, removing, splicing chains, copying and serialising.
 * The list's own Insert, Remove, Clear and AppendAll keep head, tail and count right, while the
 * static splices and a plain delete of a node only relink neighbours and leave those three to the
 * caller. Most tests end in a helper that walks the list both ways and compares the result with
 * the count. Failure cases use a heap that refuses a chosen allocation, or a stream that ends
 * early.
 */
#include "core/containers/FcList.h"

#include "core/string/FcString.h"
#include "tests/core/ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the values from head to tail and, on the way, checks that the links and the count agree,
// so a comparison with its result tests the whole structure.
std::vector<u32> Values(const FcList<u32>& list)
{
    std::vector<u32> values;
    for (const FcList<u32>::Node* node = list.head; node != nullptr; node = node->Next()) {
        values.push_back(node->value);
    }
    // The backward links must tell the same story.
    std::vector<u32> backwards;
    for (const FcList<u32>::Node* node = list.tail; node != nullptr; node = node->Prev()) {
        // Inserting at the front turns the walk from the tail into forward order, so the two
        // vectors can be compared directly.
        backwards.insert(backwards.begin(), node->value);
    }
    EXPECT_EQ(values, backwards);
    EXPECT_EQ(values.size(), list.count);
    return values;
}

TEST(FcListTest, RemoveTakesOutOneNodeAndKeepsHeadTailAndCount)
{
    FcList<u32> list;
    FcList<u32>::Node* nodes[4];
    for (u32 i = 0; i < 4; ++i) {
        nodes[i] = list.Insert(i + 1);
        ASSERT_NE(nodes[i], nullptr);
    }
    // The order covers the four cases of unlinking: an inner node, the head, the tail, and at last
    // the only node, which must leave both ends null.
    list.Remove(nodes[1]);
    EXPECT_EQ(Values(list), (std::vector<u32>{1, 3, 4}));
    list.Remove(nodes[0]);
    EXPECT_EQ(Values(list), (std::vector<u32>{3, 4}));
    list.Remove(nodes[3]);
    EXPECT_EQ(Values(list), (std::vector<u32>{3}));
    list.Remove(nodes[2]);
    EXPECT_EQ(Values(list), std::vector<u32>{});
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

TEST(FcListTest, InsertPlacesNodesAndKeepsHeadAndTail)
{
    FcList<u32> list;
    FcList<u32>::Node* two = list.Insert(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(list.head, two);
    EXPECT_EQ(list.tail, two);
    // The second argument is the node to go after and the third the node to go before. The list
    // grows as 2 4, then 1 2 4, then 1 2 3 4, then 1 2 3 4 5.
    list.Insert(4, two);          // after the tail
    list.Insert(1, nullptr, two); // before the head
    list.Insert(3, two);          // in the middle
    list.Insert(5);               // neither: goes after the tail
    EXPECT_EQ(Values(list), (std::vector<u32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list.head->value, 1u);
    EXPECT_EQ(list.tail->value, 5u);
}

TEST(FcListTest, InsertAfterSplicesAWholeChain)
{
    FcList<u32> list;
    FcList<u32>::Node* first = list.Insert(1);
    list.Insert(9, first);

    // A chain of three, handed over by its head (or by any of its nodes).
    auto* a = new FcList<u32>::Node(2);
    auto* b = new FcList<u32>::Node(3);
    auto* c = new FcList<u32>::Node(4);
    FcListNode::InsertAfter(b, a);
    FcListNode::InsertAfter(c, b);
    // The result is the last node of the chain, which a caller would need as the new tail if it
    // spliced at the end. Here 9 stays the tail.
    EXPECT_EQ(FcList<u32>::InsertAfter(a, first), c);
    // The splice is static and knows no list, so the three nodes are counted by hand. The list
    // owns them from now on and deletes them with the rest.
    list.count += 3;
    EXPECT_EQ(Values(list), (std::vector<u32>{1, 2, 3, 4, 9}));

    auto* d = new FcList<u32>::Node(0);
    auto* e = new FcList<u32>::Node(1);
    FcListNode::InsertAfter(e, d);
    // Handing over e, the last of its chain, brings d along in front of it. The head still points
    // at the old first node and has to be moved to d.
    EXPECT_EQ(FcList<u32>::InsertBefore(e, list.head), e);
    list.head = d;
    list.count += 2;
    EXPECT_EQ(Values(list), (std::vector<u32>{0, 1, 1, 2, 3, 4, 9}));
}

TEST(FcListTest, DeletingANodeUnlinksIt)
{
    FcList<u32> list;
    list.Insert(1);
    FcList<u32>::Node* middle = list.Insert(2);
    list.Insert(3);
    // The node's destructor joins its neighbours. It is an inner node, so head and tail stay valid
    // and only the count needs correcting.
    delete middle;
    --list.count;
    EXPECT_EQ(Values(list), (std::vector<u32>{1, 3}));
}

// Writes its name to a shared log when destroyed, so that the order of deletion can be read off.
// Copies carry the name and log too; the default name '?' is not logged.
struct Logged {
    static inline std::string log;
    char name = '?';

    Logged() = default;
    Logged(char n) : name(n) {}
    Logged(const Logged&) = default;
    Logged& operator=(const Logged&) = default;
    ~Logged()
    {
        if (name != '?') {
            log += name;
        }
    }
};

TEST(FcListTest, ClearDeletesHeadFirst)
{
    FcList<Logged> list;
    list.Insert(Logged('a'));
    list.Insert(Logged('b'));
    list.Insert(Logged('c'));
    // The temporaries passed to Insert have already logged their own destruction, so the log is
    // emptied before the part under test.
    Logged::log.clear();
    list.Clear();
    EXPECT_EQ(Logged::log, "abc");
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);
    Logged::log.clear();
}

TEST(FcListTest, AppendAllCopiesValuesDeeply)
{
    FcList<FcArray<u32>> from;
    FcArray<u32> row;
    row.Add(7);
    from.Insert(row);
    // The first node copied the row while it held one item, so this change does not reach it: the
    // list holds {7} and {7, 8}.
    row.Add(8);
    from.Insert(row);

    FcList<FcArray<u32>> to;
    to.Insert(FcArray<u32>());
    ASSERT_TRUE(to.AppendAll(from));
    ASSERT_EQ(to.count, 3u);
    EXPECT_EQ(to.tail->value.count, 2u);
    EXPECT_NE(to.tail->value.items, from.tail->value.items);
    // Writing through the copy must not show in the source, which a shared item array would cause.
    to.tail->value[0] = 70;
    EXPECT_EQ(from.tail->value[0], 7u);

    // Appending a list to itself doubles it once.
    FcList<u32> self;
    self.Insert(1);
    self.Insert(2);
    // The copying has to end at the node that was last at the start; following the growing list
    // would not come to an end.
    ASSERT_TRUE(self.AppendAll(self));
    EXPECT_EQ(Values(self), (std::vector<u32>{1, 2, 1, 2}));

    FcList<u32> empty;
    ASSERT_TRUE(empty.AppendAll(self));
    EXPECT_EQ(Values(empty), (std::vector<u32>{1, 2, 1, 2}));
}

TEST(FcListTest, NodesThatCannotBeMadeChangeNothing)
{
    FcList<u32> list;
    list.Insert(1);
    list.Insert(2);
    {
        FailingHeap heap(1);
        EXPECT_EQ(list.Insert(3), nullptr);
    }
    {
        // The copy of 1 succeeds and the copy of 2 fails. The copy already made must not stay in
        // the list, so the append is all or nothing.
        FailingHeap heap(2); // the second copy
        EXPECT_FALSE(list.AppendAll(list));
    }
    EXPECT_EQ(Values(list), (std::vector<u32>{1, 2}));
}

TEST(FcListTest, StringValuesAreReleasedWithTheirNodes)
{
    const FcString shared("node");
    const u32 alone = shared.GetRep()->reference_count;
    {
        FcList<FcString> list;
        list.Insert(shared);
        list.Insert(shared);
        // The nodes share the string's representation and each holds one reference; the baseline
        // is read above instead of being assumed.
        EXPECT_EQ(shared.GetRep()->reference_count, alone + 2);
        delete list.head->Next();
        // The deleted node was the tail, so the tail would point at freed memory if it were not
        // moved back to the only node left.
        list.tail = list.head;
        --list.count;
        EXPECT_EQ(shared.GetRep()->reference_count, alone + 1);
    }
    EXPECT_EQ(shared.GetRep()->reference_count, alone);
}

TEST(FcListSerialiseTest, RoundTripAppendsAfterTheNodesHeld)
{
    FcList<u32> source;
    source.Insert(1);
    source.Insert(2);
    RecordedWrite written;
    Write(written.out, source);
    EXPECT_EQ(written.Calls(), "BeginBlock FcList; Nat32 2; Nat32 1; Nat32 2; EndBlock");

    FcList<u32> target;
    target.Insert(9);
    RecordedRead read(written.bytes);
    Read(read.in, target);
    EXPECT_EQ(read.Calls(), "BeginBlock FcList; FieldName item_count; Nat32 2; FieldName item; Nat32 1; "
                            "FieldName item; Nat32 2; EndBlock");
    // Reading announces field names and writing does not, so the two records can be compared only
    // without the names.
    EXPECT_EQ(read.CallsWithoutNames(), written.CallsWithoutNames());
    EXPECT_TRUE(read.source.AtEnd());
    EXPECT_EQ(Values(target), (std::vector<u32>{9, 1, 2}));

    // Containers as values go through their own serialisers.
    FcList<FcArray<u8>> rows;
    FcArray<u8> row;
    row.Add(5);
    rows.Insert(row);
    RecordedWrite rowsWritten;
    Write(rowsWritten.out, rows);
    FcList<FcArray<u8>> rowsBack;
    RecordedRead rowsRead(rowsWritten.bytes);
    Read(rowsRead.in, rowsBack);
    EXPECT_EQ(rowsRead.CallsWithoutNames(), rowsWritten.CallsWithoutNames());
    ASSERT_EQ(rowsBack.count, 1u);
    EXPECT_EQ(rowsBack.head->value.count, 1u);
    EXPECT_EQ(rowsBack.head->value[0], 5u);
}

TEST(FcListSerialiseTest, FailedReadsKeepWholeValuesOnly)
{
    // The same words serve twice: for the refused block, where none is read, and for a stream
    // whose first word 9 is taken as the count.
    FcMemoryOutputArchive bytes;
    for (u32 value : {9u, 1u, 2u}) {
        bytes.Nat32(value);
    }

    FcList<u32> list;
    list.Insert(9);
    RecordedRead absent(bytes);
    absent.in.RefuseBlock("FcList");
    Read(absent.in, list);
    EXPECT_EQ(absent.Calls(), "BeginBlock FcList (absent)");

    // Nine values cannot follow in eight bytes.
    FcMemoryInputArchive beyond(bytes.Data(), bytes.Size());
    Read(beyond, list);
    // The count is compared with the bytes left before an item is read: 9 is more than 8, so the
    // list stays untouched.
    EXPECT_STREQ(beyond.FailReason(), "item count beyond the data");
    EXPECT_EQ(Values(list), (std::vector<u32>{9}));

    // Three announced, two present: the two are kept and the read fails.
    FcMemoryOutputArchive shortBytes;
    for (u32 value : {3u, 1u, 2u}) {
        shortBytes.Nat32(value);
    }
    FcMemoryInputArchive early(shortBytes.Data(), shortBytes.Size());
    // Three items pass that check, since 3 is not more than 8, although they would need 12 bytes.
    // The end of the data is met only at the third item.
    Read(early, list);
    EXPECT_TRUE(early.Failed());
    EXPECT_EQ(Values(list), (std::vector<u32>{9, 1, 2}));

    FcMemoryInputArchive noMemory(shortBytes.Data(), shortBytes.Size());
    {
        // The node for 1 is made and the node for 2 is not, so unlike AppendAll a failed read
        // keeps what it has already added.
        FailingHeap heap(2);
        Read(noMemory, list);
    }
    EXPECT_STREQ(noMemory.FailReason(), "out of memory for the list items read");
    EXPECT_EQ(Values(list), (std::vector<u32>{9, 1, 2, 1}));
}

} // namespace
