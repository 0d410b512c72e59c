// Texture atlases: their cells, the texture they load by name or take from
// the file, copies, saving what was read, and the colours' text form.
#include "ParticleTestSupport.h"

#include "core/maths/FcColour.h"
#include "core/text/FcCharBufferSink.h"
#include "core/text/FcCharBufferSource.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "services/resource/FcResourceClass.h"

namespace {

// Texture files by name, and no texture left cached afterwards.
class TextureAtlasTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The folder is static and would carry over into the next test's lookups. The test's own
        // atlases are gone by now, so the purge can drop the textures they loaded by name, and the
        // next test reads its own files.
        FcTextureMatrix::sTextureFolder = FcString();
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    // A texture object file.
    void WriteTexture(tSettingsFiles& files, const std::string& name)
    {
        // A texture with no texels is enough, because these tests only look at which file was
        // loaded.
        tOwned<fcTextureXbox> texture(fcTextureXbox::Create());
        files.WriteBinary(name, texture.get());
    }
};

void ExpectCell(const FcTextureMatrix& atlas, u32 index, float u1, float v1, float u2, float v2)
{
    // Stops before an index past the end is read, but leaves only this helper; the calling test
    // goes on. The comparisons below are exact, so expected values must be fractions a float holds
    // exactly, such as quarters.
    ASSERT_LT(index, atlas.cells.count);
    const FcTextureMatrix::sCell& cell = atlas.cells[index];
    EXPECT_EQ(cell.u1, u1) << index;
    EXPECT_EQ(cell.v1, v1) << index;
    EXPECT_EQ(cell.u2, u2) << index;
    EXPECT_EQ(cell.v2, v2) << index;
}

} // namespace

TEST_F(TextureAtlasTest, Cells)
{
    struct Case {
        u32 x;
        u32 y;
        u32 count;
    } cases[] = {
        {1, 1, 1}, {4, 2, 8}, {3, 3, 9}, {0, 3, 0}, {5, 0, 0}, {256, 256, 65536},
        // Beyond the cap (and beyond 32 bits, where the count would wrap
        // round to a small number): no cells.
        {257, 256, 0}, {65536, 65537, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
    };
    // In 32 bits 65536 * 65537 wraps to 65536 and 0xFFFFFFFF squared wraps to 1, so a limit
    // applied to the wrapped product would let both through. A new atlas starts with one cell, so
    // a count of 0 also shows that BuildCells drops what was there.
    for (const Case& c : cases) {
        tOwned<FcTextureMatrix> atlas(FcTextureMatrix::Create());
        atlas->cells_x = c.x;
        atlas->cells_y = c.y;
        atlas->BuildCells();
        EXPECT_EQ(atlas->cells.count, c.count) << c.x << " x " << c.y;
    }

    tOwned<FcTextureMatrix> atlas(FcTextureMatrix::Create());
    EXPECT_EQ(atlas->cells.count, 1u) << "a new atlas has its one cell";
    ExpectCell(*atlas, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    atlas->cells_x = 4;
    atlas->cells_y = 2;
    atlas->BuildCells();
    // Cells run along a row first: with 4 columns, index 5 is column 1 of row 1, so u spans 1/4 to
    // 2/4 and v spans 1/2 to 1.
    ExpectCell(*atlas, 5, 0.25f, 0.5f, 0.5f, 1.0f);
    ExpectCell(*atlas, 3, 0.75f, 0.0f, 1.0f, 0.5f);
    ExpectCell(*atlas, 7, 0.75f, 0.5f, 1.0f, 1.0f);
    // Fewer cells keep the larger storage.
    const u32 capacity = atlas->cells.capacity;
    atlas->cells_x = 2;
    atlas->cells_y = 1;
    atlas->BuildCells();
    EXPECT_EQ(atlas->cells.count, 2u);
    EXPECT_EQ(atlas->cells.capacity, capacity);
    // In the 4 x 2 layout cell 1 began at 0.25, so 0.5 shows the kept storage was filled anew.
    ExpectCell(*atlas, 1, 0.5f, 0.0f, 1.0f, 1.0f);
}

TEST_F(TextureAtlasTest, TheTextureByNameOrFromTheFile)
{
    tSettingsFiles files("texture-atlas");
    WriteTexture(files, "graphics/sfx/spark.fab");
    WriteTexture(files, "graphics/sfx/tracks/oval/textures/spark.fab");
    files.Mount();

    struct Case {
        const char* folder;
        bool override;
        const char* texture; // empty: none found
    } cases[] = {
        {"", false, "graphics/sfx/spark.fab"},
        {"graphics/sfx/tracks/oval/textures/", false, "graphics/sfx/spark.fab"},
        {"graphics/sfx/tracks/oval/textures/", true, "graphics/sfx/tracks/oval/textures/spark.fab"},
        {"graphics/sfx/tracks/strip/textures/", true, ""},
    };
    // The second case shows the folder is ignored without the override. The last shows there is no
    // fall back to graphics/sfx when the folder lacks the file.
    for (const Case& c : cases) {
        // Must be set before PostLoad, which does the lookup.
        FcTextureMatrix::sTextureFolder = c.folder;
        tOwned<FcTextureMatrix> atlas(FcTextureMatrix::Create());
        atlas->file_name = c.override ? "spark.fab" : "graphics/sfx/spark.fab";
        atlas->folder_override = c.override;
        atlas->cells_x = 2;
        atlas->PostLoad();
        EXPECT_STREQ(atlas->GetTexture() != nullptr ? atlas->GetTexture()->GetName().GetChars() : "", c.texture)
            << c.folder;
        EXPECT_EQ(atlas->cells.count, 2u) << "the cells are built either way";
    }

    // A texture the file gave is kept: file_name is not loaded, the cells are
    // rebuilt.
    // Held by a reference of the test's: an unnamed texture goes with its
    // last reference.
    fcTextureXbox* given = fcTextureXbox::Create();
    given->texture.size = fsTexture::MakeSize(8, 1);
    FcResourcePtr held;
    // The first reference; the atlas and later its copy add one each, which makes the 3 checked
    // below.
    held = given;
    tOwned<FcTextureMatrix> atlas(FcTextureMatrix::Create());
    atlas->p_texture = given;
    atlas->file_name = "graphics/sfx/spark.fab";
    atlas->cells_x = 3;
    atlas->PostLoad();
    EXPECT_EQ(atlas->GetTexture(), given);
    EXPECT_EQ(atlas->cells.count, 3u);

    // A copy holds the same texture with a reference of its own, and its own
    // cells, as many as it needs.
    tOwned<FcTextureMatrix> copy(static_cast<FcTextureMatrix*>(atlas->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTexture(), given);
    EXPECT_EQ(given->GetReferenceCount(), 3);
    EXPECT_NE(copy->cells.items, atlas->cells.items);
    EXPECT_EQ(copy->cells.count, 3u);
    EXPECT_EQ(copy->cells.capacity, 3u);
    // The left edge is 2/3, which a float cannot hold exactly, so it is taken from the original
    // atlas; the right edge must still be exactly 1.
    ExpectCell(*copy, 2, atlas->cells[2].u1, 0.0f, 1.0f, 1.0f);
    // Both owners let go, leaving only the test's reference, so neither the copy nor the atlas
    // leaks one.
    copy.reset();
    atlas.reset();
    EXPECT_EQ(given->GetReferenceCount(), 1);
}

TEST_F(TextureAtlasTest, AnAtlasSavesAsItWasRead)
{
    tSettingsFiles files("texture-atlas-save");
    WriteTexture(files, "graphics/sfx/smoke.fab");
    files.Mount();
    // PostLoad is not called on this atlas, so it is written with a name but no texture, and its
    // bytes are the measure for the second save.
    tOwned<FcTextureMatrix> written(FcTextureMatrix::Create());
    written->file_name = "graphics/sfx/smoke.fab";
    written->cells_x = 4;
    written->cells_y = 4;
    tbBytes bytes;
    ASSERT_TRUE(WriteObjectFile(written.get(), bytes));
    tOwned<FcTextureMatrix> read(CastObject<FcTextureMatrix>(ReadObjectFile(bytes, FcTextureMatrix::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetTexture(), nullptr) << "loaded by name";
    EXPECT_EQ(read->cells.count, 16u);
    tbBytes saved;
    // Saved while it holds a loaded texture, unlike the first write; equal bytes mean that texture
    // left no trace in the file.
    ASSERT_TRUE(WriteObjectFile(read.get(), saved));
    EXPECT_EQ(saved, bytes) << "the texture loaded by name is no part of the file";
    EXPECT_NE(read->GetTexture(), nullptr) << "and is held again after the save";
}

TEST(FcColourText, TextForms)
{
    struct Case {
        const char* text;
        FcColour colour;
    } cases[] = {
        {"(1 , 0.5 , 0)", {1.0f, 0.5f, 0.0f}},
        {"(1,0.5,0)", {1.0f, 0.5f, 0.0f}},
        {"( 1 , 0.5 , 0 )", {1.0f, 0.5f, 0.0f}},
        {"(0.25 , -2 , 1e+10)", {0.25f, -2.0f, 1e10f}},
    };
    // The first three spellings differ only in spaces and must give the same colour. The fourth
    // shows that channels are not limited to 0..1.
    for (const Case& c : cases) {
        FcCharBufferSource source(c.text);
        // Starts at 9, a value in none of the cases, so a channel the parser leaves untouched
        // fails the comparison.
        FcColour parsed{9.0f, 9.0f, 9.0f};
        ParseText(source, parsed);
        EXPECT_EQ(parsed, c.colour) << c.text;
    }
    char buffer[64] = {};
    FcCharBufferSink sink(buffer, sizeof(buffer));
    // Printing uses just one of the accepted spellings: spaces around the commas, none inside the
    // brackets, and no trailing zeros.
    PrintText(sink, FcColour{1.0f, 0.5f, 0.0f});
    EXPECT_STREQ(buffer, "(1 , 0.5 , 0)");
}
