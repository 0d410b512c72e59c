/*
 * Shows the end of a network game as a title and a single tape entry, and takes the player back to
 * a menu. The constructor builds both widgets; OnEnter then puts the client in its started state,
 * closes menus left open and writes the entry's texts, since the reason can differ from one visit
 * to the next. Accept and back both go through GoBack.
 */
#include "screens/multiplayer/qcDisconnectedScreen.h"

#include "client/app/qcClientApp.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qiMenuAction.h"

FC_DEFINE_CLASS(qcDisconnectedScreen, qcScreenBase, GetGameModule) {}

namespace {

class tcReturnAction final : public qiMenuAction {
public:
    bool Invoke(qiScreen* screen) override
    {
        // The action is one shared object without state, so it finds its screen through the
        // argument. For a screen of another class the cast gives null and the action reports
        // false.
        auto* self = dynamic_cast<qcDisconnectedScreen*>(screen);
        return self != nullptr && self->ReturnToMultiplayerMenu();
    }
};

tcReturnAction s_returnAction;

FcUnicodeString Localised(const char* key)
{
    return FcUnicodeString::FromString(GetLocalisedStringRegistry().Lookup(FcString(key)));
}

}  // namespace

qcDisconnectedScreen::qcDisconnectedScreen()
{
    qcTitleWidget* title = qcTitleWidget::Create();
    if (title != nullptr) {
        title->SetText(GetLocalisedStringRegistry().Lookup(FcString("multi_disconnected_title")));
        title->p_screen = this;
        widgets.Add(title);
    }
    menu = qcTapeMenuWidget::Create();
    if (menu != nullptr) {
        // The texts given here are placeholders in effect: OnEnter replaces the title and subtitle
        // before they matter.
        AddTapeMenuItem(*menu, kPicture, &s_returnAction, "multi_disconnected", "multi_disconnected_sub", "", "", 3);
        menu->p_screen = this;
        widgets.Add(menu);
    }
}

// Copies pointers, not widgets, and gives up ownership, so the widgets are destroyed once, by the
// screen that created them. A copy must not be used after that screen is gone.
qcDisconnectedScreen::qcDisconnectedScreen(const qcDisconnectedScreen& other)
    : qcScreenBase(other), menu(other.menu), m_ownsWidgets(false)
{
}

qcDisconnectedScreen::~qcDisconnectedScreen()
{
    for (qiWidget* widget : widgets) {
        if (!m_ownsWidgets) {
            break;
        }
        if (widget != nullptr) {
            widget->Destroy();
        }
    }
    // Emptied so that nothing running after this body, such as the base destructor, meets
    // destroyed pointers.
    widgets.count = 0;
    menu = nullptr;
}

void qcDisconnectedScreen::Update(float dt, int state, float fade)
{
    // Steps the widgets directly and does not call a base Update.
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Update(dt, state, fade);
        }
    }
}

void qcDisconnectedScreen::OnEnter(qcGUIVideoQueue* videos)
{
    qcClientApp* app = GetClientApp();
    qcClient* client = app != nullptr ? app->GetClient() : nullptr;
    if (client != nullptr) {
        client->state = qcClient::kStateStarted;
        // Each link may be missing, and the menu state is reached only when the client and its
        // menus both exist.
        qsInGameMenuState* menuState = client->menus != nullptr ? client->menus->menu_state : nullptr;
        if (menuState != nullptr && !menuState->IsIdle()) {
            menuState->CloseMenus(false);
        }
    }
    if (menu != nullptr) {
        if (qsTapeMenuEntry* entry = menu->RingEntryFromNewest(0)) {
            // A nonzero sConnectedToServer means the server had been reached, so the game was
            // lost; zero means the session could not be joined.
            entry->title = Localised(qcClient::sConnectedToServer != 0 ? "multi_disconnected" : "multi_invalid_session_id");
            entry->sub_title = FcUnicodeString::FromString(
                WithPromptButtons(GetLocalisedStringRegistry().Lookup(FcString("multi_disconnected_sub"))));
        }
        // The tape shows the texts it was last given: the new caption too.
        menu->ScrollTo(0);
        menu->hint_accept = FcString("gui_select");
        menu->hint_back = FcString();
        menu->hint_extra = FcString();
    }
    if (videos != nullptr) {
        videos->Enqueue(true, FcString("videos/multiplay"), 1, 1);
    }
}

void qcDisconnectedScreen::GoBack()
{
    if (p_gui == nullptr) {
        return;
    }
    // The history is asked first, because the multiplayer menu can be returned to only if the
    // player came through it.
    const bool multiplayer = p_gui->IsInHistory(qcGUI::kScreenMultiplayer);
    p_gui->BackToScreen(multiplayer ? qcGUI::kScreenMultiplayer : qcGUI::kScreenMainMenu, true);
}

int qcDisconnectedScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    // Goes back directly without passing the press to the tape, so this path does not run the
    // entry's own action.
    GoBack();
    return 0;
}

bool qcDisconnectedScreen::OnBack(int controller, qsLocalPlayer* record)
{
    GoBack();
    return true;
}

// Unlike GoBack, this has no fallback to the main menu.
bool qcDisconnectedScreen::ReturnToMultiplayerMenu()
{
    if (p_gui != nullptr) {
        p_gui->BackToScreen(qcGUI::kScreenMultiplayer, true);
    }
    return true;
}
