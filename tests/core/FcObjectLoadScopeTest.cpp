#include "BinaryObjectTestSupport.h"

#include "core/objectfile/FcObjectLoadScope.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FcObjectLoadScopeTest : public ObjectFileTest {};

TEST_F(FcObjectLoadScopeTest, NamesMustStayInsideTheContentVolumes)
{
    struct Case {
        const char* name;
        bool refused;
    };
    const Case cases[] = {
        {"tracks/venice/venice.fab", false},
        {"a.fab", false},
        {"Blades\\Zavivo\\zavivo_sim.fab", false},
        {"../secret.fab", true},
        {"tracks/../../secret.fab", true},
        {"tracks\\..\\..\\secret.fab", true},
        {"/etc/passwd", true},
        {"\\root.fab", true},
        {"d:/xbox/a.fab", true},
        {"z:cache.fab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FcObjectLoadScope scope{FcString(c.name)};
        EXPECT_EQ(scope.IsRefused(), c.refused);
        if (c.refused) {
            const std::string why = scope.GetRefusal().GetChars();
            EXPECT_EQ(why.rfind(c.name, 0), 0u) << why;
        }
    }
    // A zero byte inside the name would cut it short on the way to a volume.
    const char withZero[] = "a.fab\0../b";
    FcObjectLoadScope zero(FcString::Adopt(FcStringRep::CreateFromChars(withZero, 5)));
    EXPECT_FALSE(zero.IsRefused());
    FcStringRep* rep = FcStringRep::Create(sizeof(withZero) - 1);
    std::memcpy(rep->characters, withZero, sizeof(withZero) - 1);
    FcObjectLoadScope cut(FcString::Adopt(rep));
    EXPECT_TRUE(cut.IsRefused());
}

TEST_F(FcObjectLoadScopeTest, AFileBeingLoadedCannotBeOpenedAgainInsideItsLoad)
{
    FcObjectLoadScope outer{FcString("tracks/a.fab")};
    ASSERT_FALSE(outer.IsRefused());
    {
        FcObjectLoadScope reader; // unnamed scopes between them change nothing
        FcObjectLoadScope inner{FcString("tracks/b.fab")};
        EXPECT_FALSE(inner.IsRefused());
        for (const char* again : {"tracks/a.fab", "TRACKS/A.FAB", "tracks\\a.fab", "tracks/b.fab"}) {
            FcObjectLoadScope cycle{FcString(again)};
            EXPECT_TRUE(cycle.IsRefused()) << again;
            EXPECT_NE(std::string(cycle.GetRefusal().GetChars()).find("refers back"), std::string::npos);
        }
        FcObjectLoadScope sibling{FcString("tracks/c.fab")};
        EXPECT_FALSE(sibling.IsRefused());
    }
    // Once a load is over, its name may be loaded again.
    FcObjectLoadScope later{FcString("tracks/b.fab")};
    EXPECT_FALSE(later.IsRefused());
    EXPECT_EQ(FcObjectLoadScope::GetInnermost(), &later);
}

TEST_F(FcObjectLoadScopeTest, FilesNestOnlySoDeep)
{
    std::vector<std::unique_ptr<FcObjectLoadScope>> chain;
    for (u32 i = 0; i < FcObjectLoadScope::kMaxFileDepth; ++i) {
        chain.push_back(std::make_unique<FcObjectLoadScope>(FcString(("f" + std::to_string(i) + ".fab").c_str())));
        ASSERT_FALSE(chain.back()->IsRefused()) << i;
    }
    FcObjectLoadScope tooDeep{FcString("last.fab")};
    EXPECT_TRUE(tooDeep.IsRefused());
    EXPECT_NE(std::string(tooDeep.GetRefusal().GetChars()).find("too deeply"), std::string::npos);
    while (!chain.empty()) {
        chain.pop_back();
    }
}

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

TEST_F(FcObjectLoadScopeTest, ClassesFitTheirAncestors)
{
    FiClass* node = tbNode::GetStaticClass();
    FiClass* all = tbAllFields::GetStaticClass();
    EXPECT_TRUE(FcObjectLoadScope::ClassFits(all, node));
    EXPECT_TRUE(FcObjectLoadScope::ClassFits(node, node));
    EXPECT_TRUE(FcObjectLoadScope::ClassFits(node, nullptr));
    EXPECT_FALSE(FcObjectLoadScope::ClassFits(node, all));
    EXPECT_FALSE(FcObjectLoadScope::ClassFits(tbOther::GetStaticClass(), node));
    EXPECT_FALSE(FcObjectLoadScope::ClassFits(nullptr, node));
}

} // namespace
