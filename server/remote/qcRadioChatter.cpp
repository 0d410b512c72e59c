/*
 * Speaks the pilots' taunts in answer to race events, one line at a time. The constructor loads
 * the sound bank and looks up the cues for each pilot and taunt in two tables that all instances
 * share. Request draws a line from the event table, with a reply for collisions, and drops it if
 * it does not concern a local or followed blade. Play starts the line and queues the reply;
 * Continue must then be called repeatedly, as it frees the finished sound and starts the reply,
 * and Request ignores events while a sound is held.
 */
#include "server/remote/qcRadioChatter.h"

#include "core/random/FcRandomGenerator.h"
#include "server/remote/qiRadioChatterClient.h"
#include "services/sound/FiFixedSound.h"
#include "services/sound/FiSoundDevice.h"

namespace {

// The cue tables, filled by the constructor: [character][taunt].
u32 s_playerCue[kCharacterCount][qcRadioChatter::kTauntCount];
u32 s_plainCue[kCharacterCount][qcRadioChatter::kTauntCount];

void ClearCueTables()
{
    for (u32 c = 0; c < kCharacterCount; ++c) {
        for (u32 t = 0; t < qcRadioChatter::kTauntCount; ++t) {
            s_playerCue[c][t] = qcRadioChatter::kNoCue;
            s_plainCue[c][t] = qcRadioChatter::kNoCue;
        }
    }
}

// Filled with "no cue" before anything asks.
const bool s_tablesCleared = (ClearCueTables(), true);

u32 Draw3()
{
    return FcRandomGenerator::Shared().NextU32() % 3;
}

} // namespace

// The position is the taunt number that the event table uses, so the two must change together.
const char* const qcRadioChatter::kTauntSuffix[kTauntCount] = {
    "_laugh", "_ouch", "_swear", "_im_so_cool", "_im_so_rubbish", "_you_so_rubbish", "_you_annoy_me",
};

// Each row holds three choices for the speaker and three for the reply, one of each being drawn.
// Repeats raise the odds: {0, 0, 3} laughs about two times in three. 7 lies past the last suffix
// and means silence.
const qcRadioChatter::sEventRow qcRadioChatter::kEventTable[kEventCount] = {
    {{1, 7, 7}, {7, 7, 7}}, // the track, light
    {{1, 7, 2}, {7, 7, 7}}, // the track, medium
    {{1, 2, 4}, {7, 7, 7}}, // the track, hard
    {{1, 2, 7}, {2, 7, 7}}, // two blades, light
    {{1, 2, 7}, {2, 6, 7}}, // two blades, medium
    {{1, 2, 4}, {2, 6, 5}}, // two blades, hard
    {{0, 3, 5}, {6, 6, 2}}, // two blades, the first with power move 2
    {{0, 3, 7}, {7, 7, 7}}, // not raised
    {{2, 2, 4}, {7, 7, 7}}, // gesture 6
    {{0, 0, 3}, {7, 7, 7}}, // gesture 5
    {{5, 5, 6}, {7, 7, 7}}, // gestures 3 and 4
};

// Character 0 with taunt 0 gives "player_zizor_laugh" for a local player and "zizor_laugh"
// otherwise; the names must match those in the bank.
FcString qcRadioChatter::CueName(u32 character, u32 taunt, bool player)
{
    if (!IsCharacterIndex(character) || taunt >= kTauntCount) {
        return FcString();
    }
    FcString name(player ? "player_" : "");
    name.Append(GetPilotName(character));
    name.Append(kTauntSuffix[taunt]);
    return name;
}

u32 qcRadioChatter::GetCue(u32 character, u32 taunt, bool player)
{
    // Characters outside the table never index it.
    if (!IsCharacterIndex(character) || taunt >= kTauntCount) {
        return kNoCue;
    }
    return player ? s_playerCue[character][taunt] : s_plainCue[character][taunt];
}

qcRadioChatter::qcRadioChatter(qiRadioChatterClient* client, const std::function<void()>& progress)
    : m_client(client)
{
    (void)s_tablesCleared;
    FiSoundDevice* device = GetSoundDevice();
    if (device == nullptr) {
        return;
    }
    // Entries not yet looked up read as "no cue" if progress, called after each pair, leads to a
    // question about them.
    ClearCueTables();
    const FcString bank(kBankName);
    device->LoadBank(bank);
    for (u32 c = 0; c < kCharacterCount; ++c) {
        for (u32 t = 0; t < kTauntCount; ++t) {
            s_playerCue[c][t] = device->FindSound(bank, CueName(c, t, true));
            s_plainCue[c][t] = device->FindSound(bank, CueName(c, t, false));
            if (progress) {
                progress();
            }
        }
    }
}

qcRadioChatter::~qcRadioChatter()
{
    if (m_sound != nullptr) {
        m_sound->Stop();
        m_sound->Destroy();
    }
}

void qcRadioChatter::Unload()
{
    if (m_sound != nullptr) {
        m_sound->Stop();
        m_sound->Destroy();
        m_sound = nullptr;
    }
    // The line was stopped above, so none of this object's sounds is still playing from the bank
    // when it goes.
    if (FiSoundDevice* device = GetSoundDevice()) {
        device->UnloadBank(kBankName);
    }
}

// Fills the line only on success; on false it stays as the caller passed it.
bool qcRadioChatter::LineOfPlayer(u32 player, u32 taunt, sLine& line) const
{
    u32 character = kNoCharacter;
    const qiRadioSpeaker* proxy = nullptr;
    if (player >= 8 || m_client == nullptr || !m_client->GetPlayer(player, character, proxy) || proxy == nullptr) {
        return false;
    }
    line.taunt = taunt;
    line.character = character;
    line.speaker = proxy;
    line.local = proxy->IsLocalPlayer();
    return true;
}

bool qcRadioChatter::Choose(u32 event, u32 player, sLine& first, sLine& second) const
{
    // The two-blade events need a second speaker; the others have one line and leave second
    // untouched.
    if (event >= 3 && event <= 5) {
        return ChooseCollision(event, player, first, second);
    }
    // Relies on Request having refused events beyond the table.
    const u32 taunt = kEventTable[event].first[Draw3()];
    return LineOfPlayer(player, taunt, first) && taunt != kNoTaunt;
}

// Pairs the given player with the nearest other blade, lets the one driving towards the other
// speak first and draws the reply for the other.
bool qcRadioChatter::ChooseCollision(u32 event, u32 player, sLine& first, sLine& second) const
{
    u32 character = kNoCharacter;
    const qiRadioSpeaker* a = nullptr;
    if (player >= 8 || m_client == nullptr || !m_client->GetPlayer(player, character, a) || a == nullptr) {
        return false;
    }
    // The other blade nearest to A; the first of equal distances.
    const qiRadioSpeaker* b = nullptr;
    float nearest = 0.0f;
    const FcVector at = a->GetPosition();
    for (u32 i = 0; i < m_client->GetProxyCount(); ++i) {
        const qiRadioSpeaker* other = m_client->GetProxy(i);
        if (other == nullptr || other == a) {
            continue;
        }
        // Squared distances order the same as real ones, so no root is needed.
        const float d = (other->GetPosition() - at).LengthSquared();
        if (b == nullptr || d < nearest) {
            b = other;
            nearest = d;
        }
    }
    if (b == nullptr) {
        return false;
    }
    FcVector n = b->GetPosition() - at;
    // Two blades at the same point would give a zero vector with no direction to normalise; the
    // nudge avoids that.
    n.z += 0.001f;
    n.Normalise();
    const FcVector ahead{0.0f, 0.0f, 1.0f};
    FcVector fa;
    FcVector fb;
    FcQuaternion::RotateVector(fa, ahead, a->GetOrientation());
    FcQuaternion::RotateVector(fb, ahead, b->GetOrientation());
    // n points from A to B. With B ahead and both facing it the sum is 2 and A speaks; with both
    // facing the other way it is -2 and B speaks. An exact head-on gives 0, which also goes to B.
    const bool aFirst = fa.Dot(n) + fb.Dot(n) > 0.0f;
    const qiRadioSpeaker* speaker = aFirst ? a : b;
    const qiRadioSpeaker* answerer = aFirst ? b : a;
    // The first speaker's power move 2 replaces the severity row with row 6, whichever of the
    // three collision events came in.
    const sEventRow& row = kEventTable[speaker->GetPowerMove() == 2 ? 6 : event];
    const u32 taunt1 = row.first[Draw3()];
    const u32 taunt2 = row.reply[Draw3()];
    // Only the first line decides the result; a reply that can't be filled does not cancel it.
    const bool chosen = LineOfPlayer(speaker->GetPlayerIndex(), taunt1, first) && taunt1 != kNoTaunt;
    LineOfPlayer(answerer->GetPlayerIndex(), taunt2, second);
    return chosen;
}

void qcRadioChatter::Request(u32 event, u32 player)
{
    // A line in progress is never interrupted, and events that arrive meanwhile are lost, not
    // queued.
    if (m_sound != nullptr || event >= kEventCount) {
        return;
    }
    sLine first;
    sLine second;
    if (!Choose(event, player, first, second)) {
        return;
    }
    const u32 state = m_client != nullptr ? m_client->GetClientState() : 0;
    const u32 mode = m_client != nullptr ? m_client->GetDirectorMode() : 0;
    // In a replay, or with the director in mode 2 or 3, the followed blade decides what is heard;
    // otherwise at least one of the two speakers must be a local player.
    if (state == qiRadioChatterClient::kStateReplay || state == qiRadioChatterClient::kStateReplayPaused ||
        mode == 2 || mode == 3) {
        // Only lines about the followed blade, as heard from outside.
        const qiRadioSpeaker* focus = m_client->GetDirectorFocus();
        if (focus == nullptr || (first.speaker != focus && second.speaker != focus)) {
            return;
        }
        // Clearing the flag makes Play take the cue without the "player_" prefix.
        first.local = false;
        second.local = false;
    } else if (!first.local && !second.local) {
        return;
    }
    Play(first, second);
}

// The caller keeps the returned sound and must Destroy it; null means nothing was started.
FiFixedSound* qcRadioChatter::StartCue(u32 cue) const
{
    FiSoundDevice* device = GetSoundDevice();
    if (cue == kNoCue || device == nullptr) {
        return nullptr;
    }
    FiFixedSound* sound = device->CreateFixedSound(cue);
    if (sound != nullptr) {
        sound->Play();
    }
    return sound;
}

void qcRadioChatter::Play(const sLine& first, const sLine& second)
{
    if (first.taunt < kNoTaunt) {
        const u32 cue = GetCue(first.character, first.taunt, first.local);
        if (cue != kNoCue && GetSoundDevice() != nullptr) {
            m_sound = StartCue(cue);
            m_current = first;
        }
    }
    // The reply's cue is looked up now but waits until Continue finds the first sound finished.
    if (second.taunt < kNoTaunt) {
        m_queuedCue = GetCue(second.character, second.taunt, second.local);
        m_queued = second;
    }
}

// Does nothing while the sound still plays. Once it has ended, the sound is destroyed before
// m_sound is reused for the reply.
void qcRadioChatter::Continue()
{
    if (m_sound == nullptr || m_sound->IsPlaying()) {
        return;
    }
    m_sound->Destroy();
    m_sound = nullptr;
    if (m_queuedCue != kNoCue) {
        if (GetSoundDevice() != nullptr) {
            m_sound = StartCue(m_queuedCue);
            m_current = m_queued;
        }
        // Cleared so the reply is spoken once; the next pass then finds nothing queued and marks
        // the current line as ended.
        m_queuedCue = kNoCue;
    } else {
        m_current.taunt = kNoTaunt;
    }
}
