// The online sign-in screen drawn headless from the generated content and
// compared with the kept picture (tests/screens/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites it): its four port panels in
// their four looks, choosing, ready, at the pass code and without a
// controller.
#include "screens/multiplayer/qcOnlineLogonScreen.h"
#include "server/race/qiClientOnlineManager.h"
#include "tests/screens/ScreenPicturesSupport.h"
#include "widgets/entry/qcPasscodeWidget.h"
#include "widgets/menus/qcLogonListMenuWidget.h"

#include <algorithm>

namespace {

// The console's accounts, nobody signed in.
class tsAccounts : public qiClientOnlineManager {
public:
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return qiClientOnlineManager::GetStaticClass(); }
    void Update(float) override {}
    bool IsLoggedOn() const override { return false; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return true; }
    void EnumerateAccounts(FcArray<qsOnlinePlayerInfo>& out) override
    {
        out.count = 0;
        for (const char* name : {"KESTREL", "MARLOWE", "ORBIT"}) {
            qsOnlinePlayerInfo account;
            account.name = FcString(name);
            account.requires_pass_code = name[0] == 'O' ? 1 : 0;
            out.Add(account);
        }
    }
};

using LogonScreenPicture = ScreenPicturesTest;

TEST_F(LogonScreenPicture, FourPanelsChoosingReadyPassCodeAndNoController)
{
    if (!OpenWithMedia()) {
        return;
    }
    tsAccounts online;
    SetClientOnlineManager(&online);
    gui->game_type = 26;
    auto* screen = Install<qcOnlineLogonScreen>(0);
    screen->OnEnter(nullptr);
    screen->title_widget->show_status = false;
    // Port 0 chooses (on MARLOWE), port 1 is ready as KESTREL, port 2 has
    // entered two buttons of ORBIT's code, port 3 has no controller.
    const s32 states[4] = {qcOnlineLogonScreen::kPortChoosing, qcOnlineLogonScreen::kPortReady,
                           qcOnlineLogonScreen::kPortPassCode, qcOnlineLogonScreen::kPortNoController};
    const char* const rows[3] = {"MARLOWE", "KESTREL", "ORBIT"};
    for (u32 port = 0; port < 4; ++port) {
        screen->port_states[port] = states[port];
        screen->account_lists[port]->render_state = static_cast<u32>(states[port]);
        if (port < 3) {
            ASSERT_TRUE(screen->account_lists[port]->SelectRowByLabel(FcString(rows[port])));
        }
    }
    qcPasscodeWidget* panel = qcPasscodeWidget::Create();
    screen->PlacePortWidget(2, *panel);
    panel->entered.Add(qcPasscodeWidget::kX);
    panel->entered.Add(qcPasscodeWidget::kUp);
    panel->p_screen = screen;
    screen->widgets.Add(panel);
    screen->passcode_widgets[2] = panel;
    Compare(Draw(*screen, 0), "online_logon_four_panels.png");
    // Over a white picture (the bright letters of a film behind the
    // screen) the panels stay dark: the middle of each panel's empty
    // upper part.
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const platform::PngImage over =
        DrawScreenPicture(*static_cast<fcGraphicsDeviceXbox*>(m_device), *gui, *screen, 0, white);
    ASSERT_EQ(over.width, 640u);
    for (const u32 left : {60u, 380u}) {
        for (const u32 top : {95u, 205u}) {
            u32 brightest = 0;
            for (u32 y = top; y < top + 8; ++y) {
                for (u32 x = left; x < left + 40; ++x) {
                    const u32 pixel = over.argb[y * over.width + x];
                    brightest = std::max({brightest, (pixel >> 16) & 0xFFu, (pixel >> 8) & 0xFFu, pixel & 0xFFu});
                }
            }
            EXPECT_LT(brightest, 28u) << left << ", " << top;
        }
    }
    SetClientOnlineManager(nullptr);
}

}  // namespace
