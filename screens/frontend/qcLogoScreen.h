#pragma once

#include "screens/base/qcScreenBase.h"

// The first screen: the region's start-up films one after the other on the
// GUI's video queue, each but the legal notice skippable with A, then the
// title screen once nothing is left to play. It draws nothing itself: the
// GUI draws the playing film behind every screen.
class qcLogoScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcLogoScreen);

public:
    // A skip is taken only this long after the entry or the last skip.
    static constexpr float kSkipGate = 0.7f;

    qcLogoScreen() = default;
    qcLogoScreen(const qcLogoScreen&) = delete;
    qcLogoScreen& operator=(const qcLogoScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override { return false; }
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override { return false; }
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;

    // The films of a region in playing order, and whether each may be
    // skipped; the count is answered.
    struct sFilm {
        const char* name;
        bool interruptible;
    };
    static u32 GetFilms(u32 region, const sFilm*& films);

    float elapsed_time = 0.0f;
};
