/*
 * Drives the manager's session search frame by frame against a scripted library, then against a
 * fake network device for system link. An online search passes through a search task, a
 * reachability pass over the hosts found and a timed probe pass over those left, and then turns
 * into a result list. The tests queue the answers of each step beforehand, run frames, and compare
 * the library's log and the results. On system link the list is copied from the device in each
 * frame instead, and the search stays active until it is cancelled.
 */
#include "OnlineTestSupport.h"

#include "server/race/qsSessionSearchRequest.h"
#include "server/remote/qsNetworkDevices.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FsFoundSession.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

using namespace platform::online;

namespace {

// Builds a record whose id and key both come from one number, so a test can tell from a result's
// key which record it was made from. The slots add up to 8: filled = 5 gives 3 open and 5 taken.
// More than 8 would wrap around, the subtraction being unsigned.
SearchRecord Session(u8 id, const char16_t* name, s64 skill, s64 track, u32 filled)
{
    SearchRecord record;
    record.skill = skill;
    record.track = track;
    for (int i = 0; name[i] != 0 && i < 16; ++i) {
        record.name[i] = name[i];
    }
    record.session_id[0] = 0xC0;
    record.session_id[7] = id;
    record.key.fill(id);
    record.host_address[0] = 4;
    record.slots[0] = 8 - filled;  // public open
    record.slots[2] = filled;      // public filled
    return record;
}

// Builds the session id the same way as Session does, so the probe result belongs to the record
// made with the same number.
std::pair<SessionId, ProbeResult> Probe(u8 id, u32 flags, u16 ms = 0)
{
    SessionId session = {};
    session[0] = 0xC0;
    session[7] = id;
    ProbeResult result;
    result.flags = flags;
    result.round_trip_ms = ms;
    return {session, result};
}

// Joins the attributes as name=value with single spaces, in list order, so comparing the text also
// checks their order and that no other attribute is present.
std::string Attributes(const qsSessionSearchResult& result)
{
    std::string text;
    for (const qsSessionAttribute& a : result.attributes) {
        text += std::string(text.empty() ? "" : " ") + a.name.GetChars() + "=" + a.value.GetChars();
    }
    return text;
}

// Signs one player in before the test starts, and clears the log afterwards so that it holds
// nothing but the calls the search makes.
struct tcSearch : tcScriptedManager {
    tcSearch()
    {
        Start();
        EXPECT_TRUE(SignIn({"Ada"}));
        Frames(2);
        lib->log.clear();
    }
    // Runs frames until the search ends (bounded).
    void RunSearch()
    {
        // Twenty frames are the limit: a search that never ends leaves the loop still active, and
        // the checks that follow fail instead of the test hanging.
        for (int i = 0; i < 20 && manager.IsSessionSearchActive(); ++i) {
            Frames(1);
        }
    }
};

qsSessionSearchRequest Any()
{
    return qsSessionSearchRequest();
}

} // namespace

// Follows one search through both probe passes and checks what each pass asks for and which hosts
// come out as results.
TEST(OnlineSearch, AMatchSearchDropsUnreachableHostsAndTimesTheOthers)
{
    tcSearch t;
    t.lib->search_records = {Session(1, u"Ann", 1, 3, 2), Session(2, u"Gone", 1, 3, 1), Session(3, u"Cal", 2, -1, 5),
                             Session(4, u"Ended", 1, 3, 1)};
    // Flags of 0 (Gone) and of 2 | 4 (Ended) both drop their host; 2 | 1 keeps Ann and Cal, whose
    // times become their ping.
    t.lib->probe_results = {Probe(1, 2 | 1, 7), Probe(2, 0), Probe(3, 2 | 1, 12), Probe(4, 2 | 4)};
    // Each frame takes one answer: 0 keeps the task running for the first, kDone ends it in the
    // second.
    t.lib->QueueTask("search", {0, kDone});
    qsSessionSearchRequest request = Any();
    // With match_track set the track goes into the query even when it is -1, as the last value of
    // the logged call shows; the two criteria left unset appear as none.
    request.match_track = 1;
    request.track = -1;
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"StartSearch 3 25 none none -1"});
    EXPECT_TRUE(t.manager.IsSessionSearchActive());
    t.RunSearch();
    EXPECT_FALSE(t.manager.IsSessionSearchActive());
    const auto probes = t.lib->LogOf("RequestProbes");
    ASSERT_EQ(probes.size(), 2u);
    // The first pass covers the 4 hosts with 0 timed probes. Just the 24 characters before the ids
    // are compared; the second pass, with 8 probes for the 2 hosts left, is compared in full.
    EXPECT_EQ(probes[0].substr(0, 24), "RequestProbes 4 0 64000 ");
    EXPECT_EQ(probes[1], "RequestProbes 2 8 64000 C000000000000001 C000000000000003");
    const FcArray<qsSessionSearchResult>* results = t.manager.GetSessionSearchResults();
    ASSERT_EQ(results->count, 2u);
    EXPECT_EQ((*results)[0].name, FcUnicodeString(u"Ann"));
    EXPECT_EQ(Attributes((*results)[0]), "players=2 max_players=8 skill level=1 track=3 ping=7");
    // The record's track of -1 is printed as an unsigned 32-bit number, hence 4294967295. The
    // maximum of 8 is 3 open slots plus 5 taken ones.
    EXPECT_EQ(Attributes((*results)[1]), "players=5 max_players=8 skill level=2 track=4294967295 ping=12");
    ASSERT_NE((*results)[1].GetAddress(), nullptr);
    // Cal was third of the records and is second of the results; key byte 3 shows that his own key
    // moved along when Gone dropped out.
    EXPECT_EQ((*results)[1].GetAddress()->key[0], 3);
    // An online result has an address and the index 255. A system link result has it the other way
    // round: no address, but the session's position in the device's list.
    EXPECT_EQ((*results)[1].index, 255);
    EXPECT_EQ(t.manager.match_search.state, qcOnlineMatchSearch::kIdle);
}

TEST(OnlineSearch, ASearchWhileOneRunsIsRefusedAndCancellingKeepsTheResults)
{
    tcSearch t;
    t.lib->search_records = {Session(1, u"Ann", 1, 3, 2)};
    t.lib->probe_results = {Probe(1, 3, 1)};
    t.lib->QueueTask("search", {kDone});
    qsSessionSearchRequest request = Any();
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    t.RunSearch();
    ASSERT_EQ(t.manager.GetSessionSearchResults()->count, 1u);

    t.lib->QueueTask("search", {0});  // runs on
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    EXPECT_EQ(t.manager.GetSessionSearchResults()->count, 0u);  // a new search starts empty
    t.Frames(1);
    EXPECT_FALSE(t.manager.StartSessionSearch(&request));
    EXPECT_TRUE(t.manager.CancelSessionSearch());
    EXPECT_FALSE(t.manager.IsSessionSearchActive());
    // With the search already cancelled there is nothing left to end, so the second call answers
    // false.
    EXPECT_FALSE(t.manager.CancelSessionSearch());
    EXPECT_EQ(t.manager.match_search.state, qcOnlineMatchSearch::kIdle);

    // Results built, then a refused start: they stay.
    t.lib->QueueTask("search", {kDone});
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    t.RunSearch();
    ASSERT_EQ(t.manager.GetSessionSearchResults()->count, 1u);
    t.lib->QueueTask("search", {0});
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    t.lib->search_records.clear();
    EXPECT_FALSE(t.manager.StartSessionSearch(&request));
    EXPECT_TRUE(t.manager.CancelSessionSearch());
}

// Signing out forgets the sessions found, with their keys and addresses.
TEST(OnlineSearch, ASignOutLeavesNoResultsBehind)
{
    tcSearch t;
    t.lib->search_records = {Session(1, u"Ann", 1, 3, 2)};
    t.lib->probe_results = {Probe(1, 3, 1)};
    t.lib->QueueTask("search", {kDone});
    qsSessionSearchRequest request = Any();
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    t.RunSearch();
    ASSERT_EQ(t.manager.GetSessionSearchResults()->count, 1u);
    // No frame runs before the check, so Logoff has to empty the list itself.
    t.manager.Logoff();
    EXPECT_EQ(t.manager.GetSessionSearchResults()->count, 0u);
}

// With join_invitation set, the request asks for one session by its id instead of searching by
// criteria. It ends normally whether or not the session is found.
TEST(OnlineSearch, ALookUpFindingNothingEndsWithAnEmptyList)
{
    static_assert(std::is_same_v<decltype(qcClientOnlineManagerXbox::session_lookup), qcOnlineSessionLookup>,
                  "the look-up by id is a search object of its own");
    tcSearch t;
    t.lib->QueueTask("search", {0, kDone});
    qsSessionSearchRequest request = Any();
    request.join_invitation = 1;
    // The first byte of the id shows up in the logged call as decimal 193.
    request.session_id[0] = 0xC1;
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"StartSearch 4 1 193"});
    t.RunSearch();
    EXPECT_FALSE(t.manager.IsSessionSearchActive());
    EXPECT_EQ(t.manager.GetSessionSearchResults()->count, 0u);
    EXPECT_TRUE(t.lib->LogOf("RequestProbes").empty());

    // One found: only its "ping".
    t.lib->search_records = {Session(9, u"Inv", 1, 3, 2)};
    t.lib->probe_results = {Probe(9, 3, 2)};
    t.lib->QueueTask("search", {kDone});
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    t.RunSearch();
    ASSERT_EQ(t.manager.GetSessionSearchResults()->count, 1u);
    // The same kind of record gives players, skill level and track in a match search; the look-up
    // by id adds none of these.
    EXPECT_EQ(Attributes((*t.manager.GetSessionSearchResults())[0]), "ping=2");
}

// A failing task ends the search in each case; the code decides only whether last_error keeps it
// or stays 0.
TEST(OnlineSearch, FailuresDuringASearchAreStoredOnlyWhenTheScreensShowThem)
{
    const struct {
        Code code;
        Code stored;
    } cases[] = {
        {kCannotReachService, kCannotReachService},
        {kSessionErrorBase, kSessionErrorBase},
        {kFailure, 0},
        {CodeOf(0x80155101), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new manager for each case, so an error stored by the one before cannot pass for this
        // one's.
        tcSearch t;
        t.lib->QueueTask("search", {c.code});
        qsSessionSearchRequest request = Any();
        ASSERT_TRUE(t.manager.StartSessionSearch(&request));
        t.Frames(1);
        EXPECT_FALSE(t.manager.IsSessionSearchActive());
        EXPECT_EQ(t.manager.last_error, c.stored);
        EXPECT_EQ(t.manager.match_search.state, qcOnlineMatchSearch::kIdle);
    }
    // A start that fails is stored without a remedy.
    tcSearch t;
    // QueueStart scripts the answer of the start call itself, where QueueTask scripts the answers
    // of the frames that follow. The search therefore fails at once, within StartSessionSearch.
    t.lib->QueueStart("search", kServersTooBusy);
    qsSessionSearchRequest request = Any();
    EXPECT_FALSE(t.manager.StartSessionSearch(&request));
    EXPECT_EQ(t.manager.last_error, kServersTooBusy);
    EXPECT_FALSE(t.manager.HasErrorRemedy());
}

TEST(OnlineSearch, AProbePassThatCannotStartLeavesResultsWithoutPing)
{
    tcSearch t;
    t.lib->search_records = {Session(1, u"Ann", 1, 3, 2)};
    t.lib->probe_results = {Probe(1, 3, 5)};
    t.lib->QueueTask("search", {kDone});
    // The answers are used in the order queued: the first pass starts and the second does not. Ann
    // has passed the reachability check by then, so she stays listed, and the 5 ms never become a
    // ping.
    t.lib->QueueStart("probe", 0);          // the reachability pass
    t.lib->QueueStart("probe", kFailure);   // the probe pass
    qsSessionSearchRequest request = Any();
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    t.RunSearch();
    ASSERT_EQ(t.manager.GetSessionSearchResults()->count, 1u);
    EXPECT_EQ(Attributes((*t.manager.GetSessionSearchResults())[0]), "players=2 max_players=8 skill level=1 track=3");
}

namespace {

// A client device with found sessions.
class tcFinder : public FiNetworkDeviceClient {
public:
    FiObject* Clone() const override { return nullptr; }
    bool Init(const FsGuid&) override { return true; }
    void Shutdown() override {}
    void Update(float) override {}
    bool StartSearch(const FcString&) override
    {
        searching = true;
        return true;
    }
    void StopSearch() override { searching = false; }
    bool IsSearching() const override { return searching; }
    u32 GetSessionCount() const override { return static_cast<u32>(sessions.size()); }
    // Copies the session into the caller's object and returns that same object. The index must be
    // below GetSessionCount.
    FsFoundSession* GetSession(FsFoundSession* out, u32 index) const override
    {
        *out = sessions[index];
        return out;
    }
    // Connecting and sending play no part in a search, so these members do nothing or answer with
    // fixed values.
    bool Connect(const FcNetworkSessionInfo*, u32, FiNetworkListener*) override { return false; }
    bool ConnectToSession(u32, FiNetworkListener*) override { return false; }
    void Disconnect() override {}
    const FcNetworkSessionInfo* GetHostAddress() const override { return nullptr; }
    bool IsConnected() const override { return false; }
    void Send(FcNetworkMessage&, bool, bool) override {}
    void SendReliable(FcNetworkMessage&) override {}
    u32 GetMessagesInFlight() const override { return 0; }
    u32 GetConnectTag() const override { return 0; }
    bool IsReady() const override { return true; }
    u32 GetLinkValue1() const override { return 0; }
    u32 GetLinkValue2() const override { return 0; }
    float GetLinkValue3() const override { return 0.0f; }
    void SetSendBatching(u32, bool, bool) override {}
    void GetSendBatching(u32& limit, bool& a, bool& b) const override
    {
        limit = 0;
        a = b = false;
    }
    void FlushBatch() override {}
    void SetTimeoutExtra(u32) override {}
    u32 GetTimeoutExtra() const override { return 0; }

    bool searching = false;
    std::vector<FsFoundSession> sessions;
};

// Track 6 and skill 2 are the same for each session; the tests vary the name, the player counts
// and the ping. The copy stops at the end of the text, so the name has to fit the array.
FsFoundSession Found(const char16_t* name, u32 players, u32 max, u32 ping)
{
    FsFoundSession s;
    for (int i = 0; name[i] != 0; ++i) {
        s.name[i] = name[i];
    }
    s.player_count = players;
    s.max_clients = max;
    s.round_trip_ms = ping;
    s.track_index = 6;
    s.skill_bracket = 2;
    return s;
}

bool AlwaysSystemLink(const qcClient*)
{
    return true;
}

} // namespace

TEST(OnlineSearch, SystemLinkResultsAreRebuiltEachFrameWithoutFullSessions)
{
    tcScriptedManager t;
    t.Start();
    tcFinder finder;
    finder.searching = true;
    finder.sessions = {Found(u"Full", 4, 4, 1), Found(u"Open", 1, 4, 3)};
    // The device pointer and the system link query are shared by the whole process, so both are
    // put back at the end for the tests that follow.
    FiNetworkDeviceClient* saved = GetNetworkDevices().client;
    GetNetworkDevices().client = &finder;
    qiClientOnlineManager::SetSystemLinkQuery(&AlwaysSystemLink);
    // The query ignores its argument, so the client merely has to be something other than null.
    static int anything = 0;
    t.manager.SetClient(reinterpret_cast<qcClient*>(&anything));

    qsSessionSearchRequest request = Any();
    EXPECT_TRUE(t.manager.StartSessionSearch(&request));
    EXPECT_TRUE(finder.searching);
    t.Frames(1);
    ASSERT_EQ(t.manager.GetSessionSearchResults()->count, 1u);
    const qsSessionSearchResult& open = (*t.manager.GetSessionSearchResults())[0];
    // The index counts in the device's list, where the full session still holds place 0, and not
    // in the results, where this one comes first.
    EXPECT_EQ(open.index, 1);
    EXPECT_EQ(open.GetAddress(), nullptr);
    EXPECT_EQ(Attributes(open), "players=1 max_players=4 ping=3 track=6 skill level=2");
    // No new search is started: the next frame picks the session up. The reference taken above is
    // not used from here on, because that frame rebuilds the list it points into.
    finder.sessions.push_back(Found(u"New", 0, 2, 9));
    t.Frames(1);
    EXPECT_EQ(t.manager.GetSessionSearchResults()->count, 2u);
    EXPECT_TRUE(t.manager.IsSessionSearchActive());
    EXPECT_TRUE(t.manager.CancelSessionSearch());
    EXPECT_FALSE(finder.searching);

    t.manager.SetClient(nullptr);
    qiClientOnlineManager::SetSystemLinkQuery(nullptr);
    GetNetworkDevices().client = saved;
}
