// The link checks a load runs once its file is read: which objects they
// look at (those the read made, of a checked class or one derived from it,
// whichever way their class makes them), in which order, and what a refusal
// leaves behind, in both object-file forms.
#include "BinaryObjectTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/objectfile/ObjectLinkChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A node's p_next chain must end: it may not come back to the node.
bool CheckChainEnds(const FiObject& object, u32 limit, FcString& reason)
{
    const tbNode* const self = static_cast<const tbNode*>(&object);
    u32 steps = 0;
    for (const tbNode* next = self->p_next; next != nullptr; next = next->p_next) {
        if (next == self || ++steps > limit) {
            reason = "p_next: the chain comes back round";
            return false;
        }
    }
    return true;
}

// An object named "unsound" is refused: registered for a plain class and for
// one whose class object finds its instances by name.
bool CheckNotUnsound(const FiObject& object, u32 limit, FcString& reason)
{
    if (static_cast<const tbObject&>(object).name == "unsound") {
        reason = "named unsound";
        return false;
    }
    return true;
}

[[maybe_unused]] const bool kChainChecked = RegisterObjectLinkCheck(&tbNode::GetStaticClass, CheckChainEnds);
[[maybe_unused]] const bool kPairChecked = RegisterObjectLinkCheck(&tbPair::GetStaticClass, CheckNotUnsound);
[[maybe_unused]] const bool kResourceChecked = RegisterObjectLinkCheck(&tbResource::GetStaticClass, CheckNotUnsound);

// How the file is read: binary in place, binary through the reader's window
// (as from disk), or written and read as text.
enum class tlForm { kBinaryInPlace, kBinaryWindowed, kText };
constexpr tlForm kForms[] = {tlForm::kBinaryInPlace, tlForm::kBinaryWindowed, tlForm::kText};
const char* NameOf(tlForm form)
{
    return form == tlForm::kBinaryInPlace ? "binary in place" : form == tlForm::kBinaryWindowed ? "binary windowed" : "text";
}

class tlStreamedInput : public FcMemoryInputFile {
public:
    explicit tlStreamedInput(const tbBytes& bytes) : FcMemoryInputFile(bytes.data(), static_cast<u32>(bytes.size())) {}
    const u8* GetContents() const override { return nullptr; }
};

// The tree written in the form, every test object destroyed, then read back
// as expected; message: the report's.
struct tlRead {
    FiObject* object = nullptr;
    std::string message;
};

tlRead WriteAndRead(tlForm form, FiObject* root, FiClass* expected)
{
    tlRead read;
    if (form == tlForm::kText) {
        FcMemoryOutputFile text;
        EXPECT_TRUE(WriteXmlObject(&text, root, expected));
        const std::string bytes(reinterpret_cast<const char*>(text.GetData()), text.GetSize());
        tbObject::DestroyAll();
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FsXmlLoadReport report;
        read.object = ReadXmlObject(expected, &file, report, "links.xml");
        read.message = report.message.GetChars();
        return read;
    }
    const tbBytes bytes = WriteObjectFile(root);
    tbObject::DestroyAll();
    FsObjectLoadReport report;
    if (form == tlForm::kBinaryInPlace) {
        read.object = ReadObjectFile(bytes, expected, &report);
    } else {
        tlStreamedInput input(bytes);
        read.object = ReadBinaryObject(&input, expected, report);
    }
    read.message = report.message.GetChars();
    return read;
}

template <typename T>
T* Make(const char* name)
{
    T* object = T::Create();
    object->name = name;
    return object;
}

class ObjectLinkChecksTest : public ObjectFileTest {};

TEST_F(ObjectLinkChecksTest, TheObjectsMadeOfACheckedClassOrADerivedOneAreChecked)
{
    struct Case {
        const char* what;
        std::function<FiObject*()> tree;
        const char* refusal; // empty: the file loads
    } cases[] = {
        {"a chain of nodes that ends",
         [] {
             tbNode* a = Make<tbNode>("a");
             a->p_next = Make<tbNode>("b");
             a->children.Add(a->p_next);
             return a;
         },
         ""},
        {"a chain of two nodes that comes back round",
         [] {
             tbNode* a = Make<tbNode>("a");
             tbNode* b = Make<tbNode>("b");
             a->p_next = b;
             b->p_next = a;
             return a;
         },
         "object 1 (tbNode): p_next: the chain comes back round"},
        {"a class two steps below the checked one, its own next",
         [] {
             tbNode* a = Make<tbNode>("a");
             tAllFieldsDerived* d = Make<tAllFieldsDerived>("d");
             d->p_next = d;
             a->children.Add(d);
             return a;
         },
         "object 2 (tAllFieldsDerived): p_next: the chain comes back round"},
        {"a plain class with a check of its own",
         [] {
             tbPair* a = Make<tbPair>("a");
             a->p_next = Make<tbPair>("unsound");
             return a;
         },
         "object 2 (tbPair): named unsound"},
        {"a class whose class object finds instances by name",
         [] {
             tbOwner* owner = Make<tbOwner>("owner");
             owner->p_owned = Make<tbResource>("unsound");
             return owner;
         },
         "object 2 (tbResource): named unsound"},
        {"the first refused object in the file's order is named",
         [] {
             tbNode* a = Make<tbNode>("a");
             tbNode* first = Make<tbNode>("first");
             tbNode* second = Make<tbNode>("second");
             first->p_next = first;
             second->p_next = second;
             a->children.Add(Make<tbNode>("fine"));
             a->children.Add(first);
             a->children.Add(second);
             return a;
         },
         "object 3 (tbNode): p_next"},
        {"an object named so of a class the check is not for",
         [] {
             tbNode* a = Make<tbNode>("unsound");
             a->p_other = Make<tbOther>("unsound");
             return a;
         },
         ""},
        {"objects of classes without checks among checked ones",
         [] {
             tbNode* a = Make<tbNode>("a");
             a->p_other = Make<tbOther>("other");
             a->children.Add(Make<tAllFields>("all"));
             return a;
         },
         ""},
    };
    for (const tlForm form : kForms) {
        for (const Case& c : cases) {
            const tlRead read = WriteAndRead(form, c.tree(), nullptr);
            if (c.refusal[0] == '\0') {
                EXPECT_NE(read.object, nullptr) << NameOf(form) << ", " << c.what << ": " << read.message;
            } else {
                EXPECT_EQ(read.object, nullptr) << NameOf(form) << ", " << c.what;
                EXPECT_NE(read.message.find(c.refusal), std::string::npos)
                    << NameOf(form) << ", " << c.what << ": " << read.message;
                EXPECT_EQ(tbObject::LiveCount(), 0u) << NameOf(form) << ", " << c.what << ": objects left behind";
            }
            tbObject::DestroyAll();
        }
    }
}

TEST_F(ObjectLinkChecksTest, ALiveInstanceTheFileStandsForIsNotTheReadsToCheck)
{
    // The record of a resource that is alive already stands for it: the
    // read makes nothing of it, so it checks nothing of it.
    for (const tlForm form : kForms) {
        tbOwner* owner = Make<tbOwner>("owner");
        owner->p_owned = Make<tbResource>("unsound");
        if (form == tlForm::kText) {
            FcMemoryOutputFile text;
            ASSERT_TRUE(WriteXmlObject(&text, owner, nullptr));
            const std::string bytes(reinterpret_cast<const char*>(text.GetData()), text.GetSize());
            FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
            FsXmlLoadReport report;
            tbOwner* read = CastObject<tbOwner>(ReadXmlObject(nullptr, &file, report, "links.xml"));
            ASSERT_NE(read, nullptr) << NameOf(form) << ": " << report.message.GetChars();
            EXPECT_EQ(read->p_owned, owner->p_owned) << NameOf(form);
            read->p_owned = nullptr;
        } else {
            const tbBytes bytes = WriteObjectFile(owner);
            FsObjectLoadReport report;
            tlStreamedInput input(bytes);
            tbOwner* read = CastObject<tbOwner>(form == tlForm::kBinaryInPlace ? ReadObjectFile(bytes, nullptr, &report)
                                                                               : ReadBinaryObject(&input, nullptr, report));
            ASSERT_NE(read, nullptr) << NameOf(form) << ": " << report.message.GetChars();
            EXPECT_EQ(read->p_owned, owner->p_owned) << NameOf(form);
            read->p_owned = nullptr;
        }
        tbObject::DestroyAll();
    }
}

TEST_F(ObjectLinkChecksTest, OnlyTheObjectsOfCheckedClassesAreListedForTheChecks)
{
    // Checked and unchecked classes in turn: the read list keeps the
    // checked ones, in record order, whichever way each is added.
    tbOwner* root = Make<tbOwner>("root");
    tbNode* node = Make<tbNode>("node");
    tbOther* other = Make<tbOther>("other");
    root->p_owned = node;
    node->p_other = other;
    other->p_inner = Make<tbNode>("inner");
    const tbBytes bytes = WriteObjectFile(root);
    tbObject::DestroyAll();
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FcBinaryObjectReader reader(&file);
    FiObject* read = nullptr;
    reader.Object(nullptr, &read);
    ASSERT_NE(read, nullptr) << reader.DescribeFailure().GetChars();
    const FcObjectReadList& objects = reader.GetObjectsRead();
    ASSERT_EQ(objects.GetCount(), 4u);
    ASSERT_EQ(objects.GetLinkCheckedCount(), 2u);
    EXPECT_EQ(objects.GetLinkChecked(0), 1u);
    EXPECT_EQ(objects.GetLinkChecked(1), 3u);

    // The text reader's way, each object asked for its class.
    FcObjectReadList added;
    FiObject* const readNode = objects.GetEntry(1).object;
    FiObject* const inTurn[] = {read, readNode, objects.GetEntry(2).object, readNode, nullptr};
    for (FiObject* object : inTurn) {
        ASSERT_TRUE(added.Add(object, false, true));
    }
    // Not made here: listed, never checked.
    ASSERT_TRUE(added.Add(readNode, false, false));
    ASSERT_EQ(added.GetLinkCheckedCount(), 2u);
    EXPECT_EQ(added.GetLinkChecked(0), 1u);
    EXPECT_EQ(added.GetLinkChecked(1), 3u);
    added.Clear();
}

} // namespace
