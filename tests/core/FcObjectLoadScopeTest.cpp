#include "BinaryObjectTestSupport.h"

#include "core/objectfile/FcObjectLoadScope.h"

#include <gtest/gtest.h>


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

} // namespace
