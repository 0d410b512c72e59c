/*
 * Shows and changes the button layout of the controller on one port, and holds three free drawing
 * helpers, of which the toggle widget also uses StepOptionPulse. OnDirection and Render each look
 * the controller up through FindController, so no pointer to it is kept between calls. OnDirection
 * stores the new choice in `configuration` and passes it to the controller. Render reads it back
 * through LabelRow, and that one row picks the name, the picture and the labels. Update moves the
 * pulse that Render hands to the selector arrows.
 */
#include "widgets/options/qcControllerConfigWidget.h"

#include "client/input/qiInputController.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "gui/qsScreenMetrics.h"
#include "services/input/FiInputController.h"
#include "services/resource/FiResource.h"
#include "widgets/WidgetSupport.h"

FC_DEFINE_CLASS(qcControllerConfigWidget, qiWidget, GetGameModule) {}

// Indexed by the same slot as the columns of ControllerActionLabels, so both tables must keep one
// order. Slots 0 to 6 run down the left side, 7 and 8 sit either side of the centre at the top,
// and 9 to 13 run down the right.
const qcControllerConfigWidget::sLabelSlot qcControllerConfigWidget::kLabelSlotPlaces[kLabelSlots] = {
    {-123, 48, true},  {-123, 65, true},  {-123, 82, true}, {-123, 106, true}, {-123, 123, true},
    {-123, 142, true}, {-123, 160, true}, {-33, 16, true},  {37, 16, false},   {121, 55, false},
    {121, 73, false},  {121, 91, false},  {121, 109, false}, {121, 127, false},
};

// A column shows what one control does in each configuration: slot 7 is the brake in row 0 and
// gear down in rows 1 and 2. The rows must follow the order of the controller's own
// configurations, as one index serves both.
const char* const qcControllerConfigWidget::ControllerActionLabels[kConfigurations][kLabelSlots] = {
    {nullptr, nullptr, "action_steer", nullptr, "action_pause", "action_gesture", "action_glance", "action_brake",
     "action_throttle", "action_repair", "action_power", "action_gear_up", "action_gear_down",
     "action_cycle_camera"},
    {"action_throttle", "action_brake", "action_steer", nullptr, "action_pause", "action_gesture", "action_glance",
     "action_gear_down", "action_gear_up", "action_repair", nullptr, nullptr, "action_power",
     "action_cycle_camera"},
    {nullptr, nullptr, "action_steer", nullptr, "action_pause", "action_gesture", "action_glance", "action_gear_down",
     "action_gear_up", "action_repair", "action_power", "action_brake", "action_throttle", "action_cycle_camera"},
};

namespace {

constexpr u32 kSmallFont = 3;

} // namespace

void DrawOptionBand(const qiWidget& widget, float left, float top, float w, float h, float tabWidth)
{
    static const int kStretchLeft[4] = {0, 1, 0, 1};
    static const int kAsStored[4] = {0, 1, 2, 3};
    static const int kStretchRight[4] = {2, 3, 2, 3};
    static const int kMirrored[4] = {2, 3, 0, 1};
    // Half of the width left over by the tab and its two slopes goes on each side. With w 380 and
    // tabWidth 100, a is left + 76 and the tab runs from left + 140 to left + 240, centred on left
    // + 190.
    const float a = left + ((w - 128.0f) - tabWidth) * 0.5f;
    const float displayWidth = static_cast<float>(qsScreenMetrics::Get().display_mode.width);
    const float bottom = top + h;
    // Neighbouring pieces share an edge, so the band has no gap between 0 and the display's right
    // edge. A table that repeats a pair of corners, such as 0, 1, 0, 1, stretches one edge of the
    // texture over its piece; the slopes use all four corners, the right one mirrored.
    const struct {
        float x0, x1;
        const int* corners;
    } pieces[5] = {
        {0.0f, a, kStretchLeft},
        {a, a + 64.0f, kAsStored},
        {a + 64.0f, a + 64.0f + tabWidth, kStretchRight},
        {a + 64.0f + tabWidth, a + 128.0f + tabWidth, kMirrored},
        {a + 128.0f + tabWidth, displayWidth, kStretchLeft},
    };
    for (const auto& piece : pieces) {
        widget.DrawTextureQuad(piece.x0, top, piece.x1, bottom, piece.corners, widget.alpha, 1.0f, 1.0f, 1.0f,
                               nullptr);
    }
}

void StepOptionPulse(bool focused, float dt, float& pulseTime, float& pulse)
{
    if (focused) {
        pulseTime += dt;
        pulse = OptionPulse(pulseTime);
    } else {
        // pulseTime is kept, so the pulse goes on from where it stopped when the focus returns.
        pulse = 1.0f;
    }
}

void DrawOptionName(const qiWidget& widget, const FcUnicodeString& name, float nameWidth, float pulse, float fade)
{
    const float halfHeight = static_cast<float>(widget.height / 2);
    DrawWide(GetGameFonts().Get(kSmallFont), widget.x, widget.y + halfHeight - 45.0f, name, FcFont::kAlignCentre);
    // The arrows span 50 more than the name, 25 on each side, so they move outwards with a longer
    // name.
    DrawSelectorArrows(kGuiAmber, widget.x - (nameWidth + 50.0f) * 0.5f, widget.y + halfHeight - 39.0f,
                       nameWidth + 50.0f, 15.0f, pulse * fade, true, true);
}

qcControllerConfigWidget::qcControllerConfigWidget()
{
    // The order matters: DrawPicture takes index 1 for configuration 1 and index 0 for the others.
    pictures.Add(187);
    pictures.Add(188);
    const u32 centre = qsScreenMetrics::Get().width / 2;
    x = static_cast<float>(centre);
    // The middle of the panel, not its top: Render takes half the height off, which puts the top
    // edge at 182 - 128 = 54.
    y = 182.0f;
    width = 380;
    height = 256;
    start[0] = end[0] = centre;
    start[1] = end[1] = 182;
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/controller_config_background.fab");
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
}

qcControllerConfigWidget::~qcControllerConfigWidget() = default;

u32 qcControllerConfigWidget::LabelRow() const
{
    // Tested before the cast, since a negative value made unsigned would be huge and land in the
    // last row instead of the first.
    if (configuration < 0) {
        return 0;
    }
    return static_cast<u32>(configuration) < kConfigurations ? static_cast<u32>(configuration) : kConfigurations - 1;
}

qiInputController* qcControllerConfigWidget::FindController() const
{
    for (u32 i = 0; i < qcGUI::kLocalRecords; ++i) {
        const qsLocalPlayer* local = LocalPlayerOfWidget(*this, i);
        if (local == nullptr) {
            // A missing player ends the search, so records after the first gap are not looked at.
            return nullptr;
        }
        qiInputController* controller = local->controller;
        if (controller != nullptr && controller->device != nullptr && controller->device->GetPort() == port) {
            return controller;
        }
    }
    return nullptr;
}

void qcControllerConfigWidget::Update(float dt, int state, float fade)
{
    StepOptionPulse(focused, dt, pulse_time, pulse);
    qiWidget::Update(dt, state, fade);
}

bool qcControllerConfigWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    qiInputController* controller = FindController();
    if (controller == nullptr || (direction != 2 && direction != 3)) {
        return false;
    }
    // Wrapped by the rows of the label table as well as by the controller's
    // count, so the labels shown always belong to the configuration chosen.
    u32 n = controller->GetConfigurationCount();
    n = n < kConfigurations ? n : kConfigurations;
    if (n == 0) {
        return false;
    }
    // Steps from the clamped row, not the stored value. With n 3, left from 0 gives -1 and wraps
    // to 2; with n 2 and a stored 2, right gives 3 and wraps to 0.
    const s32 current = static_cast<s32>(LabelRow());
    s32 c = direction == 2 ? current - 1 : current + 1;
    if (c < 0 || c >= static_cast<s32>(n)) {
        c = direction == 2 ? static_cast<s32>(n) - 1 : 0;
    }
    configuration = c;
    controller->SelectConfiguration(static_cast<u32>(c));
    return true;
}

void qcControllerConfigWidget::DrawPicture(float centreX, float top, float scale, float pictureAlpha) const
{
    const u32 k = LabelRow() == 1 ? 1 : 0;
    qcGUIMediaManager* media = GetGUIMediaManager();
    if (k >= pictures.count || media == nullptr) {
        return;
    }
    // At Render's scale of 1.4 the picture is 235.2 by 179.2, and its left edge lies 117.6 left of
    // centreX.
    media->DrawIcon(pictures[k], centreX - (168.0f * scale) / 2.0f, top, 168.0f * scale, 128.0f * scale,
                    pictureAlpha, 1.0f, 1.0f, 1.0f, 0);
}

void qcControllerConfigWidget::Render(float, int, float fade)
{
    qiInputController* controller = FindController();
    FcFont* font = GetGameFonts().Get(kSmallFont);
    SetFontColour(font, 1.0f, 1.0f, 1.0f);
    SetFontAlpha(font, fade);
    if (controller == nullptr) {
        const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
        DrawWide(font, static_cast<float>(mode.width / 2), static_cast<float>(mode.height / 2),
                 LocalisedWide(FcString("options_no_controller")), FcFont::kAlignCentre);
        return;
    }
    const float left = x - static_cast<float>(width / 2);
    const float top = y - static_cast<float>(height / 2);
    const u32 row = LabelRow();
    const FcUnicodeString name = LocalisedWide(controller->GetConfiguration(row).name);
    const float w = MeasureWide(font, name);
    // The band goes first because the name, picture and labels lie over it. Its tab is 20 wider
    // than the measured name.
    DrawOptionBand(*this, left, top, static_cast<float>(width), static_cast<float>(height), w + 20.0f);
    DrawOptionName(*this, name, w, pulse, fade);
    DrawPicture(x, top + 38.0f, 1.4f, fade);
    for (u32 slot = 0; slot < kLabelSlots; ++slot) {
        const char* key = ControllerActionLabels[row][slot];
        const sLabelSlot& place = kLabelSlotPlaces[slot];
        DrawWide(font, x + place.x, top + place.y, LocalisedWide(FcString(key != nullptr ? key : "")),
                 place.right_aligned ? FcFont::kAlignRight : 0);
    }
}
