// The race heads-up display: one object for the whole race, from track load
// to race unload, updated once a frame and drawn once per local view.
#pragma once

#include "core/string/FcString.h"
#include "core/CoreTypes.h"

class qcClientPlayer;
class qcTimeTrial;
struct FsCameraFrame;
struct FsViewport;
struct qsDisplayMode;

class qcRaceHud {
public:
    qcRaceHud();
    qcRaceHud(const qcRaceHud&) = delete;
    qcRaceHud& operator=(const qcRaceHud&) = delete;
    ~qcRaceHud();

    // The process-wide HUD the client session creates at track load and
    // destroys at race unload; null when there is none.
    static qcRaceHud* Get();
    static void Set(qcRaceHud* hud);

    void BeginRace(u32 lapCount, qcTimeTrial* timeTrial, u8 winnerStyle, u32 trackIndex);
    void Update(qcClientPlayer* const players[8], float frameTime, qcClientPlayer* const viewPlayers[4], u32 viewCount,
                u32 racersRunning, float countdown, s32 resultCharacter, const FcString& resultName);
    void Draw(u32 viewIndex, const qsDisplayMode& displayMode, const FsViewport& view, const FsCameraFrame& camera,
              u32 hudDetail, u8 ghostVisible, u8 greyAI, float fade);

    void AddPlayerJoinedMessage(qcClientPlayer* player);
    void AddPlayerLeftMessage(qcClientPlayer* player, u8 leftSession);
    void AddEliminatedMessage(qcClientPlayer* player);
};
