#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "gui/qiWidget.h"

class qcStatusBarWidget;
class qcYoke;

// The GUI's modal message box: a framed panel in the middle of the screen
// with a title, an optional picture (a GUI icon or a blade preview), a
// word-wrapped body and a line of button prompts. A notice has button A, a
// question A and B, and a progress box no button but an optional bar; it
// answers by itself once its work is done. The GUI manager owns the open box,
// draws it over everything and routes its answers to the screen.
class qcMessageWidget : public qiWidget {
    FC_DECLARE_CLASS(qcMessageWidget);

public:
    static constexpr u32 kNotice = 0;
    static constexpr u32 kProgress = 1;
    static constexpr u32 kQuestion = 2;
    static constexpr u32 kNoPicture = 0;
    static constexpr u32 kIconPicture = 1;
    static constexpr u32 kPreviewPicture = 2;
    // Answers of PollAnswer.
    static constexpr int kFirstButton = 0;
    static constexpr int kSecondButton = 1;
    static constexpr int kNoAnswer = 2;
    // A progress box stays at least this long.
    static constexpr float kMinimumProgressTime = 3.0f;
    static constexpr float kPictureHeight = 150.0f;

    qcMessageWidget();
    // A copy gets its own bar.
    qcMessageWidget(const qcMessageWidget& other);
    ~qcMessageWidget() override;

    void ShowNotice(const FcString& title, const FcString& text, const FcString& buttonLabel, u32 picture, u32 icon,
                    u32 preview, bool narrow);
    void ShowQuestion(const FcString& title, const FcString& text, const FcString& firstLabel,
                      const FcString& secondLabel, u32 picture, u32 icon, u32 preview, bool narrow);
    void ShowProgress(const FcString& title, const FcString& text, bool withBar, u32 picture, u32 icon, u32 preview);

    // 0 first button (or a finished progress box), 1 second, 2 none. A
    // question pressed A and B at once answers 1.
    int PollAnswer(const qcYoke& controls) const;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;

    u32 kind = kNotice;
    u32 picture = kNoPicture;
    FcString title;
    FcArray<FcString> lines;
    FcString first_label;
    FcString second_label;
    // The answers' line as drawn: each button's icon and its label, the
    // icons named as keys while the keyboard is the pad.
    FcString PromptText() const;
    u32 icon = 0;
    u32 preview = 0;
    float elapsed = 0.0f;
    qcStatusBarWidget* bar = nullptr;  // owned
};
