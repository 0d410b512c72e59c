/*
 * Tests writing object graphs as XML text, mostly by reading that text back and comparing the
 * result with the source. The fixture supplies the path: Write turns a root into a string, Read
 * parses such a string into new objects and leaves its outcome in the shared report, and MakeTree
 * builds a graph with a cycle and a repeated reference. Objects stay alive until TearDown, so a
 * test can compare the source graph with the copy. Other cases cover include references, saving
 * through a file volume, the nesting limit and agreement with the binary format.
 */
#include "core/objectfile/FcXmlObjectWriter.h"

#include "FakeFileVolume.h"
#include "tests/support/XmlTestObjects.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FcXmlObjectWriterTest : public ::testing::Test {
protected:
    // Graphs made here can be cyclic, so no test frees its nodes by following links; one sweep
    // after the test body drops them together.
    void TearDown() override
    {
        tbObject::DestroyAll();
    }

    static std::string Write(FiObject* root)
    {
        FcMemoryOutputFile file;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        // After a failure the text written so far is still returned.
        EXPECT_TRUE(WriteXmlObject(&file, root, tAllFields::GetStaticClass()));
        return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    }

    tAllFields* Read(const std::string& text)
    {
        // Starting from a fresh report keeps the message and warnings of an earlier Read in the
        // same test out of this one.
        report = FsXmlLoadReport();
        FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
        return static_cast<tAllFields*>(ReadXmlObject(tAllFields::GetStaticClass(), &file, report, "trip.xml"));
    }

    // A root, a derived child that refers back to it, a list with the child
    // again (a back reference), another object, a null and the root (a cycle).
    static tAllFields* MakeTree()
    {
        tAllFields* root = tAllFields::Create();
        root->SetName("root");
        // Root and child are filled from different seeds, so a reader that mixed up the two
        // objects would show up in the field comparison.
        FillAllFields(*root, 1.5f);
        tAllFieldsDerived* child = tAllFieldsDerived::Create();
        child->SetName("child");
        FillAllFields(*child, -7.25f);
        child->extra = -99;
        child->p_link = root;
        root->p_link = child;
        tAllFields* other = tAllFields::Create();
        other->SetName("other");
        // Positions matter: the round-trip test looks up links[0], links[1] and links[3], so new
        // entries belong at the end, as the binary test does.
        root->links.Add(child);
        root->links.Add(other);
        root->links.Add(nullptr);
        root->links.Add(root);
        return root;
    }

    FsXmlLoadReport report;
};

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

TEST_F(FcXmlObjectWriterTest, NullRootIsOneLine)
{
    EXPECT_EQ(Write(nullptr), "<p_root type = \"FiObject*\" index = \"0\"/>");
    EXPECT_EQ(Read(Write(nullptr)), nullptr);
    // A failed read also yields null, so the empty message is what shows that this null was really
    // read from the text.
    EXPECT_TRUE(report.message.IsEmpty());
}

TEST_F(FcXmlObjectWriterTest, FieldsAreNamedAndUnnamedValuesMarked)
{
    tAllFields* thing = tAllFields::Create();
    // The quote in the name must come out as an entity, or it would end the name attribute early.
    thing->SetName("n\"1");
    thing->ratio = 0.1234567f;
    thing->position = {1.0f, 2.0f, 3.0f};
    const std::string text = Write(thing);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "<p_root type = \"FiObject*\" index = \"1\" module = \"FTestObjects\" class = \"tAllFields\" name = \"n&quot;1\">");
    // Nine significant digits are enough to restore a 32-bit float exactly, hence 0.123456702 for
    // 0.1234567f.
    EXPECT_NE(text.find("\n\t<ratio type = \"FtFloat32\">0.123456702</ratio>\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t<position type = \"FcVector\">\n\t\t<_ type = \"FtFloat32\">1</_>\n"), std::string::npos);
    EXPECT_NE(text.find("<_ type = \"FtFloat64\">0</_>"), std::string::npos);
    // The label was never set: an empty string gives a self-closed element, and the ampersand in
    // its type name is escaped.
    EXPECT_NE(text.find("<label type = \"FcString&amp;\"/>"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 10), "\n</p_root>");
}

TEST_F(FcXmlObjectWriterTest, EveryFieldTypeAndReferenceSurvivesARoundTrip)
{
    tAllFields* root = MakeTree();
    tAllFields* child = root->p_link;
    tAllFields* other = root->links[1];
    const std::string text = Write(root);
    // Indices follow first appearance: root is 1 and child is 2. The child is referred to from
    // p_link and from links[0], so its index appears twice, but its class only once, because the
    // back reference carries no class.
    EXPECT_EQ(Occurrences(text, "class = \"tAllFieldsDerived\""), 1u);
    EXPECT_EQ(Occurrences(text, "index = \"2\""), 2u);

    // The order list is static and outlives single objects, so it is emptied here to record just
    // the objects made by the following Read.
    tbObject::PostLoadOrder().clear();
    tAllFields* back = Read(text);
    ASSERT_NE(back, nullptr) << report.message.GetChars();
    EXPECT_EQ(report.warnings, 0u) << report.warning.GetChars();
    EXPECT_EQ(DifferenceOfAllFields(*root, *back), "");
    ASSERT_NE(back->p_link, nullptr);
    // Must be an ASSERT: the downcast that reads extra below is valid only if the object really
    // has the derived class.
    ASSERT_EQ(back->p_link->GetClass(), tAllFieldsDerived::GetStaticClass());
    EXPECT_EQ(DifferenceOfAllFields(*child, *back->p_link), "");
    EXPECT_EQ(static_cast<tAllFieldsDerived*>(back->p_link)->extra, -99);
    // Pointer equality, not equal content: the cycle has to lead back to the same new root instead
    // of a second copy.
    EXPECT_EQ(back->p_link->p_link, back);
    EXPECT_EQ(back->links[0], back->p_link);
    EXPECT_EQ(back->links[3], back);
    EXPECT_EQ(DifferenceOfAllFields(*other, *back->links[1]), "");
    // Each read object gets PostLoad once, parents first.
    ASSERT_EQ(tbObject::PostLoadOrder().size(), 3u);
    EXPECT_EQ(tbObject::PostLoadOrder()[0], back);
    EXPECT_EQ(tbObject::PostLoadOrder()[1], back->p_link);
    EXPECT_EQ(tbObject::PostLoadOrder()[2], back->links[1]);
    for (tbObject* t : tbObject::PostLoadOrder()) {
        EXPECT_EQ(t->post_loads, 1u);
    }

    // Written again, the text is the same.
    EXPECT_EQ(Write(back), text);
}

TEST_F(FcXmlObjectWriterTest, FloatsThatAreNotOrdinaryNumbersSurvive)
{
    tAllFields* thing = tAllFields::Create();
    thing->ratio = -__builtin_inff();
    // Infinity, negative zero and the smallest denormal float. The check below compares bytes,
    // since -0.0f == 0.0f would hide a lost sign.
    thing->position = {__builtin_inff(), -0.0f, 1.4e-45f};
    thing->record.wide = -__builtin_inf();
    thing->unit = {__builtin_nanf(""), 0.0f, 0.0f, 0.0f};
    tAllFields* back = Read(Write(thing));
    ASSERT_NE(back, nullptr) << report.message.GetChars();
    EXPECT_EQ(back->ratio, -__builtin_inff());
    EXPECT_EQ(std::memcmp(&back->position, &thing->position, sizeof thing->position), 0);
    EXPECT_EQ(back->record.wide, -__builtin_inf());
    // NaN is the one value that differs from itself, so this checks that a NaN came back, not
    // which bit pattern it has.
    EXPECT_TRUE(back->unit.value0 != back->unit.value0);
}

TEST_F(FcXmlObjectWriterTest, ObjectsSavedByNameAreIncludes)
{
    tAllFields* root = tAllFields::Create();
    tXmlByName* named = tXmlByName::Create();
    named->SetName("things/shared.fab");
    named->count = 77;
    root->p_link = named;
    const std::string text = Write(root);
    EXPECT_NE(text.find("<p_link type = \"FiObject*\" index = \"2\" module = \"FCore\" class = \"tXmlByName\" "
                        "include = \"things/shared.fab\"/>"),
              std::string::npos)
        << text;
    // The included object is represented by its name alone; its count of 77 must not be written
    // inline.
    EXPECT_EQ(text.find(">77<"), std::string::npos);
}

TEST_F(FcXmlObjectWriterTest, SavesThroughAWritableVolume)
{
    tAllFields* thing = tAllFields::Create();
    FakeFileVolume* volume = FakeFileVolume::Create();
    ASSERT_NE(FcFileVolumeList::Instance().PushFront(volume), nullptr);
    // With the volume not yet writable the save has to fail before a write is opened, which is why
    // write_opens is still 0.
    EXPECT_FALSE(SaveXmlObjectFile("tweaks_edit.xml", thing, tAllFields::GetStaticClass()));
    EXPECT_EQ(volume->write_opens, 0u);
    volume->SetWritable(true);
    EXPECT_TRUE(SaveXmlObjectFile("tweaks_edit.xml", thing, tAllFields::GetStaticClass()));
    EXPECT_EQ(volume->write_opens, 1u);
    // Take the volume off the shared list before destroying it, or the list would keep a dangling
    // pointer for later tests.
    EXPECT_EQ(FcFileVolumeList::Instance().PopFront(), volume);
    volume->Destroy();
}

TEST_F(FcXmlObjectWriterTest, LongChainsReadBackAndDeeperOnesAreRefused)
{
    // Each link in a field of the one before: one element level each, and
    // one more for the last link's null. The indentation stops growing, so
    // the text grows with the chain.
    const u32 longest = FcXmlObjectReader::kMaxDepth - 1;
    tXmlLink* fits = tXmlLink::MakeChain(longest);
    FcMemoryOutputFile text;
    EXPECT_TRUE(WriteXmlObject(&text, fits, nullptr));
    // A linear bound of 200 bytes per level. If each level added one more tab, the indentation
    // alone would grow with the square of the depth.
    EXPECT_LT(text.GetSize(), 200u * FcXmlObjectReader::kMaxDepth);
    tXmlLink::DestroyChain(fits);
    FcMemoryInputFile input(text.GetData(), text.GetSize());
    tXmlLink* back = static_cast<tXmlLink*>(ReadXmlObject(nullptr, &input, report));
    ASSERT_NE(back, nullptr) << report.message.GetChars();
    u32 length = 0;
    for (tXmlLink* link = back; link != nullptr; link = link->p_next) {
        ++length;
    }
    EXPECT_EQ(length, longest);
    tXmlLink::DestroyChain(back);

    // One link more needs kMaxDepth + 1 levels, counting the closing null, so the writer itself
    // must refuse what the reader could not take back.
    tXmlLink* deeper = tXmlLink::MakeChain(longest + 1);
    FcMemoryOutputFile refused;
    EXPECT_FALSE(WriteXmlObject(&refused, deeper, nullptr));
    tXmlLink::DestroyChain(deeper);
}

// Goes from objects to binary, to objects, to text, to objects and to binary again. Comparing the
// first and last bytes catches losses that a field comparison might not look for.
TEST_F(FcXmlObjectWriterTest, BinaryToTextToBinaryIsByteIdentical)
{
    tAllFields* root = MakeTree();
    // A nameless object keeps its empty name.
    root->links.Add(tAllFields::Create());
    auto binary = [](FiObject* object) {
        FcMemoryOutputFile file;
        EXPECT_TRUE(WriteBinaryObject(&file, object, tAllFields::GetStaticClass()));
        return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    };
    const std::string first = binary(root);
    FcMemoryInputFile fab(first.data(), static_cast<u32>(first.size()));
    FiObject* fromBinary = ReadBinaryObject(&fab, tAllFields::GetStaticClass());
    ASSERT_NE(fromBinary, nullptr);
    tAllFields* fromText = Read(Write(fromBinary));
    ASSERT_NE(fromText, nullptr) << report.message.GetChars();
    EXPECT_EQ(binary(fromText), first);
}
