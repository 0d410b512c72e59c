#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "screens/base/qcScreenBase.h"
#include "services/resource/FcResourcePtr.h"

class FiTextureImage;

// One piece of the credits: a line, a highlighted line or a picture.
struct qsCreditElement {
    static constexpr u32 kPlain = 0;
    static constexpr u32 kHighlighted = 1;
    static constexpr u32 kPicture = 2;

    u32 kind = kPlain;
    FcString text;
    // Null for a picture that could not be loaded.
    FcResourcePtr picture;

    FiTextureImage* Picture() const;
};

// The credits: a text file named by the language's text "gui_credits_file",
// its lines and pictures scrolling up over the screen while the credits'
// music plays. The screen leaves when everything has passed the top edge,
// or on A or B; the menus' music then comes back.
class qcCreditsScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcCreditsScreen);

public:
    static constexpr float kScrollSpeed = 45.0f;
    // A larger credits file is refused (and named on standard error).
    static constexpr u32 kMaxFileSize = 256 * 1024;
    static constexpr u32 kTextLimit = 512;
    static constexpr float kHintFadeRows = 12.0f;

    qcCreditsScreen() = default;
    qcCreditsScreen(const qcCreditsScreen&) = delete;
    qcCreditsScreen& operator=(const qcCreditsScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override { return false; }
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;

    // Reads the language's credits file into elements (none when no volume
    // has it or it is too large). A file that is missing, empty, too large,
    // unreadable or holds bytes that are no text is said on standard error.
    void LoadCredits();
    // The elements of a credits text: a carriage return, a line feed, a
    // carriage return and line feed, and the end of the text each end a
    // line; only the characters 0x20 to 0x7F are kept. A line starting "*"
    // is highlighted; one starting "<img>" (after the "*") is a picture by
    // the rest of its name.
    static void ParseCredits(const u8* bytes, u32 size, FcArray<qsCreditElement>& out);
    // The height all the elements take.
    float TotalHeight() const;
    // How much of an element (its top and height) shows over the hint's
    // rows: 0 while its foot is below their top, rising to 1 over
    // kHintFadeRows above it.
    static float ClearOfHint(float top, float height, float hintTop);

    FcArray<qsCreditElement> elements;
    float scroll_y = 0.0f;
    float end_y = 0.0f;
    // Set once the screen has asked to leave (an empty text ends at 0 too).
    bool leaving = false;
};
