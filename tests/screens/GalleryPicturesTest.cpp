// The gallery drawn headless from the generated content and compared with
// the kept pictures: the hub, the poster zoomed in the viewer, the record
// tables and the credits half way up; and the pictures the viewer and the
// credits load are let go again, visit after visit.
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "screens/gallery/GallerySupport.h"
#include "screens/gallery/qcCreditsScreen.h"
#include "screens/gallery/qcGalleryScreen.h"
#include "screens/gallery/qcImageSelectScreen.h"
#include "screens/gallery/qcRecordSelectScreen.h"
#include "services/resource/FcResourceClass.h"
#include "services/sound/FcMusicPlayer.h"
#include "tests/screens/ScreenPicturesSupport.h"

#include <algorithm>

namespace {

class GalleryPictures : public ScreenPicturesTest {
protected:
    void SetUp() override
    {
        // Has to run first: the lines below use the gui it leaves ready.
        ScreenPicturesTest::SetUp();
        // A file that cannot be opened reads as empty text here; the tests then fail later, where
        // an entry is looked for.
        std::ifstream in(GeneratedContentFolder() + "/structure/gallery.xml", std::ios::binary);
        ReadGalleryText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        gui->unlock_all = true;
    }
    // Gives 0 when the class is not registered, so a test should compare two counts and not rely
    // on one alone.
    static u32 LiveTextures()
    {
        FiClass* c = FcModuleRegistry::Instance()->FindClass("fcTextureXbox");
        return c != nullptr ? c->GetLiveInstances() : 0;
    }
    // Opens the folder and the picture whose file is named.
    static void SelectTag(qcTapeMenuWidget& tape, const std::string& tag)
    {
        // Tries the entries by scrolling to them, so on success the tape is left standing on the
        // match, ready for OnAccept. When nothing matches, the failure is recorded but the caller
        // goes on with the last entry selected.
        for (u32 i = 0; i < tape.GetCount(); ++i) {
            tape.ScrollTo(i);
            // The tape's own selection is counted from the newest entry of its ring, so the tag is
            // fetched through it and not with i.
            if (GallerySupport::Narrow(tape.RingEntryFromNewest(tape.selected)->tag, 1024) == FcString(tag.c_str())) {
                return;
            }
        }
        ADD_FAILURE() << "no entry " << tag;
    }
    // Two accepts are needed: the first opens the folder and gives the tape new entries, the
    // second opens the picture among them, after which viewer_state is 1.
    void OpenPoster(qcImageSelectScreen& images)
    {
        images.OnEnter(nullptr);
        SelectTag(*images.tape_widget, "gallery_art");
        ASSERT_EQ(images.OnAccept(0, nullptr), 0);
        SelectTag(*images.tape_widget, "art/poster.fab");
        ASSERT_EQ(images.OnAccept(0, nullptr), 0);
        ASSERT_EQ(images.viewer_state, 1);
    }
};

TEST_F(GalleryPictures, TheHub)
{
    // Without the media the test ends here, before a screen is installed or a picture compared.
    if (!OpenWithMedia()) {
        return;
    }
    auto* hub = Install<qcGalleryScreen>(qcGUI::kScreenGallery);
    hub->OnEnter(nullptr);
    hub->tape->ScrollTo(1);
    Compare(Draw(*hub, 30), "gallery_hub.png");
}

TEST_F(GalleryPictures, ThePosterZoomedInTheViewer)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* images = Install<qcImageSelectScreen>(qcGUI::kScreenImageSelect);
    OpenPoster(*images);
    FiTextureImage* poster = images->Image();
    ASSERT_NE(poster, nullptr);
    // The bounds on panning checked below follow from this size.
    EXPECT_EQ(poster->GetWidth(), 1024u);
    EXPECT_EQ(poster->GetHeight(), 1024u);
    // Panned past the zoomed picture's half: held at it.
    images->zoom = 1.5f;
    // At zoom 1.5 the picture is 1024 * 1.5 = 1536 across, half of which is 768. The pan of 5000
    // is therefore held at 768 and the one of -5000 at -768.
    images->pan_x = 5000.0f;
    images->pan_y = -5000.0f;
    images->Update(kPictureStep, 1, 1.0f);
    EXPECT_FLOAT_EQ(images->pan_x, 768.0f);
    EXPECT_FLOAT_EQ(images->pan_y, -768.0f);
    // Inside the bounds on both axes, so the kept picture shows the poster off its centre.
    images->pan_x = 120.0f;
    images->pan_y = -60.0f;
    Compare(Draw(*images, 0), "gallery_viewer_zoomed.png");
    // B closes the viewer: the list comes back and the next update lets the
    // picture go.
    EXPECT_TRUE(images->OnBack(0, nullptr));
    images->Update(kPictureStep, 1, 1.0f);
    EXPECT_EQ(images->Image(), nullptr);
}

TEST_F(GalleryPictures, TheRecordTables)
{
    if (!OpenWithMedia()) {
        return;
    }
    // Filled in before the screen is entered, so that the tables are built with this name and lap
    // time in them.
    record.profile_name = FcUnicodeString(u"ACE");
    record.Record(0, qcProgress::kLapTime, 0) = {12, 19.5f};
    auto* screen = Install<qcRecordSelectScreen>(qcGUI::kScreenRecordSelect);
    screen->OnEnter(nullptr);
    ASSERT_GT(screen->tape_widget->GetCount(), 0u);
    SelectTag(*screen->tape_widget, "dud-azu");
    // SelectTag moves the tape without going through the screen, so the tables have to be rebuilt
    // by hand for the entry now selected.
    screen->RefreshTables();
    Compare(Draw(*screen, 30), "gallery_records.png");
    // Y changes the view from the lap times to the speeds, which have a kept picture of their own.
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    Compare(Draw(*screen, 1), "gallery_records_speeds.png");
    screen->view = 0;
    record.profile_name = FcUnicodeString();
}

// Each table's ten rows a whole line apart, the last well inside the
// frame's line (half the border round the panel).
TEST_F(GalleryPictures, TheRecordRowsStandApartInsideTheirFrame)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcRecordSelectScreen>(qcGUI::kScreenRecordSelect);
    screen->OnEnter(nullptr);
    SelectTag(*screen->tape_widget, "dud-azu");
    screen->RefreshTables();
    const float rowHeight = GetGameFonts().Get(3)->height;
    for (const qcOverlayMenu* table : {screen->lap_table, screen->speed_table}) {
        ASSERT_NE(table, nullptr);
        SCOPED_TRACE(table->title.GetChars());
        ASSERT_EQ(table->items.count, qcRecordSelectScreen::kRows);
        // Starts at 1 because each row is compared with the one above it; rows that just touch
        // still pass.
        for (s32 row = 1; row < static_cast<s32>(qcRecordSelectScreen::kRows); ++row) {
            EXPECT_LE(table->RowTop(row - 1) + rowHeight, table->RowTop(row)) << row;
        }
        // The panel's lower edge plus half the border gives the middle of the frame's line. With a
        // centre of 240, a height of 200 and a border of 8 that is 344, and the last row would
        // have to end by 340.
        const float frameLine = table->centre_y + table->height / 2.0f + table->border / 2.0f;
        EXPECT_LE(table->RowTop(qcRecordSelectScreen::kRows - 1) + rowHeight, frameLine - 4.0f);
    }
}

TEST_F(GalleryPictures, TheCreditsHalfWayUp)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* credits = Install<qcCreditsScreen>(qcGUI::kScreenCredits);
    credits->OnEnter(nullptr);
    ASSERT_GT(credits->elements.count, 20u);
    // The scroll runs downwards in value and ends at end_y, so this makes sure that the -160 set
    // below is still short of the end.
    EXPECT_LT(credits->end_y, -400.0f);
    credits->scroll_y = -160.0f;
    Compare(Draw(*credits, 0), "gallery_credits.png");
    credits->OnLeave(nullptr);
    // The player is shared by the whole process and would carry the music into the next test.
    FcMusicPlayer::Get().StopAll();
}

// The hint stands under the scroll: whichever lines pass, nothing but the
// hint is drawn on its rows or below them (the credits rise from behind it).
TEST_F(GalleryPictures, NoCreditsLineIsDrawnUnderTheHint)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* credits = Install<qcCreditsScreen>(qcGUI::kScreenCredits);
    credits->OnEnter(nullptr);
    FcFont* hint = GetGameFonts().Get(3);
    ASSERT_NE(hint, nullptr);
    float w = 0.0f;
    float h = 0.0f;
    // The same words as the hint on the screen, measured to find the box it may fill.
    const FcUnicodeString text = FcUnicodeString(u"{a} ") + FcUnicodeString::FromString(
                                     GetLocalisedStringRegistry().Lookup("gui_back"));
    hint->MeasureText(text.GetChars(), w, h);
    const int bottom = static_cast<int>(qsScreenMetrics::Get().display_mode.safe_bottom) - 20;
    // The taller of the two font measures is taken, so the box covers a whole line.
    const int top = bottom - static_cast<int>(std::max(hint->height, hint->line_spacing));
    // Centred on 320 with 2 pixels to spare on both sides: a text 100 wide gives 268 to 372.
    const int left = 320 - static_cast<int>(w / 2.0f) - 2;
    const int right = 320 + static_cast<int>(w / 2.0f) + 2;
    // Keeps the checked band in the lower part of the screen, clear of where the lines may be
    // seen.
    ASSERT_GT(top, 300);
    // Positions from early to late in the scroll, so that different lines fall on the hint's rows.
    for (const float scroll : {300.0f, 150.0f, 40.0f, -75.0f, -160.0f, -290.0f}) {
        credits->scroll_y = scroll;
        const platform::PngImage drawn = Draw(*credits, 0);
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        int lit = 0;
        int hinted = 0;
        // From the hint's top row to the bottom of the screen: pixels inside the box count as
        // hinted, those beside or below it as lit. Alpha is masked off, so a pixel counts by its
        // colour alone.
        for (int y = top; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool dark = (drawn.argb[static_cast<size_t>(y) * 640 + x] & 0xFFFFFFu) == 0;
                (x >= left && x < right && y < bottom ? hinted : lit) += dark ? 0 : 1;
            }
        }
        EXPECT_EQ(lit, 0) << "scrolled to " << scroll;
        // Without this a frame with nothing drawn at all would pass.
        EXPECT_GT(hinted, 20) << "scrolled to " << scroll;
    }
    credits->OnLeave(nullptr);
    FcMusicPlayer::Get().StopAll();
}

TEST_F(GalleryPictures, TwentyVisitsHoldNoMorePictures)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* images = Install<qcImageSelectScreen>(qcGUI::kScreenImageSelect);
    auto* credits = Install<qcCreditsScreen>(qcGUI::kScreenCredits);
    // Opens the poster, leaves the viewer, then enters and leaves the credits. The update before
    // OnLeave matters, since a closed picture is let go in the update and not at the button.
    auto visit = [&] {
        OpenPoster(*images);
        images->OnAccept(0, nullptr);
        images->Update(kPictureStep, 1, 1.0f);
        images->OnLeave(nullptr);
        credits->OnEnter(nullptr);
        credits->Update(kPictureStep, 1, 1.0f);
        credits->OnLeave(nullptr);
    };
    // One visit before counting, so that textures loaded once and then kept are part of the count
    // to compare with.
    visit();
    // Resources nobody refers to may still be held until purged, so the purge comes before both
    // counts.
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    const u32 held = LiveTextures();
    for (int i = 0; i < 20; ++i) {
        visit();
    }
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    EXPECT_EQ(LiveTextures(), held);
    EXPECT_EQ(images->Image(), nullptr);
    FcMusicPlayer::Get().StopAll();
}

} // namespace
