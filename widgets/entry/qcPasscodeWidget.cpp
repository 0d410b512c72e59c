/*
 * Gathers button presses as codes in entered, with Add as the gate that refuses a fifth. Accept
 * fills the remaining places with kNone and sets submitted, after which TakePresses translates the
 * codes through PasscodeValue, wipes them and clears the entry. Update and back also end in Clear,
 * so every restart takes the same path. Drawing reads just the count of entries, not their codes.
 */
#include "widgets/entry/qcPasscodeWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "gui/GuiSprites.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsLocalPlayer.h"
#include "gui/qsScreenMetrics.h"
#include "services/resource/FiResource.h"
#include "widgets/WidgetSupport.h"

#include <cmath>

FC_DEFINE_CLASS(qcPasscodeWidget, qiWidget, GetGameModule) {}

qcPasscodeWidget::qcPasscodeWidget()
{
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    start[0] = end[0] = metrics.width / 2;
    start[1] = end[1] = metrics.height / 2;
    x = static_cast<float>(start[0]);
    y = static_cast<float>(start[1]);
    width = 240;
    height = 120;
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
}

qcPasscodeWidget::~qcPasscodeWidget() = default;

u8 qcPasscodeWidget::PasscodeValue(s32 code)
{
    // Indexed by button code, so its order must follow the enum: kUp is 6 and yields 1, while
    // kNone is 8 and yields 0.
    static constexpr u8 kValues[9] = {5, 6, 9, 10, 3, 4, 1, 2, 0};
    return code >= 0 && code < 9 ? kValues[code] : 0;
}

void qcPasscodeWidget::Clear()
{
    entered = FcArray<s32>();
    submitted = false;
}

bool qcPasscodeWidget::Add(s32 code)
{
    // An entry padded by OnAccept is full as well, so further presses are refused until Clear
    // runs.
    if (entered.count >= kLength) {
        return false;
    }
    return entered.Add(code) != nullptr;
}

bool qcPasscodeWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    // Indexed by direction: 2 adds kLeft, 4 adds kLeftTrigger.
    static constexpr s32 kByDirection[6] = {kUp, kDown, kLeft, kRight, kLeftTrigger, kRightTrigger};
    if (direction < 0 || direction > 5) {
        return false;
    }
    return Add(kByDirection[direction]);
}

bool qcPasscodeWidget::OnButtonX(int, const FsInputControlState*)
{
    return Add(kX);
}

bool qcPasscodeWidget::OnButtonY(int, const FsInputControlState*)
{
    return Add(kY);
}

bool qcPasscodeWidget::OnAccept(int, const FsInputControlState*)
{
    submitted = true;
    while (entered.count < kLength) {
        // A failed append leaves the count as it was, so without the break this loop would not
        // end.
        if (entered.Add(kNone) == nullptr) {
            break;
        }
    }
    return true;
}

bool qcPasscodeWidget::OnBack(int, const FsInputControlState*)
{
    Clear();
    return true;
}

bool qcPasscodeWidget::MatchesCode() const
{
    // A short or padded entry never matches: an empty entry must not unlock
    // an account.
    if (entered.count != kLength) {
        return false;
    }
    for (u32 i = 0; i < kLength; ++i) {
        const u8 value = PasscodeValue(entered[i]);
        // Zero is rejected before the comparison, so a filler cannot match a stored 0.
        if (value == 0 || value != account.pass_code[i]) {
            return false;
        }
    }
    return true;
}

void qcPasscodeWidget::TakePresses(u8 (&out)[kLength])
{
    // Runs before the wipe and writes all four places: kUp then kX gives 1, 5, 0, 0.
    for (u32 i = 0; i < kLength; ++i) {
        out[i] = i < entered.count ? PasscodeValue(entered[i]) : 0;
    }
    // Overwritten before the storage goes back to the heap.
    volatile s32* presses = entered.items;
    for (u32 i = 0; i < entered.count; ++i) {
        // Storing through the volatile pointer keeps the compiler from dropping these writes as
        // dead.
        presses[i] = kNone;
    }
    Clear();
}

void qcPasscodeWidget::Update(float, int, float)
{
    // The white button of any local controller starts the entry again.
    for (u32 i = 0; i < qcGUI::kLocalRecords; ++i) {
        const qsLocalPlayer* record = LocalPlayerOfWidget(*this, i);
        if (record == nullptr) {
            // A missing record ends the scan, whereas a record without a controller is merely
            // skipped.
            return;
        }
        const qsLocalPlayer& local = *record;
        if (local.controller == nullptr) {
            continue;
        }
        const FsInputControlState& white = local.yoke.menu_white;
        // Both fields are needed, so a button held down with changed at 0 does not clear again.
        if (white.pressed == 1 && white.changed != 0) {
            Clear();
        }
    }
}

void qcPasscodeWidget::Render(float, int, float fade)
{
    alpha = fade;
    DrawSlots();
}

void qcPasscodeWidget::DrawSlots() const
{
    qcGUIMediaManager* media = GetGUIMediaManager();
    if (media == nullptr) {
        return;
    }
    const float left = x - static_cast<float>(width) / 2.0f;
    const float top = y - static_cast<float>(height) / 2.0f;
    // At width 240 the gap is floor(40 / 3) = 13 and the step 63, so four slots span 3 * 63 + 50 =
    // 239.
    const float step = std::floor((static_cast<float>(width) - 200.0f) / 3.0f) + 50.0f;
    // Without its picture a piece is left out rather than drawn as a block.
    FiTextureImage* marker = media->GetTexture(kMarkerTexture);
    FiTextureImage* outline = media->GetTexture(kOutlineTexture);
    // Fillers count too, so a padded entry shows four markers.
    for (u32 i = 0; marker != nullptr && i < entered.count && i < kLength; ++i) {
        DrawFadedQuad(0, marker, left + static_cast<float>(i) * step, top, 50.0f, 50.0f,
                      alpha, 1.0f, 1.0f, 1.0f);
    }
    for (u32 i = 0; outline != nullptr && i < kLength; ++i) {
        DrawFadedQuad(0, outline, left + static_cast<float>(i) * step, top, 50.0f, 70.0f,
                      alpha, kGuiAmber[0], kGuiAmber[1], kGuiAmber[2]);
    }
}
