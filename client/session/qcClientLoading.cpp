// Loading a race's presentation (track, HUD, blades) and freeing it again.
#include "client/session/qcClient.h"

#include "blades/BladeEventLinks.h"
#include "blades/BladeSetUp.h"
#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "cameras/qcCameraDirector.h"
#include "client/hud/qcRaceHud.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qcClientRadio.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FcProgressInputFile.h"
#include "core/files/FiInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "platform/net/EthernetLink.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "server/remote/qcRadioChatter.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FcResourceSet.h"
#include "services/resource/FiResource.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "track/ClientTrackFiles.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/qcClientTrack.h"
#include "track/qcEffectsArchive.h"

#include <cstdio>
#include <new>

namespace {

// The track container's read is the first half of the loading bar.
class tHalfProgress final : public FiProgressListener {
public:
    explicit tHalfProgress(FiProgressListener* target) : m_target(target) {}
    // With the reader at 60 percent the target sees 30. If a seek then drops the reader to 10, the
    // maximum stays at 60 and 30 is sent again.
    void OnProgress(float percent) override
    {
        // The reader seeks (the object table is read first): the bar shows
        // the furthest point reached, never going back.
        m_furthest = percent > m_furthest ? percent : m_furthest;
        // LoadTrackContainer passes on whatever listener its caller gives, so null is allowed and
        // means no reporting.
        if (m_target != nullptr) {
            m_target->OnProgress(m_furthest * 0.5f);
        }
    }

private:
    // Not owned. The listener has to outlive this object, which lives on the stack for the length
    // of one read.
    FiProgressListener* m_target;
    float m_furthest = 0.0f;
};

bool EthernetLinkUp()
{
    return platform::IsEthernetLinkUp();
}

// The HUD made by CreateRaceHud, held apart from the one registered in qcRaceHud so that
// DestroyRaceHud deletes only what was created here.
qcRaceHud* s_hud = nullptr;

}  // namespace

// LoadPlayers tests the link through this pointer, so another check can be put in its place
// without touching the loading code.
bool (*qcClient::s_linkUp)() = &EthernetLinkUp;
// The proxy event hooks are plain functions with no client argument and reach their client through
// this. It is set at the end of a successful LoadTrackResources and cleared in UnloadRace, so
// every hook must cope with null.
qcClient* qcClient::s_loadedClient = nullptr;

namespace {
// With trace_states, each damage explosion a blade bursts: what a run shows
// of its blades' damage.
void TraceDamageExplosion(u32 player, float damage)
{
    const qcClient* client = qcClient::s_loadedClient;
    const qcClientPlayer* owner = client != nullptr ? client->GetPlayer(player) : nullptr;
    // The owner is null whenever the client is, so this one test also covers reading trace_states.
    if (owner != nullptr && client->trace_states) {
        std::fprintf(stderr, "damage explosion: %s at damage %.2f\n", owner->profile.name.GetChars(),
                     static_cast<double>(damage));
    }
}
} // namespace

// Keeps a HUD that is already registered, whoever made it. If the allocation fails, null is
// registered and the race has no HUD.
void qcClient::CreateRaceHud()
{
    if (qcRaceHud::Get() != nullptr) {
        return;
    }
    s_hud = new (std::nothrow) qcRaceHud();
    qcRaceHud::Set(s_hud);
}

void qcClient::DestroyRaceHud()
{
    // Unregisters only its own HUD. One registered from elsewhere stays in place, and with nothing
    // created here the delete below does nothing.
    if (s_hud != nullptr && qcRaceHud::Get() == s_hud) {
        qcRaceHud::Set(nullptr);
    }
    delete s_hud;
    s_hud = nullptr;
}

// Returns false when the track file is missing or unreadable. p_track is not assigned on those
// paths and the effects archive is given back before returning, because UnloadRace stops early
// without a track and would not free it.
bool qcClient::LoadTrackResources(const FcString& track)
{
    recording_tail = 0.0f;
    const FcString effectsFolder = FcString("graphics/sfx/tracks/") + track + "/";
    FcTextureMatrix::sTextureFolder = effectsFolder + "textures/";
    // A set that is still loaded is kept, so the file is read only when there is none.
    if (track_resources == nullptr) {
        FiObject* loaded = LoadBinaryObjectFile((effectsFolder + "track_resources.fab").GetChars(),
                                                FcResourceSet::GetStaticClass());
        track_resources = CastObject<FcResourceSet>(loaded);
        // The file held an object of another class. The cast gave null, so nothing else points at
        // the object and it has to be destroyed here.
        if (track_resources == nullptr && loaded != nullptr) {
            loaded->Destroy();
        }
        if (track_resources != nullptr) {
            RenameDustTexture(*track_resources);
        }
    }

    // The effects made from here on take their scenes from the archive.
    qcEffectsArchive::Load();

    const FcString fileName = FcString("tracks/") + track + "/" + track + ".fab";
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(fileName);
    if (file == nullptr) {
        std::fprintf(stderr, "quintavale: %s: no such track file\n", fileName.GetChars());
        track_name = track;
        // No race follows to free it.
        qcEffectsArchive::Unload();
        return false;
    }
    state = kStateTrackLoaded;
    NoteState();
    // Only a guest in a network game needs this second copy of the track, to run its predicted
    // blades on. It reads the same container file that is read again below for the visible track.
    if (IsNetworkGame() && !local_server && prediction_track == nullptr) {
        prediction_track = LoadTrackContainer(track, this);
    }
    load_progress = 0.0f;
    FcString error;
    qcClientTrack* loaded = nullptr;
    {
        tHalfProgress half(this);
        // Roughly one percent of the file: 250000 bytes give a step of 2500. A file under 100
        // bytes would give 0, so the step is then raised to 1.
        const u32 step = file->GetSize() / 100;
        FcProgressInputFile progress(file, &half, step != 0 ? step : 1);
        loaded = ReadClientTrack(&progress, track, error);
    }
    // The progress reader wraps this file, so the file is deleted only after the block above has
    // ended the reader's life.
    delete file;
    track_name = track;
    if (loaded == nullptr) {
        std::fprintf(stderr, "quintavale: %s\n", error.GetChars());
        qcEffectsArchive::Unload();
        return false;
    }
    // Assigned only once the read has succeeded. UnloadRace and LoadPlayers take a non-null
    // p_track as the sign that a race's track is present.
    p_track = loaded;
    if (qcCommonTrack* common = qcCommonTrack::GetCurrent()) {
        BuildTrackEdgeCurves(*common);
    }
    p_track->SetName(track);
    // A track file carries no render list of its own: its scenery file
    // holds one, else the device makes an empty one.
    if (p_track->p_render_list == nullptr && !p_track->LoadScenery()) {
        if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
            p_track->p_render_list = device->CreateRenderList();
            if (p_track->p_render_list != nullptr) {
                p_track->p_render_list->Init(2048, 2048);
            }
        }
    }
    p_track->LoadTweaks();
    // Each race records afresh: the last race's players and frames go
    // (a recording being played back is kept).
    if (recording != nullptr && !replay) {
        recording->Destroy();
        recording = nullptr;
    }
    if (recording == nullptr) {
        recording = qcRaceReplay::Create();
    }
    if (recording != nullptr) {
        recording->lap_count = lap_count;
        recording->track_name = track;
        recording->SetClientConnection(this);
    }
    p_track->CreateStaticSounds(nullptr);
    if (p_track->crowd_manager != nullptr) {
        u32 racing = 0;
        for (const qcClientPlayer* player : players) {
            // Counts only the players who take part in the race, so empty slots and those not
            // racing add nothing.
            racing += player != nullptr && qiPlayer::TakesPart(player->state) ? 1 : 0;
        }
        p_track->crowd_manager->Initialise(p_track->crowds, effectsFolder, 100, 30, 12);
        // The crowd is switched on from two racers up; a lone racer gives racing == 1 and leaves
        // it off.
        p_track->crowd_manager->enabled = racing > 1;
    }
    CreateRadioChatter();
    FillCameraRace();
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->Attach(p_track);
    }
    // The hooks go in last, after every failing return, so a load that fails does not make this
    // client the loaded one.
    s_loadedClient = this;
    ProxyEventLinks().player_eliminated = &qcClient::PlayerEliminatedHook;
    ProxyEventLinks().damage_explosion = &TraceDamageExplosion;
    ProxyEventLinks().request_chatter = &qcClient::RequestChatterHook;
    ProxyEventLinks().eliminating_race = settings.elimination != 0;
    return true;
}

// Gives the set's first texture with "dust" in its name the fixed name "dust.fab", whatever the
// track called it. Resources of other classes are passed over even if their names match, and later
// matches keep their names.
void qcClient::RenameDustTexture(FcResourceSet& set)
{
    for (u32 i = 0; i < set.resources.count; ++i) {
        FiResource* resource = set.resources[i].Get();
        if (resource == nullptr || !resource->GetClass()->IsDerivedFrom(FiTextureImage::GetStaticClass())) {
            continue;
        }
        if (resource->GetName().Find("dust") >= 0) {
            resource->SetName("dust.fab");
            return;
        }
    }
}

// Reads a track container for its server track alone and hands that to the caller, who must
// destroy it and then call ReleaseCommonTrack, as UnloadRace does. Returns null if the file is
// missing, the read fails or the container yields no server track.
qcServerTrack* qcClient::LoadTrackContainer(const FcString& track, FiProgressListener* listener)
{
    const FcString fileName = FcString("tracks/") + track + "/" + track + ".fab";
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(fileName);
    if (file == nullptr) {
        return nullptr;
    }
    sTrackParts parts;
    FcString error;
    bool read = false;
    {
        tHalfProgress half(listener);
        const u32 step = file->GetSize() / 100;
        FcProgressInputFile progress(file, &half, step != 0 ? step : 1);
        read = ReadTrack(&progress, track, qcServerTrack::GetStaticClass(), qcClientTrack::GetStaticClass(), parts,
                         error);
    }
    delete file;
    if (!read) {
        std::fprintf(stderr, "quintavale: %s\n", error.GetChars());
        return nullptr;
    }
    // The read builds both halves of the track. The client half has no use here and would leak if
    // it were not destroyed.
    if (parts.client_track != nullptr) {
        parts.client_track->Destroy();
    }
    // Without a server track the caller gets null and has nothing to pair a release with, so the
    // common track is released here.
    if (parts.server_track == nullptr) {
        ReleaseCommonTrack();
    }
    return parts.server_track;
}

// Fills the second half of the loading bar while giving each occupied slot its blade. One blade
// failing to load makes the result false but does not stop the others; only a lost network link
// ends the loop early.
bool qcClient::LoadPlayers()
{
    u32 racing = 0;
    for (const qcClientPlayer* player : players) {
        racing += player != nullptr ? 1 : 0;
    }
    load_progress = 50.0f;
    // Four occupied slots give 12.5 each, so the bar goes 50, 62.5, 75, 87.5, 100. With no players
    // the step is 0, which avoids dividing by zero.
    const float step = racing != 0 ? 50.0f / static_cast<float>(racing) : 0.0f;
    bool ok = true;
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        qcClientPlayer* player = players[i];
        if (player == nullptr) {
            continue;
        }
        // The remainder brings any profile value into the catalogue's range: a character equal to
        // kBladeCount becomes blade 0.
        const u32 blade = player->profile.character % qcBladeCatalogue::kBladeCount;
        FcString error;
        qcBladeProxy* proxy = player->proxy;
        // A player who already has a proxy keeps it. A new one belongs to this function until
        // AttachProxy, which is why the early exits below destroy it only when it differs from
        // player->proxy.
        if (proxy == nullptr) {
            proxy = SetUpBladeProxyVisuals(blade, player->control_method, error);
            if (proxy == nullptr) {
                std::fprintf(stderr, "quintavale: %s\n", error.GetChars());
            }
        }
        // The ghost is a blade of the time-trial player's own character.
        if (time_trial != nullptr && time_trial->GetGhostProxy() == nullptr && players[0] != nullptr) {
            if (time_trial->p_player != nullptr) {
                time_trial->p_player->Destroy();
            }
            qcClientPlayer* ghost = static_cast<qcClientPlayer*>(qcClientPlayer::Create());
            if (ghost != nullptr) {
                ghost->pid = players[0]->pid;
                ghost->SetInfo(players[0]->profile);
            }
            time_trial->p_player = ghost;
            if (!time_trial->CreateGhostProxy()) {
                std::fprintf(stderr, "quintavale: the time trial runs without a ghost\n");
            }
        }
        OnProgress(load_progress);
        // Losing the network link in a network race ends it here.
        if (IsNetworkGame() && !s_linkUp()) {
            if (proxy != nullptr && proxy != player->proxy) {
                proxy->Destroy();
            }
            ResetToFrontEnd();
            return false;
        }
        // Tested after OnProgress because frames pumped during loading can take the client back to
        // the front end. A blade not yet attached is dropped, and this does not count as a
        // failure.
        if (state == kStateFrontEnd) {
            if (proxy != nullptr && proxy != player->proxy) {
                proxy->Destroy();
            }
            continue;
        }
        // Added before the test for a missing blade, so a failed one still moves the bar and it
        // ends at 100.
        load_progress += step;
        if (proxy == nullptr) {
            ok = false;
            continue;
        }
        // Beside a local server the proxies show what the server sends;
        // a guest predicts.
        proxy->prediction = !local_server;
        if (player->proxy != proxy) {
            player->AttachProxy(proxy);
        }
        if (p_track != nullptr) {
            p_track->AddProxy(proxy);
            // Sparks, flakes, dust, splashes, smoke and the warning flame
            // came with the set-up; a blade without them still races.
            if (proxy->effects_node == nullptr) {
                std::fprintf(stderr, "quintavale: the blades' effects scene is missing: no contact effects\n");
            }
        }
        // A recording being played back has its players already.
        if (recording != nullptr && !replay && state != kStateReplay && state != kStateSavedReplay) {
            recording->AddPlayer(*player);
        }
        // A guest predicts every blade on its own prediction track; its own
        // players' blades follow their local controls.
        if (proxy->prediction && p_track != nullptr && !replay && proxy->local_sim == nullptr) {
            qcBladeSim* sim = GetBladeSimTemplates().CreateBladeSim(blade);
            if (sim != nullptr) {
                proxy->SetLocalSim(sim);
                sim->speed_stat = 1.0f;
                sim->armour_stat = 1.0f;
                sim->weight_stat = 1.0f;
                sim->thrust_stat = 1.0f;
                sim->handling_stat = 1.0f;
                sim->SetTrack(prediction_track);
                if (prediction_track != nullptr) {
                    prediction_track->AddSim(sim);
                }
                sim->player = player;
                sim->prediction = true;
                // Added with OR so that the flags the simulation already has are kept.
                sim->state_flags |= qcBladeSim::kHeld;
                // Every guest-side blade has prediction set, but predicting is true only for
                // players on this client's own connection.
                proxy->predicting = player->cid == own_connection;
            }
        }
    }
    // The explosions' clouds and burning debris of this race.
    if (p_track != nullptr && state != kStateFrontEnd) {
        qcExplosionCloud::CreatePool();
        qcDebrisProxy::CreatePool(p_track);
    }
    OnProgress(load_progress);
    return ok;
}

// Takes the race apart in dependency order: whatever points at the blades or the track goes first,
// then the blades, then the track, and last the resources nobody references any more.
void qcClient::UnloadRace()
{
    load_count = 0;
    ++unload_count;
    // Only the first call with a track does the teardown. Further calls, while the count has not
    // been reset, just return to the lobby state.
    if (unload_count > 1 || p_track == nullptr) {
        state = kStateLobby;
        NoteState();
        return;
    }
    p_track->SaveTweaks();
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->Reset();
    }
    // Done while the blades still exist, because the lip movement was given a speaker's proxy and
    // this sets it back to null.
    DestroyRadioChatter();
    DestroyRaceHud();
    // The explosions go before the blades and the track they burn on.
    qcExplosionCloud::DestroyPool();
    qcDebrisProxy::DestroyPool();
    // Its untaken scenes go; the effects keep those they took.
    qcEffectsArchive::Unload();
    // The blades leave the track before it goes; the players keep no
    // pointer to them.
    for (qcClientPlayer* player : players) {
        if (player == nullptr || player->proxy == nullptr) {
            continue;
        }
        qcBladeProxy* proxy = player->proxy;
        // The director must drop the blade as a target before the proxy is destroyed, or it would
        // keep a dangling pointer.
        if (qcCameraDirector* director = qcCameraDirector::Get()) {
            director->ForgetTarget(proxy);
        }
        p_track->RemoveProxy(proxy);
        player->proxy = nullptr;
        proxy->Destroy();
    }
    DestroyVisorEffects();
    // The track would destroy a ghost it holds; the time trial owns it.
    if (time_trial != nullptr) {
        time_trial->LeaveTrack();
    }
    // LoadTrackResources attached the director to this track, so it has to let go before the track
    // is destroyed.
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->DetachTrack();
    }
    p_track->Destroy();
    p_track = nullptr;
    ReleaseCommonTrack();
    // The time trial outlives the track on purpose: LeaveTrack first takes its ghost out, then the
    // track goes, and only then is the ghost's owner destroyed.
    if (time_trial != nullptr) {
        time_trial->Destroy();
        time_trial = nullptr;
    }
    time_trial_start = false;
    if (track_resources != nullptr) {
        track_resources->Destroy();
        track_resources = nullptr;
    }
    if (prediction_track != nullptr) {
        prediction_track->Destroy();
        prediction_track = nullptr;
        // A second release, matching the second container read made for the prediction track. The
        // one above belonged to p_track.
        ReleaseCommonTrack();
    }
    // The hooks are cleared only by the client that installed them, so unloading one client does
    // not cut off another that has loaded since.
    if (s_loadedClient == this) {
        s_loadedClient = nullptr;
        ProxyEventLinks().player_eliminated = nullptr;
        ProxyEventLinks().damage_explosion = nullptr;
        ProxyEventLinks().request_chatter = nullptr;
    }
    state = kStateLobby;
    NoteState();
    // Last, because the blades, tracks and resource set destroyed above may have held the final
    // references to what is purged.
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
}

// Detaches the shared explosion and debris pools first, then stops each racing blade's own
// effects. The pools themselves stay until UnloadRace.
void qcClient::StopAllBladeEffects()
{
    qcExplosionCloud::DetachAll();
    qcDebrisProxy::DetachAll();
    for (qcClientPlayer* player : players) {
        if (player != nullptr && qiPlayer::TakesPart(player->state) && player->proxy != nullptr) {
            player->proxy->StopEffects();
        }
    }
}

void qcClient::OnPlayerEliminated(qcClientPlayer* player)
{
    if (player == nullptr) {
        return;
    }
    if (qcRaceHud* hud = qcRaceHud::Get()) {
        hud->AddEliminatedMessage(player);
    }
    // The player id is the index into elimination_times, so an id beyond its count is not
    // recorded. The time stored is the last one received from the server.
    if (recording != nullptr && p_track != nullptr && recording->GetClientConnection() != nullptr &&
        player->pid < recording->elimination_times.count) {
        recording->elimination_times.items[player->pid] = last_server_time;
    }
}

// An unknown player number comes back from GetPlayer as null, which OnPlayerEliminated ignores.
void qcClient::PlayerEliminatedHook(u32 player)
{
    if (s_loadedClient != nullptr) {
        s_loadedClient->OnPlayerEliminated(s_loadedClient->GetPlayer(player));
    }
}

void qcClient::CreateRadioChatter()
{
    // Clears any earlier pair first, so the chatter can be created again without leaking the old
    // one.
    DestroyRadioChatter();
    radio_client = new (std::nothrow) qcClientRadio(*this);
    if (radio_client == nullptr) {
        return;
    }
    // The bank's cues are looked up pilot by pilot. They take no time here,
    // so a frame is pumped between them only where the link must be kept
    // serviced (a network game); a local race does not wait 84 frames.
    const bool network = IsNetworkGame();
    // The chatter uses radio_client, so it is made second and deleted first. The bar is held at
    // 50, the point between the track's half and the players' half. If this allocation fails the
    // pointer stays null and the users of it below do nothing.
    radio_chatter = new (std::nothrow) qcRadioChatter(radio_client, [this, network] {
        if (network) {
            OnProgress(50.0f);
        }
    });
}

void qcClient::DestroyRadioChatter()
{
    if (radio_chatter != nullptr) {
        radio_chatter->Unload();
        delete radio_chatter;
        radio_chatter = nullptr;
        // The pilots stop moving their lips with the line.
        qcCharacter::SetRadioChatter(qcCharacter::kNoChatter, nullptr);
    }
    delete radio_client;
    radio_client = nullptr;
}

void qcClient::ContinueRadioChatter()
{
    if (radio_chatter == nullptr) {
        return;
    }
    radio_chatter->Continue();
    const qcRadioChatter::sLine& line = radio_chatter->GetCurrentLine();
    // Only a line being spoken with a taunt below kNoTaunt moves a pilot's lips. In every other
    // case the state is reset on each call, so the lips stop as soon as the line ends.
    if (radio_chatter->IsSpeaking() && line.taunt < qcRadioChatter::kNoTaunt) {
        qcCharacter::SetRadioChatter(static_cast<s32>(line.taunt), qcClientRadio::ProxyOf(line.speaker));
    } else {
        qcCharacter::SetRadioChatter(qcCharacter::kNoChatter, nullptr);
    }
}

// Requests that arrive with no race loaded, or when the chatter could not be created, are dropped.
void qcClient::RequestChatterHook(u32 event, u32 player)
{
    if (s_loadedClient != nullptr && s_loadedClient->radio_chatter != nullptr) {
        s_loadedClient->radio_chatter->Request(event, player);
    }
}
