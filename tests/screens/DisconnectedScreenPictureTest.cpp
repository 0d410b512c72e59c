// The disconnected screen drawn headless in English from the generated
// content: the caption of a lost host and the way back.
#include "client/app/qcClientApp.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/session/qcClient.h"
#include "screens/multiplayer/qcDisconnectedScreen.h"
#include "tests/screens/ScreenPicturesSupport.h"

namespace {

// Extends the picture fixture with a client application that owns a client and its in-race menus,
// and publishes it through the pointer the screens share. The one test enters the screen as after
// a lost host, draws it and compares the result with a stored picture.
class DisconnectedScreenPicture : public ScreenPicturesTest {
protected:
    void SetUp() override
    {
        ScreenPicturesTest::SetUp();
        app = qcClientApp::Create();
        app->client = qcClient::Create();
        app->client->menus = new qcInRaceMenus();
        qcScreenBase::SetClientApp(app);
    }
    void TearDown() override
    {
        // Cleared first, so that the shared pointer does not outlive the application destroyed
        // below.
        qcScreenBase::SetClientApp(nullptr);
        app->client->Destroy();
        app->client = nullptr;
        app->Destroy();
        qcClient::sConnectedToServer = 0;
        ScreenPicturesTest::TearDown();
    }

    qcClientApp* app = nullptr;
};

}  // namespace

TEST_F(DisconnectedScreenPicture, LostHost)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcDisconnectedScreen>(qcDisconnectedScreen::kScreenIndex);
    // Set before OnEnter, which picks the caption from this flag.
    qcClient::sConnectedToServer = 1;
    screen->OnEnter(gui->video_queue);
    Compare(Draw(*screen, 100), "disconnected.png");
}
