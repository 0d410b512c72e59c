// Resources by name: keys, the index of each kind, references, the purge.
#include "services/resource/FcResourceClass.h"

#include "ResourceTestSupport.h"
#include "core/text/CrcOfName.h"
#include "services/resource/FcResourceSet.h"

namespace {

using Key = FcResourceIndex::sKey;

FcResourceClass* TextureIndex()
{
    return CastObject<FcResourceClass>(tcTestTexture::GetStaticClass());
}

using FcResourceClassTest = ResourceTest;

} // namespace

TEST_F(FcResourceClassTest, TheModuleAndItsClasses)
{
    struct Case {
        FiClass* c;
        const char* name;
        const char* parent;
        bool factory;
        const char* classObjectClass;
    };
    const Case cases[] = {
        {FiResource::GetStaticClass(), "FiResource", "FiObject", false, "FcResourceClass"},
        {FcResourceClass::GetStaticClass(), "FcResourceClass", "FiClass", true, "FcClass"},
        {FcResourceSet::GetStaticClass(), "FcResourceSet", "FiObject", true, "FcClass"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.c, nullptr) << c.name;
        EXPECT_EQ(c.c->GetName(), c.name);
        EXPECT_EQ(c.c->GetParent()->GetName(), c.parent) << c.name;
        EXPECT_EQ(c.c->GetFactory() != nullptr, c.factory) << c.name;
        EXPECT_EQ(c.c->GetClass()->GetName(), c.classObjectClass) << c.name;
        EXPECT_STREQ(c.c->GetModule()->name, "FResource") << c.name;
        EXPECT_EQ(c.c->GetModule()->build_kind, FcModule::kBuildOptimised) << c.name;
        EXPECT_EQ(c.c->GetModule()->link_kind, FcModule::kLinkStatic) << c.name;
    }
    // Every resource class's class object keeps an index of 257 buckets.
    EXPECT_EQ(TextureIndex()->GetIndex().GetBucketCount(), 257u);
}

TEST_F(FcResourceClassTest, KeysOfNames)
{
    struct Case {
        const char* name;
        const char* directory; // the part whose CRC is the directory's (null: 0)
        const char* file;
    };
    const Case cases[] = {
        {"graphics/gui/corner.fab", "graphics/gui/", "corner.fab"},
        {"corner.fab", nullptr, "corner.fab"},
        {"a/b", "a/", "b"},
        {"b", nullptr, "b"},
        {"/b", "/", "b"},
        {"a/", "a/", ""},
        {"x.FTX", nullptr, "x.FTX"},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        const Key key = FcResourceIndex::KeyOf(c.name);
        EXPECT_EQ(key.directory, c.directory != nullptr ? CrcOfName(c.directory) : 0u) << c.name;
        EXPECT_EQ(key.file, CrcOfName(c.file)) << c.name;
    }
    EXPECT_FALSE(FcResourceIndex::KeyOf("a/b") == FcResourceIndex::KeyOf("b"));
    EXPECT_FALSE(FcResourceIndex::KeyOf("x.ftx") == FcResourceIndex::KeyOf("x.FTX"));

    // The bucket: both CRCs with their halves swapped, combined, modulo 257.
    const Key key = FcResourceIndex::KeyOf("graphics/gui/corner.fab");
    const auto swap = [](u32 v) { return (v << 16) | (v >> 16); };
    EXPECT_EQ(TextureIndex()->GetIndex().BucketOf(key), (swap(key.file) ^ swap(key.directory)) % 257u);
}

TEST_F(FcResourceClassTest, ResourcesOfAKindShareOneIndex)
{
    tcTestTexture* plain = Make<tcTestTexture>("textures/plain.fab");
    tcTestTextureXbox* xbox = Make<tcTestTextureXbox>("textures/xbox.fab");
    tcTestFont* font = Make<tcTestFont>("textures/plain.fab"); // another kind, the same name
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(xbox, nullptr);
    ASSERT_NE(font, nullptr);

    FcResourceClass* xboxClass = CastObject<FcResourceClass>(tcTestTextureXbox::GetStaticClass());
    EXPECT_EQ(xboxClass->GetIndexClass(), TextureIndex());
    EXPECT_EQ(TextureIndex()->GetIndex().GetCount(), 2u);
    EXPECT_EQ(xboxClass->GetIndex().GetCount(), 0u);
    // Found through any class of the kind.
    EXPECT_EQ(xboxClass->FindInstance("textures/plain.fab"), plain);
    EXPECT_EQ(TextureIndex()->FindInstance("textures/xbox.fab"), xbox);
    EXPECT_EQ(tcTestFont::GetStaticClass()->FindInstance("textures/plain.fab"), font);
    EXPECT_EQ(TextureIndex()->FindInstance(""), nullptr);
    EXPECT_EQ(TextureIndex()->FindInstance("textures/PLAIN.fab"), nullptr);

    // A copy of a class object has the same entries.
    FiObject* copy = TextureIndex()->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<FcResourceClass*>(copy)->GetIndex().GetCount(), 2u);
    EXPECT_EQ(static_cast<FcResourceClass*>(copy)->GetIndex().Find(FcResourceIndex::KeyOf("textures/xbox.fab")), xbox);
    copy->Destroy();
}

TEST_F(FcResourceClassTest, NamingCountsAndReindexes)
{
    FiClass* c = tcTestTexture::GetStaticClass();
    const u32 live = c->GetLiveInstances();
    tcTestTexture* texture = Make<tcTestTexture>(nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(c->GetLiveInstances(), live + 1);
    EXPECT_EQ(TextureIndex()->GetIndex().GetCount(), 0u); // unnamed: not indexed

    texture->SetName("a.fab");
    EXPECT_EQ(c->FindInstance("a.fab"), texture);
    texture->SetName("a.fab"); // the same name: nothing changes
    EXPECT_EQ(c->GetLiveInstances(), live + 1);
    EXPECT_EQ(TextureIndex()->GetIndex().GetCount(), 1u);

    texture->SetName("dir/b.fab");
    EXPECT_EQ(c->FindInstance("a.fab"), nullptr);
    EXPECT_EQ(c->FindInstance("dir/b.fab"), texture);
    EXPECT_EQ(c->GetLiveInstances(), live + 1);
    EXPECT_EQ(TextureIndex()->GetIndex().GetCount(), 1u);
}

TEST_F(FcResourceClassTest, ASameNamedSuccessorStaysIndexed)
{
    tcTestTexture* first = Make<tcTestTexture>("shared.fab");
    tcTestTexture* second = Make<tcTestTexture>("shared.fab"); // takes the entry over
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TextureIndex()->FindInstance("shared.fab"), second);
    EXPECT_EQ(TextureIndex()->GetIndex().GetCount(), 1u);

    // The first goes (renamed, then destroyed): the entry is the second's and stays.
    first->SetName("elsewhere.fab");
    EXPECT_EQ(TextureIndex()->FindInstance("shared.fab"), second);
    first->SetName("shared.fab");
    EXPECT_EQ(TextureIndex()->FindInstance("shared.fab"), first);
    second->Destroy();
    EXPECT_EQ(TextureIndex()->FindInstance("shared.fab"), first);
    first->Destroy();
    EXPECT_EQ(TextureIndex()->FindInstance("shared.fab"), nullptr);
    EXPECT_EQ(TextureIndex()->GetIndex().GetCount(), 0u);
}

TEST_F(FcResourceClassTest, HoldersCountReferences)
{
    // Unnamed: destroyed with its last reference.
    {
        FcResourcePtr holder;
        holder = Make<tcTestTexture>(nullptr);
        ASSERT_NE(holder.Get(), nullptr);
        EXPECT_EQ(holder.Get()->GetReferenceCount(), 1);
        FcResourcePtr copy = holder;
        EXPECT_EQ(holder.Get()->GetReferenceCount(), 2);
        holder = holder.Get(); // the held one again: kept alive
        EXPECT_EQ(holder.Get()->GetReferenceCount(), 2);
        holder.Release();
        EXPECT_EQ(holder.Get(), nullptr);
        holder.Release(); // nothing held: nothing released
        EXPECT_EQ(copy.Get()->GetReferenceCount(), 1);
        EXPECT_TRUE(DestroyedResources().empty());
    }
    EXPECT_EQ(DestroyedResources(), std::vector<std::string>{"texture "});

    // Named: cached with no reference, until a purge.
    tcTestTexture* named = Make<tcTestTexture>("kept.fab");
    {
        FcResourcePtr holder;
        holder = named;
        FcResourcePtr other;
        other = Make<tcTestTexture>("other.fab");
        other = holder; // the other texture loses its only reference
    }
    EXPECT_EQ(named->GetReferenceCount(), 0);
    EXPECT_EQ(TextureIndex()->FindInstance("kept.fab"), named);
    EXPECT_NE(TextureIndex()->FindInstance("other.fab"), nullptr);
    EXPECT_EQ(DestroyedResources().size(), 1u);
}

TEST_F(FcResourceClassTest, PurgesInPassesOverTheClassList)
{
    // A font and a shader each hold a texture; one texture is held from
    // outside; one font is not held and holds nothing.
    tcTestFont* font = Make<tcTestFont>("fonts/title.fab");
    font->texture = Make<tcTestTexture>("textures/title.fab");
    tcTestShader* shader = Make<tcTestShader>("shaders/water.fab");
    shader->texture = Make<tcTestTextureXbox>("textures/water.fab");
    FcResourcePtr held;
    held = Make<tcTestTexture>("textures/held.fab");
    tcTestFont* loose = Make<tcTestFont>("fonts/loose.fab");
    ASSERT_NE(loose, nullptr);

    struct Step {
        const char* what;
        FiClass* base;
        std::vector<std::string> destroyed; // in order
    };
    const Step steps[] = {
        // Textures only: none is without a reference yet.
        {"textures", tcTestTexture::GetStaticClass(), {}},
        // Everything: the fonts first (nearest the list's head), so the title
        // texture goes in the same pass; the water texture, let go by the
        // shader after the textures were visited, in the next pass.
        {"all",
         FiResource::GetStaticClass(),
         {"font fonts/loose.fab", "font fonts/title.fab", "texture textures/title.fab", "shader shaders/water.fab",
          "texture textures/water.fab"}},
        {"all again", FiResource::GetStaticClass(), {}},
    };
    for (const Step& s : steps) {
        DestroyedResources().clear();
        const u32 destroyed = FcResourceClass::PurgeUnreferenced(s.base);
        std::vector<std::string> log = DestroyedResources();
        // Within one index the order follows the buckets: the two fonts are
        // compared as a set.
        if (log.size() >= 2 && log[0].rfind("font", 0) == 0 && log[1].rfind("font", 0) == 0 && log[0] > log[1]) {
            std::swap(log[0], log[1]);
        }
        EXPECT_EQ(log, s.destroyed) << s.what;
        EXPECT_EQ(destroyed, s.destroyed.size()) << s.what;
    }
    // A held resource survives every purge; let go, it is purged.
    EXPECT_EQ(TextureIndex()->FindInstance("textures/held.fab"), held.Get());
    held.Release();
    DestroyedResources().clear();
    EXPECT_EQ(FcResourceClass::PurgeUnreferenced(tcTestTexture::GetStaticClass()), 1u);
    EXPECT_EQ(DestroyedResources(), std::vector<std::string>{"texture textures/held.fab"});
}
