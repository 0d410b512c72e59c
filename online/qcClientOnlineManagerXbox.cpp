/*
 * Drives the online library from start-up to shutdown and steps its running work once a frame.
 * Startup keeps or creates a library, starts it and makes a first pass through Update, which polls
 * the sign-in, friends, mute, search and statistics tasks, then the hosted session and voice.
 * RegisterSession, UpdateSession and UnregisterSession change the same host object that Update
 * pumps, so a delete asked for during a running update waits in delete_pending. FullReset is the
 * teardown shared by Shutdown and the destructor. Negative library codes are treated as failures.
 */
#include "online/qcClientOnlineManagerXbox.h"

#include "core/object/FcModule.h"
#include "online/qcOnlineErrorTable.h"
#include "platform/settings/PlatformSettings.h"
#include "server/remote/qsNetworkDevices.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "services/network/device/fcNetworkDeviceServerXbox.h"

#include <cstdio>

using namespace platform::online;

FC_DEFINE_MODULE(GetClientOnlineManagerModule, "qClientOnlineManagerXbox")

FC_DEFINE_CLASS(qcClientOnlineManagerXbox, qiClientOnlineManager, GetClientOnlineManagerModule) {}

namespace {

// RegisterSession's wait for a running update before it withdraws the old
// session: bounded by pumps and by time, then the session is reset.
constexpr int kWaitPumps = 600;
constexpr u32 kWaitMs = 10000;

} // namespace

bool qcClientOnlineManagerXbox::TraceOn()
{
    return platform::PlatformSettings::Instance().Get("trace-online", "") == "1";
}

qcClientOnlineManagerXbox::qcClientOnlineManagerXbox()
{
    silent_sign_in.voice_allowed = 1;
}

qcClientOnlineManagerXbox::~qcClientOnlineManagerXbox()
{
    // Still set when Shutdown was not called or its CleanUp failed; the library is then cleaned up
    // here.
    if (started) {
        client = nullptr;
        FullReset();
        m_library->CleanUp();
    }
    // Every task and the host close their handles before the library goes.
    logon_task.Close();
    logon_change_task.Close();
    silent_sign_in_task.Close();
    friends.Close();
    mute_lists.Close();
    feedback_task.Close();
    CloseStatsTasks();
    match_search.Stop();
    session_lookup.Stop();
    for (qcOnlineTask& task : pass_code_checks) {
        task.Close();
    }
    if (m_library) {
        host.Reset();
    }
    // Members are destroyed in reverse order of declaration, so m_library goes before host does;
    // host must not keep a pointer to it.
    host.library = nullptr;
}

void qcClientOnlineManagerXbox::SetLibrary(std::unique_ptr<Library> library)
{
    // The manager owns the library; the tasks, searches, statistics and host below only borrow the
    // raw pointer.
    m_library = std::move(library);
    Library* raw = m_library.get();
    // A braced list needs a single element type, so the derived tasks are cast to their base.
    for (qcOnlineTask* task : {static_cast<qcOnlineTask*>(&logon_task), &logon_change_task,
                               static_cast<qcOnlineTask*>(&silent_sign_in_task),
                               static_cast<qcOnlineTask*>(&friends), static_cast<qcOnlineTask*>(&mute_lists),
                               &feedback_task}) {
        task->library = raw;
    }
    stats.SetLibrary(raw);
    match_search.SetLibrary(raw);
    session_lookup.SetLibrary(raw);
    for (qcOnlineTask& task : pass_code_checks) {
        task.library = raw;
    }
    host.library = raw;
    // A null library is handed on like any other, but there is then nothing to read the setting
    // from.
    if (m_library) {
        ReadAutoSignInSetting(silent_sign_in);
    }
}

void qcClientOnlineManagerXbox::Trace(const char* what, Code code) const
{
    if (TraceOn()) {
        std::fprintf(stderr, "online: %s 0x%08X\n", what, static_cast<unsigned>(code));
    }
}

bool qcClientOnlineManagerXbox::Startup()
{
    // A library handed in by SetLibrary, or left from an earlier Startup, is used as it is and the
    // settings are not read.
    if (!m_library) {
        const platform::PlatformSettings& s = platform::PlatformSettings::Instance();
        OnlineSettings settings;
        settings.service_url = s.Get("online-service", "");
        // A backend named in the settings wins. Otherwise an empty service URL gives "none" and a
        // filled one gives "http".
        settings.backend = s.Get("online-backend", settings.service_url.empty() ? "none" : "http");
        settings.accounts_file = s.Get("online-accounts", "");
        settings.bind_address = s.Get("net-address", "");
        settings.allow_plaintext = s.Get("online-allow-plaintext", "") == "1";
        SetLibrary(CreateLibrary(settings));
        if (!m_library) {
            std::fprintf(stderr, "online: no backend named \"%s\"\n", settings.backend.c_str());
            return false;
        }
    }
    error_has_remedy = false;
    for (u32& flags : published_presence) {
        flags = 0;
    }
    for (bool& published : m_presencePublished) {
        published = false;
    }
    const Code start = m_library->Start();
    // The library stays in place after a failed start, so another Startup call tries the same one
    // again.
    if (start < 0) {
        Trace("start failed", start);
        return false;
    }
    has_accepted_invite = m_library->ReadAcceptedInvite(&accepted_invite) == 0;
    started = true;
    // Makes one pass at once, counted as a tenth of a second. It must follow the line that sets
    // started, or Update would take its branch for running without a service.
    Update(0.1f);
    return true;
}

bool qcClientOnlineManagerXbox::Shutdown()
{
    client = nullptr;
    if (!started) {
        return false;
    }
    FullReset();
    // A failed clean-up leaves started set, so Shutdown can be called again.
    if (m_library->CleanUp() < 0) {
        return false;
    }
    started = false;
    return true;
}

bool qcClientOnlineManagerXbox::AnyStatsTask() const
{
    return stats.AnyTask();
}

void qcClientOnlineManagerXbox::CloseStatsTasks()
{
    stats.CloseAll();
}

void qcClientOnlineManagerXbox::ReleaseVoice()
{
    StopVoice();
}

void qcClientOnlineManagerXbox::FullReset()
{
    if (AnyStatsTask()) {
        CloseStatsTasks();
    }
    friends.Close();
    mute_lists.Close();
    silent_sign_in_task.Close();
    logon_task.Close();
    if (search_active) {
        CancelSessionSearch();
        search_active = false;
    }
    if (host.IsRegistered()) {
        UnregisterSession();
    }
    logged_on_players.count = 0;
    offline_players.count = 0;
    // The sessions found, with their keys and addresses, are the signed-in
    // player's: none stays readable after the sign-out.
    search_results = FcArray<qsSessionSearchResult>();
    for (std::deque<u32>& refused : refused_calls) {
        refused.clear();
    }
    if (voice.active) {
        ReleaseVoice();
    }
}

// Gives each task that holds a handle one Continue call per frame. The elapsed seconds serve only
// the voice and mute timing.
void qcClientOnlineManagerXbox::Update(float seconds)
{
    if (!m_library) {
        return;
    }
    if (!started) {
        // No service: the system-link search and voice alone run
        // (system-link games, their mutes).
        if (search_active) {
            PumpSearch(IsSystemLinkRace(client));
        }
        if (voice.active) {
            SyncVoiceMutes(seconds);
        }
        UpdateVoice(seconds);
        return;
    }
    // 1. A system-link race counts only with a client.
    const bool systemLink = IsSystemLinkRace(client);
    // 2. A delete asked while an update ran.
    if (delete_pending && host.state != qcOnlineSessionHost::kUpdating) {
        // UnregisterSession left this delete undone because an update was running. It goes out
        // before PumpHost steps the session again.
        DeleteHostedSession();
        delete_pending = false;
    }
    // 3-5. The sign-in tasks.
    if (silent_sign_in_task.HasHandle()) {
        HandleSilentSignIn(silent_sign_in_task.Continue());
    }
    if (logon_change_task.HasHandle()) {
        HandleLogonChange(logon_change_task.Continue());
    }
    if (logon_task.HasHandle()) {
        HandleLogon(logon_task.Continue());
    }
    // 6. Friends.
    if (friends.HasHandle()) {
        friends.Continue();
    }
    // 7. Feedback: closed on its first answer, success or failure.
    if (feedback_task.HasHandle()) {
        const Code code = feedback_task.Continue();
        // Zero means no answer yet, so the handle stays open for the next frame.
        if (code != 0) {
            Trace("feedback", code);
            feedback_task.Close();
        }
    }
    // 8. Mute lists (read whether voice runs or not: the players' menus
    // show them) and their synchronisation, while voice runs.
    if (mute_lists.HasHandle() && mute_lists.Continue() < 0) {
        mute_lists.Close();
    }
    // The social calls' refusals, which the service sent since: kept for
    // the player's notice, they end nothing.
    ReadRefusals();
    if (voice.active) {
        SyncVoiceMutes(seconds);
    }
    // 9. Search.
    PumpSearch(systemLink);
    // 10. Statistics: one failure closes them all.
    if (AnyStatsTask()) {
        const Code code = stats.Step();
        if (code < 0) {
            Trace("statistics", code);
            CloseStatsTasks();
        }
        // Traces a refusal when the code changes, not every frame. The same code is traced again
        // only after a different result has come between.
        if (stats.last_write_result < 0 && stats.last_write_result != m_tracedWrite) {
            Trace("statistics write refused", stats.last_write_result);
        }
        m_tracedWrite = stats.last_write_result;
    }
    // 11. The hosted session.
    PumpHost();
    // 12. Voice.
    UpdateVoice(seconds);
    if (last_error != m_tracedError) {
        m_tracedError = last_error;
        if (TraceOn()) {
            std::fprintf(stderr, "online: error 0x%08X key \"%s\" remedy %d\n", static_cast<unsigned>(last_error),
                         GetErrorKey(), error_has_remedy ? 1 : 0);
        }
    }
}

void qcClientOnlineManagerXbox::DeleteHostedSession()
{
    const Code code = host.Delete();
    if (code < 0) {
        Trace("session delete", code);
    }
}

void qcClientOnlineManagerXbox::PumpHost()
{
    const Code code = host.Pump();
    if (code < 0) {
        Trace("session", code);
        // Only the codes the table lists become the stored error, but each failure resets the
        // host.
        if (qcOnlineErrorTable::IsStoredSessionError(code)) {
            last_error = code;
        }
        host.Reset();
    } else if (host.IsRegistered() && !session_key_given) {
        FiNetworkDeviceServer* device = GetNetworkDevices().host;
        // The cast gives null for a missing device as well as for one of another kind, so one test
        // covers both.
        if (auto* xbox = dynamic_cast<fcNetworkDeviceServerXbox*>(device)) {
            xbox->SetSessionKey(host.session_key.data(), host.session_id.data());
        }
        session_key_given = true;
    }
    if (host.state != m_lastHostState) {
        m_lastHostState = host.state;
        if (TraceOn()) {
            std::fprintf(stderr, "online: host state %u\n", host.state);
        }
    }
}

bool qcClientOnlineManagerXbox::RegisterSession(const FcUnicodeString& name, u32 publicSlots, u32 privateSlots,
                                                u32 /*ignored*/)
{
    if (!m_library) {
        return false;
    }
    // The library was tested above, so a false result here can only mean that an update is
    // running.
    if (host.IsRegistered() && !UnregisterSession()) {
        // An update runs: wait for it, but not for ever.
        const u32 since = m_library->TickCount();
        for (int pumps = 0; host.state == qcOnlineSessionHost::kUpdating; ++pumps) {
            if (pumps >= kWaitPumps || m_library->TickCount() - since >= kWaitMs) {
                host.Reset();
                break;
            }
            // The manager's own Update does not run during this loop, so the host has to be pumped
            // from here for its update to end.
            PumpHost();
        }
        // The first call set delete_pending. With the update over, this one deletes the old
        // session and clears the flag; left set, it would make the next Update delete the session
        // created below.
        UnregisterSession();
    }
    // At most 15 characters fit beside the closing zero in text[16]. A name of 20 is cut to its
    // first 15 for the host, while host_name keeps all 20.
    const u32 length = name.GetLength() > 15 ? 15 : name.GetLength();
    host_name = FcUnicodeString(name);
    char16_t text[16] = {};
    for (u32 i = 0; i < length; ++i) {
        text[i] = static_cast<char16_t>(name.GetChars()[i]);
    }
    host.SetName(text, length);
    host.public_filled = host.public_open = host.private_filled = host.private_open = 0;
    host.SetPlayers(0);
    // No public slots makes the session private: (0, 8) gives private_open 8. With (6, 2) the
    // session is public, public_open is 6 and private_open stays 0.
    if (publicSlots == 0) {
        private_session = true;
        host.private_open = privateSlots;
    } else {
        host.public_open = publicSlots;
        private_session = false;
    }
    const Code code = host.Create();
    // Makes PumpHost hand the new session's key to the network device once the host is registered.
    session_key_given = false;
    if (code < 0) {
        host.Reset();
        last_error = code;
        error_has_remedy = false;
        Trace("session create", code);
    }
    return code >= 0;
}

// False means there is no library or the delete was put off. A delete that fails is traced and
// still returns true.
bool qcClientOnlineManagerXbox::UnregisterSession()
{
    if (!m_library) {
        return false;
    }
    if (host.state == qcOnlineSessionHost::kUpdating) {
        delete_pending = true;
        return false;
    }
    DeleteHostedSession();
    delete_pending = false;
    return true;
}

bool qcClientOnlineManagerXbox::UpdateSession(u32 maxPlayers, u32, u32 players, u32, u32 track, u32 skill)
{
    FiNetworkDeviceServer* device = GetNetworkDevices().host;
    if (device == nullptr || !device->IsHosting()) {
        return false;
    }
    // Without a client, or in a system-link race, the network device advertises the game itself
    // and the service session is not touched.
    if (client == nullptr || IsSystemLinkRace(client)) {
        device->SetAdvertisedInfo(static_cast<u8>(players), track, skill);
        return true;
    }
    if (!host.IsRegistered()) {
        return false;
    }
    // With 8 places and 3 players 5 are open. With 9 players the result is 0, where the unsigned
    // subtraction would wrap to a huge count.
    const u32 open = maxPlayers > players ? maxPlayers - players : 0;
    if (private_session) {
        host.public_filled = 0;
        host.public_open = 0;
        host.private_filled = players;
        host.private_open = open;
    } else {
        // The private counts keep the 0 that RegisterSession gave them, so the sum below still
        // equals players.
        host.public_filled = players;
        host.public_open = open;
    }
    host.SetSkill(skill);
    host.SetTrack(static_cast<s32>(track));
    host.SetPlayers(host.private_filled + host.public_filled);
    return host.RequestUpdate() >= 0;
}
