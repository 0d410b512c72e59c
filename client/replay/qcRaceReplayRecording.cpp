// What the session records into a race recording besides its frames: the
// players and, once the race ends, their lap records.
#include "client/replay/qcRaceReplay.h"

#include "client/session/qcClientPlayer.h"

void qcRaceReplay::AddPlayer(const qiPlayer& source)
{
    qcClientPlayer* copy = qcClientPlayer::Create();
    if (copy == nullptr) {
        return;
    }
    copy->pid = source.pid;
    copy->SetInfo(source.profile);
    copy->control_method = source.control_method;
    if (players.Add(copy) == nullptr) {
        copy->Destroy();
    }
}

void qcRaceReplay::StoreLapData(const qcClientPlayer& source)
{
    for (u32 i = 0; i < players.count; ++i) {
        qcClientPlayer* player = CastObject<qcClientPlayer>(players.items[i]);
        if (player == nullptr || player->pid != source.pid) {
            continue;
        }
        player->lap_data = source.lap_data;
        player->lap_times.Push(source.lap_data.last_lap_time);
    }
}
