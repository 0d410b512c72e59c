#include "client/hud/qcRaceHud.h"

namespace {
qcRaceHud* g_raceHud = nullptr;
}

qcRaceHud::qcRaceHud() = default;
qcRaceHud::~qcRaceHud() = default;

qcRaceHud* qcRaceHud::Get()
{
    return g_raceHud;
}

void qcRaceHud::Set(qcRaceHud* hud)
{
    g_raceHud = hud;
}

void qcRaceHud::BeginRace(u32, qcTimeTrial*, u8, u32) {}

void qcRaceHud::Update(qcClientPlayer* const[8], float, qcClientPlayer* const[4], u32, u32, float, s32, const FcString&) {}

void qcRaceHud::Draw(u32, const qsDisplayMode&, const FsViewport&, const FsCameraFrame&, u32, u8, u8, float) {}

void qcRaceHud::AddPlayerJoinedMessage(qcClientPlayer*) {}
void qcRaceHud::AddPlayerLeftMessage(qcClientPlayer*, u8) {}
void qcRaceHud::AddEliminatedMessage(qcClientPlayer*) {}
