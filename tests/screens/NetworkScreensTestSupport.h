/*
 * Puts the process into a known network state for one test and takes it back afterwards. SetUp
 * chooses the in-process network in the platform settings, installs the online manager, and only
 * then creates the client application and its client; TearDown restores what SetUp saved.
 * tsNetworkOnline stands between the screens and any real service: its public fields give the
 * answers, and the calls leave counts or copies of their arguments there. A test fills these
 * fields, brings up a screen with Show, drives it directly or with PressAThroughTheGUI, and then
 * reads the records.
 */
#pragma once

// What the network game screens' tests share: the front end's GUI with the
// screens installed, a client application whose wiring runs over the
// in-process network, and an online service whose answers the test sets
// and whose calls it records.
#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "platform/net/DatagramSocket.h"
#include "platform/settings/PlatformSettings.h"
#include "screens/base/qsScreenHandOver.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qsSessionSearchResult.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "tests/screens/FrontEndTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class tsNetworkOnline : public qiClientOnlineManager {
public:
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return qiClientOnlineManager::GetStaticClass(); }
    void Update(float) override { ++updates; }
    bool IsLoggedOn() const override { return logged_on; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return true; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }

    // The request is copied, so a test can still read it after the caller's own is gone; it must
    // not be null. A refused start (search_starts_ok false) is counted too and leaves
    // search_active false.
    bool StartSessionSearch(const qsSessionSearchRequest* request) override
    {
        ++search_starts;
        last_request = *request;
        search_active = search_starts_ok;
        return search_starts_ok;
    }
    // Returns whether a search was running, so of two cancels in a row the second gives false,
    // though both are counted.
    bool CancelSessionSearch() override
    {
        ++search_cancels;
        const bool was = search_active;
        search_active = false;
        return was;
    }
    bool IsSessionSearchActive() const override { return search_active; }
    const FcArray<qsSessionSearchResult>* GetSessionSearchResults() const override { return &results; }

    void SetClient(qcClient* client) override
    {
        ++set_clients;
        last_client = client;
    }
    void ClearRecentPlayers() override { ++recent_clears; }

    // Records the call without touching registered: a test that wants IsSessionRegistered to
    // answer true sets that field itself. The name is narrowed so that it compares with a plain
    // string.
    bool RegisterSession(const FcUnicodeString& name, u32 publicSlots, u32 privateSlots, u32) override
    {
        registrations.push_back({NarrowName(name), {publicSlots, privateSlots}});
        return true;
    }
    bool UnregisterSession() override
    {
        ++unregisters;
        registered = false;
        return true;
    }
    bool IsSessionRegistered() const override { return registered; }
    bool StartFriendUpdates(u8 port) override
    {
        friend_ports.push_back(port);
        return true;
    }

    FcString GetErrorText() const override { return error; }
    bool HasErrorRemedy() const override { return remedy; }
    // Clears the error and its remedy as well as recording the choice, so the next GetErrorText is
    // empty and the same error is not met again.
    void ResolveLogonError(bool leave) override
    {
        resolves.push_back(leave);
        error = FcString();
        remedy = false;
    }

    // A found session with the given attribute pairs (value, name).
    void AddResult(const std::string& name, std::vector<std::pair<const char*, const char*>> attributes)
    {
        qsSessionSearchResult result;
        result.name = WideName(name);
        // The result's place in the list, taken before it is added: 0 for the first, 1 for the
        // second.
        result.index = static_cast<u8>(results.count);
        // The value comes first in each pair and the name second, so the two are easily swapped
        // when writing a test.
        for (const auto& [value, key] : attributes) {
            qsSessionAttribute attribute;
            attribute.value = FcString(value);
            attribute.name = FcString(key);
            result.attributes.Add(attribute);
        }
        results.Add(result);
    }
    // Changes the list that GetLoggedOnPlayers points at, so the player is visible at once;
    // logged_on is left alone.
    void AddPlayer(const char* name, u32 port, u64 id, u32 guest = 0)
    {
        qsOnlinePlayerInfo player;
        player.name = FcString(name);
        player.port = port;
        player.user_id = id;
        player.guest = guest;
        players.Add(player);
    }

    bool logged_on = true;
    FcArray<qsOnlinePlayerInfo> players;
    FcArray<qsSessionSearchResult> results;
    bool search_active = false;
    bool search_starts_ok = true;
    qsSessionSearchRequest last_request;
    u32 search_starts = 0;
    u32 search_cancels = 0;
    u32 set_clients = 0;
    qcClient* last_client = nullptr;
    u32 recent_clears = 0;
    std::vector<std::pair<std::string, std::pair<u32, u32>>> registrations;
    u32 unregisters = 0;
    bool registered = false;
    std::vector<u32> friend_ports;
    FcString error;
    bool remedy = false;
    std::vector<bool> resolves;
    u32 updates = 0;
};

class NetworkScreensTest : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        // A setting that was absent is kept as "\x01", which tells it from one that was set to an
        // empty text. TearDown unsets the first kind and writes the second back.
        for (const char* name : {"network", "net-address"}) {
            m_hadSetting.push_back({name, settings.Has(name) ? settings.Get(name, "") : std::string("\x01")});
        }
        settings.Set("network", "memory");
        settings.Set("net-address", "127.0.0.1");
        qsScreenHandOver::Reset();
        SetClientOnlineManager(&online);
        app = qcClientApp::Create();
        ASSERT_NE(app, nullptr);
        qcScreenBase::SetClientApp(app);
        ASSERT_TRUE(app->CreateClient());
        m_texts = GetLocalisedStringRegistry().map;
        m_savedLink = qcClient::s_linkUp;
        // The hook is a plain function pointer, so the lambda can capture nothing; that is why
        // s_link is static, and why it is set to true again for each test.
        qcClient::s_linkUp = [] { return s_link; };
        s_link = true;
    }
    void TearDown() override
    {
        qcClient::s_linkUp = m_savedLink;
        GetLocalisedStringRegistry().map = m_texts;
        // The screens let go of the application before it is destroyed, and its client goes before
        // the application itself.
        qcScreenBase::SetClientApp(nullptr);
        app->DestroyClient();
        app->Destroy();
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        for (const auto& [name, value] : m_hadSetting) {
            if (value == "\x01") {
                settings.Unset(name);
            } else {
                settings.Set(name, value);
            }
        }
        qsScreenHandOver::Reset();
        FrontEndTest::TearDown();
    }
    // The history as given (oldest first) with the screen current and shown.
    template <typename Screen>
    Screen* Show(std::initializer_list<u32> history)
    {
        gui->history.count = 0;
        for (const u32 s : history) {
            gui->history.Add(s);
        }
        // The last entry is the screen to show, so the history must not be empty. A screen of
        // another type gives null, both here and as the current screen.
        Screen* screen = dynamic_cast<Screen*>(gui->GetScreen(*(history.end() - 1)));
        gui->current_screen = screen;
        // Sets the end of a transition directly, without running one; OnEnter is not called here.
        gui->transition = qcGUI::kShown;
        gui->fade = 1.0f;
        return screen;
    }
    // Another program holding the network's data port, for as long as the
    // socket lives.
    static std::unique_ptr<platform::DatagramSocket> HoldDataPort()
    {
        auto holder = platform::OpenDatagramSocket(platform::NetSettings::Backend::Memory);
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value; the caller gets the socket even if the bind failed.
        EXPECT_TRUE(holder->Bind(
            platform::NetEndpoint{platform::kNetAnyAddress, platform::NetSettings::kDefaultDataPort}, false));
        return holder;
    }
    // The first pad's A for one frame, as the GUI routes it (to the box over
    // the screen first).
    void PressAThroughTheGUI()
    {
        gui->SetInputRecords(records);
        gui->locked_record = nullptr;
        // Both fields are set so that the button reads as newly pressed in this frame; the reset
        // after the update keeps later frames from seeing it again.
        records[0].yoke.menu_a.pressed = 1;
        records[0].yoke.menu_a.changed = 1;
        gui->Update(1.0f / 60.0f);
        records[0].yoke.menu_a = FsInputControlState();
    }
    static void Text(const char* key, const char* text)
    {
        GetLocalisedStringRegistry().Set(FcString(key), FcString(text));
    }

    tsNetworkOnline online;
    qcClientApp* app = nullptr;
    static inline bool s_link = true;

private:
    std::vector<std::pair<std::string, std::string>> m_hadSetting;
    FcMap<u32, FcString> m_texts;
    bool (*m_savedLink)() = nullptr;
};
