#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"
#include "server/race/qsOnlinePlayerInfo.h"

// The four-button pass code of an online account: directions, triggers, X
// and Y add a button; A completes the entry (padding it to four), B or the
// white button of any local controller start again. Only how many buttons
// were entered is shown, never which; after A the owning screen takes the
// entry (TakePresses) for the online service, which alone knows the code.
class qcPasscodeWidget : public qiWidget {
    FC_DECLARE_CLASS(qcPasscodeWidget);

public:
    // Button codes of the entry.
    enum : s32 {
        kX = 0,
        kY = 1,
        kLeftTrigger = 2,
        kRightTrigger = 3,
        kLeft = 4,
        kRight = 5,
        kUp = 6,
        kDown = 7,
        kNone = 8,
    };
    static constexpr u32 kLength = 4;
    // GUI textures of an entered position's marker and of a slot's outline.
    static constexpr u32 kMarkerTexture = 191;
    static constexpr u32 kOutlineTexture = 21;

    qcPasscodeWidget();
    qcPasscodeWidget(const qcPasscodeWidget& other) = default;
    ~qcPasscodeWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;
    bool OnAccept(int controller, const FsInputControlState* record) override;
    bool OnBack(int controller, const FsInputControlState* record) override;
    bool OnButtonY(int controller, const FsInputControlState* record) override;
    bool OnButtonX(int controller, const FsInputControlState* record) override;

    // True only for four entries that are all real buttons matching the
    // account's four stored values in order.
    bool MatchesCode() const;
    // The entry as the online service's button values (0 for the filler and
    // for positions not entered), to hand to the service's check; the entry
    // is wiped and emptied, so no press outlives the hand-over.
    void TakePresses(u8 (&out)[kLength]);
    void DrawSlots() const;
    // Empties the entry and its storage; not submitted.
    void Clear();

    // The online service's value of a button code; 0 for the filler and
    // any code outside the table.
    static u8 PasscodeValue(s32 code);

    FcArray<s32> entered;
    bool submitted = false;
    qsOnlinePlayerInfo account;

private:
    bool Add(s32 code);
};
