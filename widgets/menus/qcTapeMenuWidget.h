#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"

class qiMenuAction;

// One square of the tape: an icon by GUI texture number or a picture by
// path, with the texts the tape shows while it is selected.
struct qsTapeMenuEntry {
    static constexpr u32 kIcon = 0;
    static constexpr u32 kPicture = 1;
    // States: the badge drawn over the entry and what accept does.
    static constexpr u32 kHidden = 0;
    static constexpr u32 kLocked = 1;
    static constexpr u32 kNew = 2;
    static constexpr u32 kPlain = 3;
    static constexpr u32 kShaded = 4;
    static constexpr u32 kGold = 5;
    static constexpr u32 kSilver = 6;
    static constexpr u32 kBronze = 7;

    u32 kind = kIcon;
    u32 icon = 0;
    FcString picture;
    qiMenuAction* action = nullptr; // not owned
    FcUnicodeString title;
    FcUnicodeString sub_title;
    FcUnicodeString tag;
    FcString video;
    u32 state = kPlain;
};

// The front end's main chooser: a strip of square entries along the bottom
// of the screen with a pulsing highlight that scrolls the strip one entry at
// a time at its window's edges; the selected entry's title and description
// above it and three button hints below. Entries are drawn oldest (left) to
// newest (right); `selected` counts from the newest, so right lowers it.
class qcTapeMenuWidget : public qiWidget {
    FC_DECLARE_CLASS(qcTapeMenuWidget);

public:
    static constexpr const char* kTextureName = "graphics/gui/tape_menu.fab";
    static constexpr float kStep = 66.0f;
    static constexpr u32 kWindowLast = 7;
    static constexpr int kLeft = 2;
    static constexpr int kRight = 3;

    qcTapeMenuWidget();
    qcTapeMenuWidget(const qcTapeMenuWidget&) = default;
    ~qcTapeMenuWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    // The middle hint as drawn: its text, its button icons named as the
    // player's pad or keys name them.
    FcUnicodeString ShownExtraHint() const;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;
    bool OnAccept(int controller, const FsInputControlState* record) override;
    // The compact form some screens draw instead: smaller entries under the
    // title, no hints, arrows or description.
    virtual void RenderCompact(float dt, int state, float fade);

    void AddIconEntry(u32 icon, qiMenuAction* action, const FcUnicodeString& title, const FcUnicodeString& sub_title,
                      const FcUnicodeString& tag, const FcString& video, u32 state);
    // The path is kept with forward slashes and in lower case.
    void AddPictureEntry(const FcString& picture, qiMenuAction* action, const FcUnicodeString& title,
                         const FcUnicodeString& sub_title, const FcUnicodeString& tag, const FcString& video,
                         u32 state);
    void Clear();
    // 0 titles ascending left to right, 1 higher states left and icons
    // ascending within a state; any other mode leaves the order.
    void Sort(u32 mode);
    // Moves to the entry counted from the left, one press at a time.
    void ScrollTo(u32 index);
    // The caption (text and sub-text) becomes the selected entry's; a
    // hidden entry's is the hidden text. A tape filled anew calls it, so
    // that its caption is never empty or an earlier entry's.
    void ShowSelected();

    u32 GetCount() const { return entries.count; }
    // The entry with selection index i (0 the newest); null past the end.
    qsTapeMenuEntry* RingEntryFromNewest(u32 i);
    const qsTapeMenuEntry* RingEntryFromNewest(u32 i) const;
    // Where the left edge of the strip rests when it is not scrolled.
    static float HomeX();
    // The y of the button hints' line, under the strip.
    static float HintLineY();
    // The widow rule: a single word on the second line pulls the end of the
    // first line down with it.
    static void BalanceLines(FcUnicodeString& first, FcUnicodeString& second);
    // A scroll arrow at its texture's size in the GUI's amber: the left one,
    // or with second the right one.
    static void DrawScrollArrow(float x, float y, bool second);
    // Returns the width drawn.
    float DrawEntry(u32 i, float x, float y, float alpha, bool isSelected, float scaleX, float scaleY);

    bool single_line = true;
    u32 selected = 0;
    u32 cursor = 0;
    // Oldest first: the newest entry is the last.
    FcArray<qsTapeMenuEntry> entries;
    FcString hint_accept;
    FcString hint_back;
    FcString hint_extra;
    bool always_accept_hint = false;
    float tape_x = 0.0f;
    float target_x = 0.0f;
    float tape_speed = 0.0f;
    float highlight = 0.0f;
    float highlight_time = 0.0f;
    u32 window_last = kWindowLast;
    u32 caret = 0;
    bool editing = false;
    float caret_time = 0.0f;

private:
    void Added(const qsTapeMenuEntry& entry);
    void QueueVideo(const FcString& video, bool onlyWhenIdle);
    void DrawBackground(float fade);
};
