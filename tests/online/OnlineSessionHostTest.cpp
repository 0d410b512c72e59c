/*
 * Checks the life of a hosted session: created, advertised, updated, deleted, with its key
 * registered and its probes listened for along the way. The tests script the library's answers,
 * step the manager frame by frame, and read the host's state and the library's log. Some also
 * install a fake hosting device, which takes over the updates when the game runs on system link or
 * has no client. After a session ends its key is kept for a while, so several tests move the
 * library's tick forward by hand.
 */
#include "OnlineTestSupport.h"

#include "server/remote/qsNetworkDevices.h"
#include "services/network/FiNetworkDeviceServer.h"

#include <gtest/gtest.h>

using namespace platform::online;

namespace {

// A hosting device that records the advertised information.
class tcHostDevice : public FiNetworkDeviceServer {
public:
    FiObject* Clone() const override { return nullptr; }
    bool Init() override { return true; }
    void Shutdown() override {}
    void Update(float) override {}
    bool Host(const FcUnicodeString&, FiNetworkListener*, bool, u32) override { return true; }
    bool SetJoinable(bool) override { return true; }
    void StopHosting() override {}
    // Hosting from the start, so an update that is refused with this device installed was refused
    // for another reason.
    bool IsHosting() const override { return true; }
    void ReservedA() override {}
    void ReservedB(u32) override {}
    void SetAdvertisedInfo(u8 players, u32 track, u32 skill) override
    {
        // One row for each call, in the order players, track, skill.
        advertised.push_back({players, track, skill});
    }
    void SendToClient(u32, FcNetworkMessage&, bool, bool) override {}
    void SendReliableToClient(u32, FcNetworkMessage&) override {}
    u32 GetClientMessagesInFlight(u32) const override { return 0; }
    u32 GetClientLinkValue1(u32) const override { return 0; }
    bool IsReady() const override { return true; }
    u32 GetClientLinkValue2(u32) const override { return 0; }
    u32 GetClientLinkValue3(u32) const override { return 0; }
    u32 GetClientLinkValue4(u32) const override { return 0; }
    void SetSendBatching(u32, bool, bool) override {}
    void GetSendBatching(u32& limit, bool& a, bool& b) const override
    {
        limit = 0;
        a = b = false;
    }
    void FlushClientBatch(u32) override {}
    void SetTimeoutExtra(u32) override {}
    u32 GetTimeoutExtra() const override { return 0; }
    FcString& GetHostName(FcString& out) const override { return out; }

    // Stays empty as long as the updates go to the online service, which is how the tests tell the
    // two routes apart.
    std::vector<std::vector<u32>> advertised;
};

// Installs the host device for the test's lifetime.
struct tcHostScope {
    // Tests declare this after the manager, so it is destroyed first: the old pointer is back
    // before the device goes away and before the manager is destroyed.
    tcHostScope() : saved(GetNetworkDevices().host) { GetNetworkDevices().host = &device; }
    ~tcHostScope() { GetNetworkDevices().host = saved; }
    tcHostDevice device;
    FiNetworkDeviceServer* saved;
};

// Has the form C0 00 00 00 00 00 00 last, so each number stands for one session in the log.
SessionId Id(u8 last)
{
    SessionId id = {};
    id[0] = 0xC0;
    id[7] = last;
    return id;
}

FcUnicodeString Name(const char* text)
{
    return FcUnicodeString::FromString(FcString(text));
}

struct tcHosting : tcScriptedManager {
    tcHosting()
    {
        Start();
        // Creations take these in order: the first session gets Id(1), a re-registration in the
        // same test gets Id(2).
        lib->created_sessions.push_back({Id(1), SessionKey{}});
        lib->created_sessions.push_back({Id(2), SessionKey{}});
    }
    // Registers and runs the creation to the advertised state.
    void Advertise(const char* name = "Host", u32 publicSlots = 8, u32 privateSlots = 0)
    {
        // The first frame leaves the creation running and the second completes it. The assertions
        // below that end the function on failure end only this helper; the test itself goes on.
        lib->QueueTask("create", {0, kDone});
        ASSERT_TRUE(manager.RegisterSession(Name(name), publicSlots, privateSlots, 0));
        EXPECT_EQ(manager.host.state, qcOnlineSessionHost::kCreating);
        Frames(2);
        ASSERT_EQ(manager.host.state, qcOnlineSessionHost::kAdvertised);
    }
};

} // namespace

// Takes one session through each state in turn, and follows its key and its listening until both
// are released.
TEST(OnlineSessionHost, StatesAndProbeListening)
{
    tcHosting t;
    EXPECT_FALSE(t.manager.IsSessionRegistered());
    // Of these 20 letters the logged creation carries the first 15, up to O.
    t.Advertise("ABCDEFGHIJKLMNOPQRST");
    EXPECT_TRUE(t.manager.IsSessionRegistered());
    const std::string id = HexOf(Id(1));
    EXPECT_EQ(t.lib->LogOf("CreateSession"),
              std::vector<std::string>{"CreateSession 0 8 0 0 00000001=0 00000002=0 00100003=ABCDEFGHIJKLMNO "
                                       "00000004=0"});
    EXPECT_EQ(t.lib->LogOf("RegisterKey"), std::vector<std::string>{"RegisterKey " + id + " -> 0"});
    EXPECT_EQ(t.lib->LogOf("Listen"), std::vector<std::string>{"Listen " + id + " 13 0 0"});
    EXPECT_TRUE(t.manager.host.key_registered);
    EXPECT_TRUE(t.manager.session_key_given);

    // 4 -> 2 -> 4: an update.
    t.lib->QueueTask("update", {0, kDone});
    ASSERT_EQ(t.manager.host.RequestUpdate(), 0);
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kUpdating);
    EXPECT_TRUE(t.manager.IsSessionRegistered());
    t.Frames(2);
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kAdvertised);

    // 4 -> 3 -> 0: the delete stops answering (10); the key stays with the
    // old-key record until it runs out, then the id is released (16).
    t.lib->QueueTask("delete", {0, kDone});
    EXPECT_TRUE(t.manager.UnregisterSession());
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kDeleting);
    EXPECT_FALSE(t.manager.IsSessionRegistered());
    t.Frames(2);
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kIdle);
    // These two calls are the whole list for this id, so the end of the delete has not released
    // the listening yet.
    EXPECT_EQ(t.lib->LogOf("Listen " + id), (std::vector<std::string>{"Listen " + id + " 13 0 0",
                                                                      "Listen " + id + " 10 0 0"}));
    EXPECT_TRUE(t.lib->LogOf("UnregisterKey").empty());
    // One millisecond short of the 15000 for which an old key is kept. The next single millisecond
    // reaches the limit, and the frame after it releases the listening and the key together.
    t.lib->tick_ms += 14999;
    t.Frames(1);
    EXPECT_TRUE(t.lib->LogOf("UnregisterKey").empty());
    t.lib->tick_ms += 1;
    t.Frames(1);
    EXPECT_EQ(t.lib->LogOf("Listen " + id + " 16").size(), 1u);
    EXPECT_EQ(t.lib->LogOf("UnregisterKey"), std::vector<std::string>{"UnregisterKey " + id});
    EXPECT_TRUE(t.manager.host.old_keys.empty());
}

TEST(OnlineSessionHost, UpdateAskedWhileCreatingIsSentOnReachingAdvertised)
{
    tcHosting t;
    tcHostScope devices;
    t.manager.SetClient(reinterpret_cast<qcClient*>(&t));
    // The creation needs three frames, which leaves room to ask for an update while it is still
    // running.
    t.lib->QueueTask("create", {0, 0, kDone});
    t.lib->QueueTask("update", {0, kDone});
    ASSERT_TRUE(t.manager.RegisterSession(Name("Host"), 0, 8, 0));
    // The race server's update needs an advertised session; the host
    // remembers one asked while it creates.
    EXPECT_FALSE(t.manager.UpdateSession(8, 0, 3, 0, 5, 2));
    // Answers 0 although nothing is sent yet: update_pending holds the request until the creation
    // is done.
    EXPECT_EQ(t.manager.host.RequestUpdate(), 0);
    EXPECT_TRUE(t.manager.host.update_pending);
    t.Frames(2);
    EXPECT_TRUE(t.lib->LogOf("UpdateSession").empty());
    // The frame that completes the creation also sends the remembered update; no further frame is
    // needed.
    t.Frames(1);
    // The slots and the three properties are still those of the registration, so the refused
    // UpdateSession above left none of its values behind.
    EXPECT_EQ(t.lib->LogOf("UpdateSession"),
              std::vector<std::string>{"UpdateSession " + HexOf(Id(1)) + " 0 0 0 8 00000001=0 00000002=0 00000004=0"});
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kUpdating);
    EXPECT_FALSE(t.manager.host.update_pending);
    // A private session with 3 players of 8: no public slots, 3 private
    // taken, 5 free, a player count of 3; asked while updating, sent after.
    t.lib->QueueTask("update", {kDone});
    EXPECT_TRUE(t.manager.UpdateSession(8, 0, 3, 0, 5, 2));
    // The call answered true, yet the log still has just the first update: the second waits for
    // the running one to finish.
    EXPECT_EQ(t.lib->LogOf("UpdateSession").size(), 1u);
    t.Frames(2);
    // Of the properties, 00000001 carries the skill 2, 00000002 the track 5 and 00000004 the 3
    // players.
    EXPECT_EQ(t.lib->LogOf("UpdateSession").back(),
              "UpdateSession " + HexOf(Id(1)) + " 0 0 3 5 00000001=2 00000002=5 00000004=3");
    // With a client and no system link, the update goes to the service alone and not to the
    // device.
    EXPECT_TRUE(devices.device.advertised.empty());
    t.manager.SetClient(nullptr);
}

TEST(OnlineSessionHost, UnregisterWhileUpdatingIsDeferred)
{
    tcHosting t;
    t.Advertise();
    t.lib->QueueTask("update", {0, 0, kDone});
    t.lib->QueueTask("delete", {0});
    ASSERT_EQ(t.manager.host.RequestUpdate(), 0);
    // The answer is false although the request is kept: delete_pending carries it to a later
    // frame.
    EXPECT_FALSE(t.manager.UnregisterSession());
    EXPECT_TRUE(t.manager.delete_pending);
    t.Frames(2);
    EXPECT_TRUE(t.lib->LogOf("DeleteSession").empty());
    t.Frames(1);  // the update finishes at this frame's end
    EXPECT_TRUE(t.lib->LogOf("DeleteSession").empty());
    // The deferred delete is looked at early in a frame and the update finishes late in one, so
    // the delete goes out one frame after the update's end.
    t.Frames(1);
    EXPECT_EQ(t.lib->LogOf("DeleteSession").size(), 1u);
    EXPECT_FALSE(t.manager.delete_pending);
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kDeleting);
}

// Registering again while a session is advertised ends the old session and creates the next. The
// old key then has to outlive its session, unless the new session turns out to use the same id.
TEST(OnlineSessionHost, ReRegistrationKeepsTheOldKeyUnlessTheIdIsReused)
{
    tcHosting t;
    t.Advertise();
    const std::string first = HexOf(Id(1));
    // This delete never reports that it is done, and the new session is advertised all the same,
    // so registering does not wait for it.
    t.lib->QueueTask("delete", {0});
    t.lib->QueueTask("create", {0, kDone});
    ASSERT_TRUE(t.manager.RegisterSession(Name("Again"), 8, 0, 0));
    t.Frames(2);
    ASSERT_EQ(t.manager.host.state, qcOnlineSessionHost::kAdvertised);
    EXPECT_EQ(t.manager.host.old_keys.size(), 1u);
    t.lib->tick_ms = 14999;
    t.Frames(1);
    EXPECT_TRUE(t.lib->LogOf("UnregisterKey " + first).empty());
    t.lib->tick_ms = 15000;
    t.Frames(1);
    EXPECT_EQ(t.lib->LogOf("UnregisterKey " + first).size(), 1u);
    EXPECT_EQ(t.lib->LogOf("Listen " + first + " 16").size(), 1u);

    // The new session reuses the ended one's id: its old record goes, and
    // nothing releases the key or the listening in use.
    tcHosting r;
    r.lib->created_sessions.clear();
    r.lib->created_sessions.push_back({Id(1), SessionKey{}});
    r.lib->created_sessions.push_back({Id(1), SessionKey{}});
    r.Advertise();
    r.lib->QueueTask("delete", {0});
    r.lib->QueueTask("create", {0, kDone});
    ASSERT_TRUE(r.manager.RegisterSession(Name("Again"), 8, 0, 0));
    r.Frames(2);
    EXPECT_TRUE(r.manager.host.old_keys.empty());
    // Well past the 15000 ms at which an old record would have been released. Had it been kept,
    // its release would now take away the key and the listening of the running session, as both go
    // by id.
    r.lib->tick_ms = 20000;
    r.Frames(1);
    EXPECT_TRUE(r.lib->LogOf("UnregisterKey").empty());
    EXPECT_TRUE(r.lib->LogOf("Listen " + first + " 16").empty());
}

// Covers a key table without a free place: the oldest old key is given up before its time, and the
// registration is tried one more time.
TEST(OnlineSessionHost, FullKeyTableDropsTheOldestOldKeyAndRetriesOnce)
{
    tcHosting t;
    t.Advertise();
    t.lib->QueueTask("delete", {0});
    t.lib->QueueTask("create", {0, kDone});
    // Set after the first session has its key, so these answers meet the second one: full at
    // first, then accepted.
    t.lib->register_answers = {kKeyTableFull, 0};
    ASSERT_TRUE(t.manager.RegisterSession(Name("Again"), 8, 0, 0));
    t.Frames(2);
    const std::string first = HexOf(Id(1));
    const std::string second = HexOf(Id(2));
    EXPECT_EQ(t.lib->LogOf("RegisterKey " + second),
              (std::vector<std::string>{"RegisterKey " + second + " -> 10102", "RegisterKey " + second + " -> 0"}));
    // The tick has not moved, so the first key went to make room and not because its time was up.
    EXPECT_EQ(t.lib->LogOf("UnregisterKey"), std::vector<std::string>{"UnregisterKey " + first});
    EXPECT_TRUE(t.manager.host.key_registered);
    EXPECT_TRUE(t.manager.host.old_keys.empty());

    // Full twice: the key stays unregistered, the session is advertised.
    tcHosting u;
    // Here no earlier session has left an old key to drop. The second attempt is made anyway, and
    // there is no third.
    u.lib->register_answers = {kKeyTableFull, kKeyTableFull};
    u.Advertise();
    EXPECT_FALSE(u.manager.host.key_registered);
    EXPECT_EQ(u.lib->LogOf("RegisterKey").size(), 2u);
}

TEST(OnlineSessionHost, SystemLinkRaceGoesToTheServerDeviceOnly)
{
    tcHosting t;
    tcHostScope devices;
    // The session is advertised online before system link is switched on. An update to the service
    // would therefore be possible, and its absence below is due to the route chosen.
    t.Advertise();
    qiClientOnlineManager::SetSystemLinkQuery([](const qcClient*) { return true; });
    t.manager.SetClient(reinterpret_cast<qcClient*>(&t));
    EXPECT_TRUE(t.manager.UpdateSession(8, 0, 3, 0, 7, 1));
    // Cleared before the assertions, since one that fails ends the test at once and would leave
    // the query set for later tests.
    qiClientOnlineManager::SetSystemLinkQuery(nullptr);
    ASSERT_EQ(devices.device.advertised.size(), 1u);
    // Players 3, track 7 and skill 1; the slot numbers of the call do not reach the device.
    EXPECT_EQ(devices.device.advertised[0], (std::vector<u32>{3, 7, 1}));
    EXPECT_TRUE(t.lib->LogOf("UpdateSession").empty());
    // No client: the device too.
    t.manager.SetClient(nullptr);
    // The system link query is gone by now, so it is the null client alone that sends this update
    // to the device.
    EXPECT_TRUE(t.manager.UpdateSession(8, 0, 4, 0, 7, 1));
    EXPECT_EQ(devices.device.advertised.size(), 2u);
    EXPECT_TRUE(t.lib->LogOf("UpdateSession").empty());
}

// A failing update puts the host back to idle and ends its listening whatever the code. Only some
// of the session errors are also kept in last_error.
TEST(OnlineSessionHost, FailuresResetAndStoreSessionErrors)
{
    struct sCase {
        Code code;
        bool stored;
    };
    // Offsets 0, 5 and 25 from the base are stored; offset 2 lies in the same range and is not, so
    // being a session error is not enough.
    const sCase cases[] = {{kSessionErrorBase + 0, true},  {kSessionErrorBase + 5, true},
                           {kSessionErrorBase + 25, true}, {kSessionErrorBase + 2, false},
                           {kFailure, false}};
    for (const sCase& c : cases) {
        tcHosting t;
        t.Advertise();
        t.lib->QueueTask("update", {c.code});
        t.manager.host.RequestUpdate();
        t.Frames(1);
        EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kIdle);
        EXPECT_FALSE(t.manager.host.listening);
        // An error that is not stored leaves last_error at 0.
        EXPECT_EQ(t.manager.last_error, c.stored ? c.code : 0);
    }
}

// RegisterSession waits for a running update only so long, then resets.
TEST(OnlineSessionHost, WaitForAnUpdateIsBounded)
{
    tcHosting t;
    t.Advertise();
    t.lib->QueueTask("update", {0});  // never finishes
    t.lib->QueueTask("create", {0, kDone});
    ASSERT_EQ(t.manager.host.RequestUpdate(), 0);
    EXPECT_TRUE(t.manager.RegisterSession(Name("Again"), 8, 0, 0));
    // No frame runs in this test after the update starts, so the pumps counted here happen inside
    // RegisterSession. It gives up after at most 600 of them and goes on to create the new
    // session.
    EXPECT_LE(t.lib->LogOf("Pump update").size(), 600u);
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kCreating);
}

TEST(OnlineSessionHost, UpdateNeedsAHostingDeviceAndASession)
{
    tcHosting t;
    EXPECT_FALSE(t.manager.UpdateSession(8, 0, 3, 0, 7, 1));  // no device
    // From here on a hosting device is present, so the second refusal comes from the session that
    // was never registered.
    tcHostScope devices;
    t.manager.SetClient(reinterpret_cast<qcClient*>(&t));
    EXPECT_FALSE(t.manager.UpdateSession(8, 0, 3, 0, 7, 1));  // not advertised
    t.manager.SetClient(nullptr);
}
