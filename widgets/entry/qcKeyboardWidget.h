#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"
#include "widgets/entry/qsKeyboardKey.h"

class qiMenuAction;

// A single-page on-screen keyboard for a short upper-case text: digits,
// letters, two cursor keys, delete, space and done on a grid of five rows
// and ten columns. The widget edits input_text and cursor but does not show
// them; the owning screen does, and reads the text when on_done runs.
class qcKeyboardWidget : public qiWidget {
    FC_DECLARE_CLASS(qcKeyboardWidget);

public:
    static constexpr u32 kRows = 5;
    static constexpr u32 kColumns = 10;
    static constexpr u32 kKeyCount = 41;
    // A text must measure below this in game font 2.
    static constexpr float kTextWidthLimit = 145.0f;
    // The highlight stays solid this long after a move, then pulses.
    static constexpr float kSolidHighlight = 0.15f;
    // The pulsing highlight's least strength (of the widget's alpha).
    static constexpr float kPulseFloor = 0.4f;

    qcKeyboardWidget();
    qcKeyboardWidget(const qcKeyboardWidget& other) = default;
    ~qcKeyboardWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;
    bool OnAccept(int controller, const FsInputControlState* record) override;
    bool OnButtonX(int controller, const FsInputControlState* record) override;

    void UpdateSelection();
    bool InsertCharacter(s32 code);
    bool DeleteCharacter();
    bool MoveCursor(s32 code);
    void DrawKey(const FcString& label, float kx, float ky, float keyWidth, bool highlighted) const;
    // The widget frame whose inner bottom edge lies 10 pixels lower.
    void DrawFrame(float left, float top, float w, float h) const;
    void BuildKeys();

    FcArray<qsKeyboardKey> keys;
    FcString input_text;
    u32 cursor = 0;
    qiMenuAction* on_done = nullptr;  // not owned
    u32 row = 0;
    u32 column = 0;
    u32 selected_key = 0;
    float idle_time = 1.0f;
    float pulse = 0.0f;

    // Shared by every keyboard of this class.
    static float pulse_clock;
};

// What both keyboards share: the cursor moves of the triggers, the width
// rule of an insertion, the key caps and the hint line.
namespace keyboard {

// The text with the character inserted at the cursor when it still measures
// below the limit in game font 2; false (nothing changed) otherwise.
bool Insert(FcString& text, u32& cursor, s32 code);
// Removes the character before the cursor; false at 0.
bool Delete(FcString& text, u32& cursor);
// The cap, the highlight (twice) and the label of one key.
void DrawKeyCap(const qiWidget& widget, const u16* label, float kx, float ky, float keyWidth, bool highlighted,
                float idleTime, float pulse);
// The frame, then the hint line under it.
void DrawPanelAndHint(const qiWidget& widget, float fade);
// The highlight's alpha factor from the class's pulse clock.
float Pulse(float clock);
// 'a' to 'z' upper-cased; every other byte kept.
char UpperCase(char c);

} // namespace keyboard
