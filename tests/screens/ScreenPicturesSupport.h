#pragma once

// The front end's screens drawn headless from the generated content, as the
// GUI draws them, and compared with the kept pictures
// (tests/screens/reference, within one step per channel; QV_UPDATE_GOLDEN=1
// rewrites them).
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qcProgressDatabase.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/screens/ProgressTestSupport.h"
#include "tests/widgets/WidgetPictureSupport.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcBladeStatisticsWidget.h"

#include <fstream>
#include <functional>
#include <iterator>

inline constexpr float kPictureStep = 0.04f;

// A screen made for a picture in the GUI's slot; the sign-in status is the
// whole program's, so it stays out of the pictures.
template <typename Screen>
Screen* InstallForPicture(qcGUI& gui, u32 slot)
{
    Screen* screen = Screen::Create();
    screen->p_gui = &gui;
    gui.SetScreen(slot, screen);
    for (qiWidget* widget : screen->widgets) {
        if (auto* title = CastObject<qcTitleWidget>(widget)) {
            title->show_status = false;
        }
    }
    return screen;
}

// Frames of the screen's own update (each after eachFrame, when given), then
// one drawn as the GUI draws it over the backdrop: the 3D pass, the screen,
// the open box.
inline platform::PngImage DrawScreenPicture(fcGraphicsDeviceXbox& device, qcGUI& gui, qiScreen& screen, u32 frames,
                                            const float backdrop[3], const std::function<void()>& eachFrame = {})
{
    for (u32 i = 0; i < frames; ++i) {
        if (eachFrame) {
            eachFrame();
        }
        screen.Update(kPictureStep, 1, 1.0f);
        if (gui.message_box != nullptr) {
            gui.message_box->Update(kPictureStep, 1, 1.0f);
        }
    }
    platform::PngImage image;
    EXPECT_TRUE(device.BeginFrame());
    FsViewport whole;
    whole.width = static_cast<s32>(device.GetWidth());
    whole.height = static_cast<s32>(device.GetHeight());
    // The back buffer as the running game's earlier frames leave it: alpha
    // 0 (the full-screen post-process writes it) and colour writes to red,
    // green and blue (the end of 3D leaves them so). A freshly opened device
    // holds opaque alpha and writes all four channels, and the end of 3D
    // would read the whole picture as the glow mask.
    device.GetPlatformDevice()->Clear(platform::kClearColour, 0, 1.0f, 0);
    RenderStateCache::Instance().SetRenderState(platform::RenderState::ColourWriteMask, 0x7);
    // The backdrop first, as the GUI starts its frame: nothing of an earlier
    // frame (the loading screen) shows through.
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(whole, FcTransform());
    DrawQuad(backdrop, 0.0f, 0.0f, static_cast<float>(whole.width), static_cast<float>(whole.height), 1.0f, nullptr);
    batch.Flush();
    batch.End();
    screen.PreRender(kPictureStep, 1, 1.0f);
    batch.Begin(whole, FcTransform());
    screen.Render(kPictureStep, 1, 1.0f);
    if (gui.message_box != nullptr) {
        FlushGameFonts(GetGameFonts());
        gui.message_box->Render(kPictureStep, 1, 1.0f);
    }
    FlushGameFonts(GetGameFonts());
    batch.End();
    device.EndFrame();
    EXPECT_TRUE(ReadShownPicture(device, image));
    return image;
}

// The 640 x 480 picture against tests/screens/reference/<name>.
inline void CompareScreenPicture(const platform::PngImage& drawn, const char* name)
{
    ASSERT_EQ(drawn.argb.size(), 640u * 480u);
    EXPECT_EQ(CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/screens/reference/" + name), "");
}

class ScreenPicturesTest : public GuiPicturesTest {
protected:
    void SetUp() override
    {
        GuiPicturesTest::SetUp();
        m_clock.Set(0);
        m_texts = GetLocalisedStringRegistry().map;
        GetLocalisedStringRegistry().Load(FcString("text/english.csv"));
        qcProgress::ClearDefinitions();
        qcProgress::ResetProgressDatabase(record);
        record.current_player = 0;
        std::ifstream in(GeneratedContentFolder() + "/structure/championship.xml", std::ios::binary);
        ReadChampionshipText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        qcBladeStatisticsWidget::ResetBarAnimation();
        qcBladeStatisticsWidget::ResetSharedState();
        // The blade templates of the content (an earlier test may have read
        // them without it).
        GetBladeSimTemplates().LoadBladeSimTemplates();
        qcProgressDatabase::InstallTables();
        gui = qcGUI::Create();
    }
    void TearDown() override
    {
        gui->Destroy();
        qcProgressDatabase::Uninstall();
        qcProgress::ClearDefinitions();
        qcProgress::ResetProgressDatabase(record);
        record.current_player = 0;
        GetLocalisedStringRegistry().map = m_texts;
        GuiPicturesTest::TearDown();
    }
    template <typename Screen>
    Screen* Install(u32 slot)
    {
        return InstallForPicture<Screen>(*gui, slot);
    }
    platform::PngImage Draw(qiScreen& screen, u32 frames)
    {
        const float black[3] = {0.0f, 0.0f, 0.0f};
        return DrawScreenPicture(*static_cast<fcGraphicsDeviceXbox*>(m_device), *gui, screen, frames, black);
    }
    static void Compare(const platform::PngImage& drawn, const char* name) { CompareScreenPicture(drawn, name); }
    static void SelectKey(qcTapeMenuWidget& tape, const char* key)
    {
        for (u32 i = 0; i < tape.GetCount(); ++i) {
            tape.ScrollTo(i);
            const FcUnicodeString& tag = tape.RingEntryFromNewest(tape.selected)->tag;
            std::string text;
            for (u32 c = 0; c < tag.GetLength(); ++c) {
                text += static_cast<char>(tag.GetChars()[c]);
            }
            if (text == key) {
                return;
            }
        }
        ADD_FAILURE() << "no entry " << key;
    }

    qcGUI* gui = nullptr;
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();

private:
    FcMap<u32, FcString> m_texts;
    tcClockScope m_clock;
};
