#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "screens/base/qcScreenBase.h"
#include "services/resource/FcResourcePtr.h"

// The title screen after the start-up films: a background film (the next
// of four on each entry), the logo and a blinking "press start" over the
// GUI music. The first controller that presses A or START runs the menus and
// the profile screen follows; left alone for a minute, one of the disc's
// attract recordings plays as a replay, after which the screen is entered
// again.
class qcStartScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcStartScreen);

public:
    // The blinking "press start" line, its button named as the player sees it.
    static FcString PromptText();
    static constexpr float kAttractDelay = 60.0f;
    static constexpr float kBlinkTime = 0.5f;

    qcStartScreen();
    qcStartScreen(const qcStartScreen&) = delete;
    qcStartScreen& operator=(const qcStartScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override { return true; }
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override { return false; }
    void OnEnter(qcGUIVideoQueue* videos) override;

    // Plays the next attract recording found under "attract/" on every file
    // volume; false (nothing done) when none is found or it cannot start.
    bool StartAttractMode();
    // The recordings StartAttractMode chooses from, volume by volume.
    static void ListAttractRecordings(FcArray<FcString>& paths);

    FcResourcePtr logo_texture;
    float idle_time = 0.0f;
    FcArray<FcString> background_videos;
    u32 background_index = 0;
    float blink_time = 0.0f;
    bool prompt_visible = true;
    u32 attract_index = 0;
};
