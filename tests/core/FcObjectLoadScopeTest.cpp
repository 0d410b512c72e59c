#include "BinaryObjectTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FcObjectLoadScopeTest : public ObjectFileTest {};

TEST_F(FcObjectLoadScopeTest, ObjectsOfAFailedLoadAreDestroyedThoseOfASuccessfulOneKept)
{
    tbNode* kept = nullptr;
    {
        FcObjectLoadScope outer;
        {
            FcObjectLoadScope inner;
            kept = CastObject<tbNode>(inner.CreateObject(tbNode::GetStaticClass(), FcString("kept")));
            ASSERT_NE(kept, nullptr);
            inner.Commit();
        }
        EXPECT_EQ(outer.GetAdoptedCount(), 1u);
        outer.Commit();
        EXPECT_EQ(outer.GetAdoptedCount(), 0u);
    }
    EXPECT_EQ(tbObject::LiveCount(), 1u);
    EXPECT_EQ(kept->name, "kept");

    {
        FcObjectLoadScope outer;
        {
            FcObjectLoadScope inner;
            ASSERT_NE(inner.CreateObject(tbNode::GetStaticClass(), FcString("lost")), nullptr);
            inner.Commit(); // the inner load succeeded, the outer one fails
        }
        ASSERT_NE(outer.CreateObject(tbPair::GetStaticClass(), FcString("lost too")), nullptr);
        EXPECT_EQ(outer.CreateObject(tbAbstract::GetStaticClass(), FcString("never")), nullptr);
    }
    EXPECT_EQ(tbObject::LiveCount(), 1u);
}

TEST_F(FcObjectLoadScopeTest, ReferencesBetweenObjectsOfAFailedLoadAreClearedFirst)
{
    // Each owner destroys what it points to: were the links left in place,
    // destroying all three would destroy two of them twice.
    {
        FcObjectLoadScope scope;
        auto* first = CastObject<tbOwner>(scope.CreateObject(tbOwner::GetStaticClass(), FcString("first")));
        auto* second = CastObject<tbOwner>(scope.CreateObject(tbOwner::GetStaticClass(), FcString("second")));
        auto* third = CastObject<tbNode>(scope.CreateObject(tbNode::GetStaticClass(), FcString("third")));
        ASSERT_TRUE(first && second && third);
        first->p_owned = second;
        second->p_owned = third;
        third->p_next = third;
        third->children.Add(third);
        third->value = 4;
        FcObjectLoadScope::ClearReflectedFields(third);
        EXPECT_EQ(third->p_next, nullptr);
        EXPECT_EQ(third->children.count, 0u);
        EXPECT_EQ(third->value, 0);
        third->p_next = third;
    }
    EXPECT_EQ(tbObject::LiveCount(), 0u);
}

// A text element that brings a new tAllFields, and one that refers back.
std::string New(const char* tag, u32 index, const char* name, const std::string& inside = "")
{
    return std::string("<") + tag + " type=\"FiObject*\" index=\"" + std::to_string(index) +
           "\" module=\"FTestObjects\" class=\"tAllFields\" name=\"" + name + "\">" + inside + "</" + tag + ">";
}

std::string Back(const char* tag, u32 index)
{
    return std::string("<") + tag + " type=\"FiObject*\" index=\"" + std::to_string(index) + "\"/>";
}

std::string Links(const std::vector<std::string>& items)
{
    std::string text = "<links type=\"FcPOD32Array\"><item_count type=\"FtNat32\">" + std::to_string(items.size()) +
                       "</item_count>";
    for (const std::string& item : items) {
        text += item;
    }
    return text + "</links>";
}

// The root "root" with the elements inside, read from text.
FiObject* ReadRoot(const std::string& inside)
{
    const std::string text = New("p_root", 1, "root", inside);
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    return ReadXmlObject(tAllFields::GetStaticClass(), &file);
}

TEST_F(FcObjectLoadScopeTest, WhatALoadMadeAndLeftInNoFieldIsDestroyed)
{
    // A text file may give a field twice: what the first element made and
    // nothing else refers to goes, with what only it referred to, and gets
    // no PostLoad; what is referred to again stays.
    struct Case {
        const char* what;
        std::string inside;
        std::vector<std::string> kept; // PostLoad, in element order
    };
    const Case cases[] = {
        {"a field given twice", New("p_link", 2, "first", New("p_link", 3, "inner")) + New("p_link", 4, "second"),
         {"root", "second"}},
        {"then given null", New("p_link", 2, "first", Back("p_link", 1)) + Back("p_link", 0), {"root"}},
        {"the first referred to again",
         New("p_link", 2, "first") + New("p_link", 3, "second") + Links({Back("item", 2)}),
         {"root", "first", "second"}},
        {"what the first shares with the second",
         New("p_link", 2, "first", New("p_link", 3, "inner")) + New("p_link", 4, "second", Back("p_link", 3)),
         {"root", "inner", "second"}},
        {"a list given twice", Links({New("item", 2, "a"), New("item", 3, "b")}) + Links({Back("item", 3)}),
         {"root", "b"}},
    };
    for (const Case& c : cases) {
        tbObject::PostLoads().clear();
        FiObject* root = ReadRoot(c.inside);
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(tbObject::PostLoads(), c.kept) << c.what;
        EXPECT_EQ(tbObject::LiveCount(), c.kept.size()) << c.what;
        tbObject::DestroyAll();
    }

    // Inside a load of its own, a loader sees everything the file made until
    // it accepts the result; what was left in no field goes then, or with
    // the rest when the loader refuses.
    const std::string twice = New("p_link", 2, "first", New("p_link", 3, "inner")) + New("p_link", 4, "second");
    for (const bool accept : {true, false}) {
        {
            FcObjectLoadScope loader;
            ASSERT_NE(ReadRoot(twice), nullptr);
            EXPECT_EQ(loader.GetAdoptedCount(), 4u);
            EXPECT_EQ(loader.GetDiscardedCount(), 2u);
            EXPECT_EQ(tbObject::LiveCount(), 4u);
            if (accept) {
                loader.Commit();
            }
        }
        EXPECT_EQ(tbObject::LiveCount(), accept ? 2u : 0u) << accept;
        tbObject::DestroyAll();
    }
}

std::vector<FiObject*>& Rechecked()
{
    static std::vector<FiObject*> objects;
    return objects;
}

void NoteRecheck(FiObject* object)
{
    Rechecked().push_back(object);
}

TEST_F(FcObjectLoadScopeTest, ObjectsLetGoOfDuringALoadAreAskedAgainOnceTheLoadLetsGo)
{
    // Objects that die with their last reference leave that to the load that
    // made them while it is open, and decide once no scope owns them: once
    // each, unless they are what the load hands over, and never after a
    // failed load (which destroys them itself).
    Rechecked().clear();
    tbNode* outside = tbNode::Create();
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(FcObjectLoadScope::DeferUnreferenced(outside, &NoteRecheck));
    FiObject* dropped = nullptr;
    {
        FcObjectLoadScope outer;
        {
            FcObjectLoadScope inner;
            dropped = inner.CreateObject(tbNode::GetStaticClass(), FcString("dropped"));
            FiObject* result = inner.CreateObject(tbNode::GetStaticClass(), FcString("result"));
            ASSERT_TRUE(dropped != nullptr && result != nullptr);
            EXPECT_TRUE(FcObjectLoadScope::DeferUnreferenced(dropped, &NoteRecheck));
            EXPECT_TRUE(FcObjectLoadScope::DeferUnreferenced(dropped, &NoteRecheck));
            EXPECT_TRUE(FcObjectLoadScope::DeferUnreferenced(result, &NoteRecheck));
            inner.Commit(result);
        }
        EXPECT_TRUE(Rechecked().empty()); // the outer load still owns them
        EXPECT_TRUE(FcObjectLoadScope::IsAdopted(dropped));
        outer.Commit();
    }
    EXPECT_EQ(Rechecked(), std::vector<FiObject*>{dropped});
    EXPECT_FALSE(FcObjectLoadScope::IsAdopted(dropped));

    Rechecked().clear();
    {
        FcObjectLoadScope failing;
        FiObject* made = failing.CreateObject(tbNode::GetStaticClass(), FcString("made"));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(FcObjectLoadScope::DeferUnreferenced(made, &NoteRecheck));
    }
    EXPECT_TRUE(Rechecked().empty());
    EXPECT_EQ(tbObject::LiveCount(), 3u);
}

} // namespace
