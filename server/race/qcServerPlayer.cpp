/*
 * Keeps a server player and its blade pointing at each other, and rebuilds the blade when the
 * player's character changes. The link has two ends, so whoever breaks it clears the blade's end
 * only if that end names this player. A character change hands the link to the new blade first and
 * destroys the old one afterwards, and the record itself is taken last.
 */
#include "server/race/qcServerPlayer.h"

#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/server/qcServerTrack.h"

FC_DEFINE_CLASS(qcServerPlayer, qiPlayer, GetGameModule) {}

FcString BladeNameForCharacter(u32 character)
{
    return GetLocalisedStringRegistry().Lookup(FcString("player_") + GetPilotName(character));
}

qcServerPlayer::~qcServerPlayer()
{
    // A copy shares the blade; only the player the blade knows detaches it.
    if (blade != nullptr && blade->player == this) {
        blade->player = nullptr;
    }
}

void qcServerPlayer::AttachBlade(qcBladeSim* sim)
{
    if (blade != nullptr && blade != sim && blade->player == this) {
        blade->player = nullptr;
    }
    blade = sim;
    if (sim != nullptr) {
        sim->player = this;
    }
}

void qcServerPlayer::ResetLapRecord(bool strip)
{
    // The first crossing of a circuit's line takes -1 to 0 and completes no lap; a strip has no
    // such crossing.
    lap = strip ? 0 : -1;
    last_segment_index = 0;
    last_lap_distance = kNoDistance;
    segment_progress = 0;
    last_lap_time = 0.0f;
    best_lap_time = 0.0f;
    total_race_time = 0.0f;
    lap_start = 0.0f;
    final_place = 0;
    finished = 0;
    last_sent_position = kNoPosition;
    target_time = 0.0f;
}

void qcServerPlayer::ApplyInfo(const qsPlayerInfo& info)
{
    if (blade != nullptr && info.character != profile.character && IsCharacterIndex(info.character)) {
        qcBladeSim* fresh = GetBladeSimTemplates().CreateBladeSim(info.character);
        // Without a new blade the old one stays, yet the record below is still taken.
        if (fresh != nullptr) {
            qsSimState motion;
            blade->GetState(motion);
            fresh->SetState(motion);
            fresh->SetName(BladeNameForCharacter(info.character));
            qcServerTrack* track = blade->track;
            if (track != nullptr) {
                track->RemoveSim(blade);
            }
            qcBladeSim* old = blade;
            AttachBlade(fresh);
            old->Destroy();
            if (track != nullptr) {
                track->AddSim(fresh);
            }
        }
    }
    SetInfo(info);
}
