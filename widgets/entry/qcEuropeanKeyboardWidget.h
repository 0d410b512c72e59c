#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcUnicodeString.h"
#include "gui/qiWidget.h"

class qiMenuAction;

// The two-page on-screen keyboard a new profile is named on: an alphabet
// page and a page of accented capitals, switched by a key on each. Editing
// starts from a proposed text that the first typed character replaces
// (BeginEdit); the screen shows GetText with a gap at the cursor. Blank keys
// of the accents page are crossed, never highlighted.
class qcEuropeanKeyboardWidget : public qiWidget {
    FC_DECLARE_CLASS(qcEuropeanKeyboardWidget);

public:
    struct sKey {
        s32 code = 0;
        s32 width = 0;
        FcUnicodeString label;
    };

    static constexpr s32 kDelete = 0x10000;
    static constexpr s32 kShowAlphabet = 0x10002;
    static constexpr s32 kShowAccents = 0x10003;
    static constexpr s32 kBlank = 0x10004;
    static constexpr s32 kDone = 0x10007;
    static constexpr u32 kRows = 5;
    static constexpr u32 kColumns = 10;
    static constexpr u32 kKeysPerPage = 40;
    static constexpr u32 kPages = 2;
    // The 29 accented capitals in page order (ß between Ø and Ù).
    static constexpr u8 kAccented[29] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
                                         0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD1, 0xD2, 0xD3, 0xD4,
                                         0xD5, 0xD6, 0xD8, 0xDF, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD};

    qcEuropeanKeyboardWidget();
    qcEuropeanKeyboardWidget(const qcEuropeanKeyboardWidget& other) = default;
    ~qcEuropeanKeyboardWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;
    bool OnAccept(int controller, const FsInputControlState* record) override;
    bool OnButtonX(int controller, const FsInputControlState* record) override;

    void BeginEdit(const FcString& preset);
    // The text with one space at the cursor, for the screen to show.
    FcString GetText() const;
    void UpdateSelection();
    bool InsertCharacter(s32 code);
    bool DeleteCharacter();
    void DrawKey(const FcUnicodeString& label, float kx, float ky, float keyWidth, bool highlighted) const;
    void DrawFrame(float left, float top, float w, float h) const;
    void BuildKeys();

    // The code of the highlighted key of the shown page; 0 past the page.
    s32 SelectedCode() const;

    u32 page = 0;
    FcArray<FcArray<sKey>> pages;
    FcString input_text;
    bool replace_on_type = false;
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
