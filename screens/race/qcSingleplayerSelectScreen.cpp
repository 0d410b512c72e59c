/*
 * Runs a two-stage menu over 3D previews of a blade and its pilot: the first accept gives the
 * client a character and swaps the tape to the gears list, the second gives it the gears choice
 * and moves on. The list in use (menu_stage) and the view (view_mode) are separate, so the pilot
 * can be accepted from either view. Input handlers mostly set flags and starting values; Update
 * then eases the shared angles and camera positions, and PreRender draws from them. The selected
 * entry's key text ties the menu to the display records. OnEnter has to run first, since it
 * creates the statistics widgets and fills the tape.
 */
#include "screens/race/qcSingleplayerSelectScreen.h"

#include "client/app/qcClientApp.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcTransform.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/ScalarHelpers.h"
#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsLocalPlayer.h"
#include "screens/progress/qcProgress.h"
#include "screens/race/qcRaceSetupLink.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcBladeStatisticsWidget.h"

#include <numbers>

FC_DEFINE_CLASS(qcSingleplayerSelectScreen, qcPlayerSelectScreen, GetGameModule) {}

namespace {

constexpr u32 kScreenEventSelect = qcGUI::kScreenEventSelect;
constexpr u32 kScreenTrackSelect = qcGUI::kScreenTrackSelect;
constexpr u32 kScreenRaceSelect = qcGUI::kScreenRaceSelect;
constexpr s32 kChampionship = 24;
constexpr s32 kTimeTrial = 25;
constexpr u32 kAutoGearsIcon = 56;
constexpr u32 kManualGearsIcon = 55;
// Serves both as the snap distance in Ease and as the point where UpdateMotion declares the return
// to the pilot view finished.
constexpr float kTolerance = 0.02f;

float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// Eases value toward target as the preview's moves do: accelerating and
// braking at 2 per second squared, snapping within 0.02.
void Ease(float& rate, float& value, float target, float dt)
{
    ApproachTarget(rate, value, target, dt, 2.0f, 2.0f, 0.0f, 1e30f, kTolerance, 1e30f);
    // The blends in UpdateMotion and the flip angle expect 0 to 1; an overshoot to 1.01 would
    // carry the camera or the roll past its end position.
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Corrects by one turn at most, which is enough for its caller: a flip moves roll by no more than
// 180 from a start within 0 to 360. For example 90 - 180 = -90 becomes 270, and 270 + 180 = 450
// becomes 90. Exactly 360 is left as it is.
float Wrap360(float angle)
{
    if (angle > 360.0f) {
        angle -= 360.0f;
    }
    if (angle < 0.0f) {
        angle += 360.0f;
    }
    return angle;
}

// The shaded floor under the blade: from 0.4 of the height to the bottom,
// near black above, a dim blue below.
void DrawFloor(FiGraphicsDevice* device, float width, float height)
{
    if (device == nullptr) {
        return;
    }
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(device->GetViewport(), FcTransform());
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleStrip, FsPrimitiveList::kBlendAlpha);
    // On a 480 high screen the floor starts at 192. The four corners go in as a strip, left pair
    // then right pair, each preceded by its own colour so that the shade runs from top to bottom.
    const float top = 0.4f * height;
    constexpr float kDepth = 0.5f;
    batch.SetColour(0.0075f, 0.0075f, 0.01f, 1.0f);
    batch.AddVertex(0.0f, top, kDepth);
    // The bottom edge is 0.8 opaque, so a fifth of the mirrored blade that PreRender drew
    // beforehand shows through there; the top edge, at full opacity, covers it.
    batch.SetColour(0.15f, 0.15f, 0.2f, 0.8f);
    batch.AddVertex(0.0f, height, kDepth);
    batch.SetColour(0.0075f, 0.0075f, 0.01f, 1.0f);
    batch.AddVertex(width, top, kDepth);
    batch.SetColour(0.15f, 0.15f, 0.2f, 0.8f);
    batch.AddVertex(width, height, kDepth);
    batch.Flush();
    batch.End();
}

// A null entry counts as not shown, so callers can pass the ring lookup of an empty tape straight
// in.
bool IsShown(const qsTapeMenuEntry* entry)
{
    return entry != nullptr && entry->state != qsTapeMenuEntry::kHidden;
}

}  // namespace

FcMatrix3x3 PreviewRotation(float yaw, float pitch, float roll)
{
    FcQuaternion q;
    q.SetFromEuler(Radians(yaw), Radians(pitch), Radians(roll));
    FcMatrix3x3 m;
    q.ToMatrix(m);
    return m;
}

qcSingleplayerSelectScreen::qcSingleplayerSelectScreen()
{
    // The order of the two AddWidget calls matters: the title takes slot 0 and the tape slot 1,
    // which is where Tape() looks for it.
    qcTitleWidget* title = qcTitleWidget::Create();
    if (title != nullptr) {
        title->SetText(FcString("player_title"));
        AddWidget(title);
    }
    AddWidget(qcTapeMenuWidget::Create());
    pilot_menu_memory.scroll = gears_menu_memory.scroll = qcTapeMenuWidget::HomeX();
}

qcSingleplayerSelectScreen::qcSingleplayerSelectScreen(const qcSingleplayerSelectScreen& other) = default;

qcSingleplayerSelectScreen::~qcSingleplayerSelectScreen()
{
    // These widgets are not in the screen's own widget list, so they are destroyed here. OnEnter
    // stores a null where a widget could not be created, hence the test.
    for (qcBladeStatisticsWidget* widget : statistics_widgets) {
        if (widget != nullptr) {
            widget->Destroy();
        }
    }
}

// Null when slot 1 is missing or holds another class, so callers test the result before using it.
qcTapeMenuWidget* qcSingleplayerSelectScreen::Tape() const
{
    return widgets.count > 1 ? CastObject<qcTapeMenuWidget>(widgets[1]) : nullptr;
}

// The key is a blade folder only while the pilot list is up. The gears list has the keys "on" and
// "off", which is why PreRender looks up chosen_blade in that stage.
const qsBladeDisplayInfo* qcSingleplayerSelectScreen::SelectedRecord() const
{
    const qcTapeMenuWidget* tape = Tape();
    const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    return entry != nullptr ? qcDisplayMaps::FindBlade(TapeEntryKeyText(*entry)) : nullptr;
}

// The bar animation is shared by all the statistics widgets, so one test covers whichever is on
// screen. Values from 1 to 3 give false and hold back pilot changes and flips.
bool qcSingleplayerSelectScreen::BarsIdleOrFinished() const
{
    const u32 finished = qcBladeStatisticsWidget::GetAnimation().finished;
    return finished == 0 || finished == 4;
}

// Puts back the pilot view at rest. The angles and positions are those the blend in UpdateMotion
// gives at t = 0 (camera -2, 2, 16, reflection height 2 - 4 = -2, pitch 10), so a change to one
// place needs the same change in the other, or the picture jumps when a move begins.
void qcSingleplayerSelectScreen::ResetPreview()
{
    yaw = roll = 0.0f;
    pitch = 10.0f;
    transition = transition_rate = 0.0f;
    transitioning = false;
    view_mode = kPilotView;
    blade_camera = FcVector{-2.0f, 2.0f, 16.0f};
    pilot_position = FcVector{0.0f, 0.0f, 0.0f};
    reflection_camera = FcVector{-2.0f, -2.0f, 16.0f};
    yaw_start = 0.0f;
    blade_view_yaw = -90.5f;
    flip_progress = 0.0f;
    flipped = false;
    qcBladeStatisticsWidget::ResetBarAnimation();
    menu_stage = kPilotMenu;
}

// Does nothing during a flip. UpdateMotion works out roll from flip_start_roll and the progress,
// so taking a new start halfway would make the blade jump.
void qcSingleplayerSelectScreen::StartFlip()
{
    if (!flipping) {
        flipping = true;
        flip_start_roll = roll;
    }
}

void qcSingleplayerSelectScreen::SetViewHints()
{
    if (qcTapeMenuWidget* tape = Tape()) {
        tape->hint_accept = "gui_select";
        tape->hint_back = "gui_back";
        // The extra hint names the view that Y would switch to, not the one on screen, so
        // view_mode has to be set before this call.
        tape->hint_extra = view_mode == kBladeView ? "player_character" : "player_statistics";
    }
}

// Refills the tape from the blade folders. Restore comes last because the remembered position only
// makes sense once the entries are in and sorted.
void qcSingleplayerSelectScreen::BuildPilotMenu()
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return;
    }
    tape->Clear();
    tape->hint_accept = "gui_select";
    tape->hint_back = "gui_back";
    tape->hint_extra = "player_statistics";
    ListBladeFolders();
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    for (const FcString& folder : blade_names) {
        if (const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(folder)) {
            // The index test stands before the table access and guards it: a record whose
            // character lies outside the championship table stays hidden unless unlock_all is set.
            const bool open = (p_gui != nullptr && p_gui->unlock_all) ||
                              (info->character_index < qsChampionshipTable::kCharacters &&
                               qcProgress::IsUnlockSatisfied(record, table.characters[info->character_index]));
            // A locked pilot still takes a place on the tape, as a hidden entry. The handlers
            // therefore check IsShown before they accept it or change the view.
            AddTapeMenuItem(*tape, info->character_icon, nullptr, info->player_name_key.GetChars(),
                            info->player_slogan_key.GetChars(), folder.GetChars(), "",
                            open ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kHidden);
        } else {
            // A folder without a display record is listed under its own name. It can be selected,
            // but OnAccept refuses it because the same lookup finds nothing there.
            const FcString unknown = GetLocalisedStringRegistry().Lookup(FcString("character_unknown"));
            AddTapeMenuItem(*tape, 0, nullptr, folder.GetChars(), unknown.GetChars(), folder.GetChars(), "",
                            qsTapeMenuEntry::kPlain);
        }
    }
    tape->Sort(1);
    pilot_menu_memory.Restore(*tape);
}

void qcSingleplayerSelectScreen::BuildGearsMenu()
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return;
    }
    tape->Clear();
    // The keys "on" and "off" are the values OnAccept reads back to tell the two choices apart, so
    // they must change together with the test there.
    AddTapeMenuItem(*tape, kAutoGearsIcon, nullptr, "auto_gears", "auto_gears_sub", "on", "", qsTapeMenuEntry::kPlain);
    AddTapeMenuItem(*tape, kManualGearsIcon, nullptr, "manual_gears", "manual_gears_sub", "off", "",
                    qsTapeMenuEntry::kPlain);
    if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
        tape->text = entry->title;
        tape->sub_text = entry->sub_title;
    }
    tape->hint_accept = "gui_select";
    tape->hint_back = "gui_cancel";
    // No extra hint here, because OnButtonY refuses to change the view during the gears stage.
    tape->hint_extra = FcString();
    gears_menu_memory.Restore(*tape);
}

void qcSingleplayerSelectScreen::OnEnter(qcGUIVideoQueue*)
{
    // The widgets are made on the first visit and kept for later ones; without the flag each
    // return to the screen would add another set.
    if (!statistics_created) {
        statistics_created = true;
        for (u32 n = 0; n < qcDisplayMaps::kBlades; ++n) {
            qcBladeStatisticsWidget* widget = qcBladeStatisticsWidget::Create();
            if (widget != nullptr) {
                widget->p_screen = this;
                widget->SetBlade(n);
            }
            // Added even when null, so that the position in the array stays equal to the blade
            // number. Update and Render index it by character.
            statistics_widgets.Add(widget);
        }
    }
    ResetPreview();
    BuildPilotMenu();
}

bool qcSingleplayerSelectScreen::OnDirection(int direction, int controller, qsLocalPlayer*)
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return false;
    }
    if (direction == qcGUI::kLeft || direction == qcGUI::kRight) {
        // Changing the pilot changes the previewed blade, so it waits until the view has settled
        // and the bars are not partway. The gears list leaves the blade alone and can move at any
        // time.
        if (!((BarsIdleOrFinished() && !transitioning) || menu_stage == kGearsMenu)) {
            return false;
        }
        const bool taken = tape->OnDirection(direction, controller, nullptr);
        const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
        // In the blade view the tape names the blade rather than the pilot, so the text of the
        // newly selected entry is replaced at once.
        if (view_mode == kBladeView && menu_stage == kPilotMenu && IsShown(entry)) {
            if (const qsBladeDisplayInfo* info = SelectedRecord()) {
                tape->text = FcUnicodeString::FromString(info->blade_name_key);
                tape->sub_text = FcUnicodeString::FromString(info->blade_slogan_key);
            }
        }
        // A hidden pilot gets no extra hint, since OnButtonY would refuse it.
        if (IsShown(entry) && menu_stage != kGearsMenu) {
            SetViewHints();
        } else {
            tape->hint_accept = "gui_select";
            tape->hint_back = "gui_back";
            tape->hint_extra = FcString();
        }
        return taken;
    }
    if (direction == qcGUI::kUp || direction == qcGUI::kDown) {
        // Refusing input during a flip also keeps flip_upward fixed. If it changed halfway from a
        // start of 90, roll would leap from 90 + 90 = 180 to 90 - 90 = 0.
        if (view_mode != kBladeView || flipping || !BarsIdleOrFinished()) {
            return false;
        }
        flip_upward = direction == qcGUI::kUp;
        StartFlip();
        return true;
    }
    return false;
}

// Handles both stages. Returns 1 when there is no usable choice, 2 when a pilot was taken and the
// gears list has replaced the pilots, and 0 after the gears choice.
int qcSingleplayerSelectScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    qcTapeMenuWidget* tape = nullptr;
    for (qiWidget* widget : widgets) {
        if ((tape = CastObject<qcTapeMenuWidget>(widget)) != nullptr) {
            break;
        }
    }
    const qsTapeMenuEntry* selected = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    if (selected == nullptr) {
        return 1;
    }
    const qsTapeMenuEntry entry = *selected;
    qcRaceSetupLink& link = qcRaceSetupLink::Get();
    const u8 player = link.PlayerOf(record);
    if (menu_stage == kPilotMenu) {
        // Saved before the tape is rebuilt, because BuildGearsMenu clears it; OnBack then returns
        // to the same pilot.
        pilot_menu_memory.Save(*tape);
        if (!IsShown(&entry)) {
            return 1;
        }
        // Outlives the pilot list: PreRender draws this blade while the tape holds the gears
        // entries.
        chosen_blade = TapeEntryKeyText(entry);
        const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(chosen_blade);
        // All the checks come before the client or the stage is touched, so a refused pilot leaves
        // the menu where it was.
        if (info == nullptr || player == qcRaceSetupLink::kNoPlayer ||
            info->character_index >= qcRaceSetupLink::kCharacters) {
            return 1;
        }
        const qsBladeDisplayInfo chosen = *info;
        link.SetCharacter(player, chosen.character_index);
        menu_stage = kGearsMenu;
        // Only a championship notes the pilot in the progress database; other game types leave
        // current_player alone.
        if (p_gui != nullptr && p_gui->game_type == kChampionship) {
            qcProgress::GetProgressDatabase().current_player = chosen.character_index;
        }
        // From the pilot view, accepting also turns the blade side-on, starting at the present
        // spin angle. When the blade view is already up there is nothing to move, and the bars are
        // not run again.
        if (view_mode == kPilotView) {
            transitioning = true;
            view_mode = kBladeView;
            transition = 0.0f;
            yaw_start = yaw;
            qcBladeStatisticsWidget::RestartBarAnimation();
        }
        if (qcGUIMediaManager* media = GetGUIMediaManager()) {
            media->PlayCharacterSelectSound(chosen.character_index);
        }
        BuildGearsMenu();
        return 2;
    }
    gears_menu_memory.Save(*tape);
    const FcString key = TapeEntryKeyText(entry);
    // "on" is shorter than three letters and so means automatic at once; "off" passes both tests
    // and sends false to SetAutoGears.
    const bool manual = key.GetLength() >= 3 && key.Find("off") >= 0;
    link.SetAutoGears(player, !manual);
    if (p_gui != nullptr) {
        if (p_gui->game_type == kChampionship) {
            // With event select already in the history this pops back instead of pushing it a
            // second time.
            if (p_gui->IsInHistory(kScreenEventSelect)) {
                p_gui->PopScreen(false);
            } else {
                p_gui->PushScreen(kScreenEventSelect, false);
            }
        } else if (p_gui->game_type == kTimeTrial) {
            p_gui->PushScreen(kScreenTrackSelect, false);
        } else {
            p_gui->PushScreen(kScreenRaceSelect, false);
        }
    }
    return 0;
}

bool qcSingleplayerSelectScreen::OnBack(int, qsLocalPlayer*)
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return false;
    }
    if (menu_stage == kGearsMenu) {
        gears_menu_memory.Save(*tape);
        // After a finished turn yaw equals blade_view_yaw, so both ends of the blend are -90.5:
        // the heading holds still on the way back and the spin resumes from there.
        yaw_start = yaw;
        transition = 1.0f;
        transitioning = true;
        view_mode = kPilotView;
        qcBladeStatisticsWidget::ResetBarAnimation();
        // An upside-down blade must first be turned upright, because UpdateMotion holds back the
        // view change for as long as flipped is set.
        if (flipped && !flipping) {
            StartFlip();
        }
        BuildPilotMenu();
        SetViewHints();
        menu_stage = kPilotMenu;
        return true;
    }
    // Backing out of the first stage leaves the screen, with the pilot's position kept for the
    // next visit.
    pilot_menu_memory.Save(*tape);
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qcSingleplayerSelectScreen::OnButtonY(int, const FsInputControlState*)
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr || menu_stage != kPilotMenu || transitioning || flipping ||
        !IsShown(tape->RingEntryFromNewest(tape->selected))) {
        return false;
    }
    // view_mode changes at once and names the view being moved to. The transition then starts from
    // the end being left: 0 on the way to the blade, 1 on the way back to the pilot.
    view_mode = view_mode == kPilotView ? kBladeView : kPilotView;
    transitioning = true;
    yaw_start = yaw;
    if (view_mode == kBladeView) {
        transition = 0.0f;
        qcBladeStatisticsWidget::RestartBarAnimation();
    } else {
        transition = 1.0f;
        qcBladeStatisticsWidget::ResetBarAnimation();
    }
    // The return move waits in UpdateMotion until this flip has cleared flipped.
    if (flipped) {
        StartFlip();
    }
    SetViewHints();
    return true;
}

void qcSingleplayerSelectScreen::UpdateGlow(float dt)
{
    float throttle = 0.0f;
    float brake = 0.0f;
    float afterburner = 0.0f;
    // Without a locked controller the inputs stay 0 and are still written to the channels, so the
    // glow dies down instead of freezing.
    if (p_gui != nullptr && p_gui->locked_record != nullptr) {
        const qcYoke& yoke = p_gui->locked_record->yoke;
        throttle = yoke.throttle.value < 0.0f ? 0.0f : (yoke.throttle.value > 1.0f ? 1.0f : yoke.throttle.value);
        brake = yoke.brake.value;
        afterburner = throttle >= 1.0f ? 1.0f : 0.0f;
    }
    // Full throttle aims at 0.85 + 0.1 = 0.95, half throttle at 0.425, since the extra tenth comes
    // only at full throttle. The glow climbs by 1 per second and falls by 0.3, so reaching 0.95
    // takes about one second and losing it about three. Each step stops at the target, which
    // prevents flicker around it.
    const float target = 0.85f * throttle + 0.1f * afterburner;
    if (engine_glow < target) {
        engine_glow = engine_glow + dt < target ? engine_glow + dt : target;
    } else if (engine_glow > target) {
        engine_glow = engine_glow - kGlowFall * dt > target ? engine_glow - kGlowFall * dt : target;
    }
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->channels.Set(CrcOfName("afterburner"), afterburner);
        media->channels.Set(CrcOfName("thrust"), throttle);
        media->channels.Set(CrcOfName("glow_channel"), engine_glow);
        media->channels.Set(CrcOfName("brakes"), brake);
    }
}

// Advances either the spin and flip or the change of view, never both in one call, since both
// write yaw or roll. A view change with the blade upside down waits in the first branch until the
// flip is over.
void qcSingleplayerSelectScreen::UpdateMotion(float dt)
{
    if (!transitioning || flipped) {
        if (view_mode == kPilotView && !flipped) {
            yaw += kSpinRate * dt;
            if (yaw > 360.0f) {
                yaw -= 360.0f;
            }
        }
        // The transitioning case lets a flip finish after the view has already been set back to
        // the pilot; otherwise flipped would never clear and the return would not start.
        if ((view_mode == kBladeView || transitioning) && flipping) {
            Ease(m_flipRate, flip_progress, 1.0f, dt);
            // From the side-on roll of 90, one flip upward gives 270 and the next 450, wrapped to
            // 90. After an even number of flips roll is again what the blend gives at t = 1, so
            // the way back starts without a jump.
            roll = Wrap360(flip_upward ? flip_start_roll + 180.0f * flip_progress
                                       : flip_start_roll - 180.0f * flip_progress);
            // Ease snaps onto 1, so this test is sure to be met. Clearing the progress and the
            // rate lets the next flip start from rest.
            if (flip_progress >= 1.0f) {
                flip_progress = 0.0f;
                m_flipRate = 0.0f;
                flipping = false;
                flipped = !flipped;
            }
        }
        return;
    }
    if (view_mode == kPilotView) {
        Ease(transition_rate, transition, 0.0f, dt);
        if (transition <= kTolerance) {
            transitioning = false;
            transition = 0.0f;
            transition_rate = 0.0f;
        }
    } else {
        Ease(transition_rate, transition, 1.0f, dt);
        // The move to the blade also waits for the bars. Until they finish, transitioning stays
        // set and keeps pilot changes and Y blocked, even with the camera already in place.
        if (transition >= 0.98f && qcBladeStatisticsWidget::GetAnimation().finished == 4) {
            transitioning = false;
            transition = 1.0f;
            transition_rate = 0.0f;
        }
    }
    // t is 0 at the pilot view and 1 at the side-on blade. At 0.5 the camera is at 0.5, 1.25, 18,
    // the reflection's height is 1.25 - 3 * 4 = -10.75, and pitch and roll are 5 and 45. The ends
    // are snapped above, so the last step lands exactly on the resting values.
    const float t = transition;
    blade_camera = FcVector{3.0f * t - 2.0f * (1.0f - t), 0.5f * t + 2.0f * (1.0f - t), 20.0f * t + 16.0f * (1.0f - t)};
    pilot_position = FcVector{-2.5f * t, 0.0f, t};
    reflection_camera = FcVector{blade_camera.x, blade_camera.y - (4.0f * t + 1.0f) * 4.0f, blade_camera.z};
    yaw = yaw_start * (1.0f - t) + blade_view_yaw * t;
    pitch = 10.0f * (1.0f - t);
    roll = 90.0f * t;
}

void qcSingleplayerSelectScreen::Update(float dt, int state, float fade)
{
    UpdateGlow(dt);
    UpdateMotion(dt);
    if (qcTapeMenuWidget* tape = Tape()) {
        const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
        const qsBladeDisplayInfo* info = SelectedRecord();
        if (view_mode == kBladeView) {
            if (info != nullptr) {
                tape->text = FcUnicodeString::FromString(info->blade_name_key);
                tape->sub_text = FcUnicodeString::FromString(info->blade_slogan_key);
            }
            if (current_character < statistics_widgets.count && statistics_widgets[current_character] != nullptr) {
                statistics_widgets[current_character]->Update(dt, state, fade);
            }
        } else if (entry != nullptr) {
            // Puts the pilot's own title back after the blade view has overwritten it.
            tape->text = entry->title;
            tape->sub_text = entry->sub_title;
        }
        // An entry without a record leaves the last character in place, so the bars shown stay
        // those of the pilot seen before.
        if (info != nullptr) {
            current_character = info->character_index;
        }
    }
    qiScreen::Update(dt, state, fade);
}

void qcSingleplayerSelectScreen::PreRender(float dt, int, float)
{
    qcTapeMenuWidget* tape = Tape();
    const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    if (entry == nullptr) {
        return;
    }
    const qsBladeDisplayInfo* info =
        qcDisplayMaps::FindBlade(menu_stage == kPilotMenu ? TapeEntryKeyText(*entry) : chosen_blade);
    if (info == nullptr) {
        return;
    }
    if (p_gui != nullptr && p_gui->video_queue != nullptr) {
        p_gui->video_queue->Stop();
    }
    qcGUIMediaManager* media = GetGUIMediaManager();
    const qcClientApp* app = GetClientApp();
    const float wide =
        app != nullptr && (app->GetDisplayMode().flags & qsDisplayMode::kWidescreen) != 0 ? 1.0f : 0.0f;
    // The mirrored blade is drawn first, lower down and with pitch and roll reversed (a roll of 0
    // becomes 180), so that the floor can dim it and the real blade can cover both. It passes a
    // time step of 0 because the same model is drawn again below with dt.
    if (media != nullptr) {
        media->SetPreviewModelTransform(
            info->blade_preview,
            FcVector{reflection_camera.x, reflection_camera.y - 0.6f, reflection_camera.z + wide},
            PreviewRotation(yaw, -pitch, 180.0f - roll));
        media->RenderPreview(info->blade_preview, 0.0f);
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    const float height = device != nullptr ? static_cast<float>(device->GetHeight()) : 480.0f;
    DrawFloor(device, width, height);
    if (media != nullptr) {
        // On a widescreen display the blade's z grows by 1, from 16 to 17 in the pilot view, while
        // the pilot's falls by 1.
        media->SetPreviewModelTransform(info->blade_preview,
                                        FcVector{blade_camera.x, blade_camera.y, blade_camera.z + wide},
                                        PreviewRotation(yaw, pitch, roll));
        media->RenderPreview(info->blade_preview, dt);
        media->SetPreviewTransform(FcVector{pilot_position.x, pilot_position.y, pilot_position.z - wide},
                                   info->pilot_preview, FcMatrix3x3());
        media->RenderPreview(info->pilot_preview, dt);
    }
    if (device != nullptr) {
        // A light feedback blur, plain exposure, orange glare from the
        // blade's glowing parts and a short glow trail.
        FsPostProcessSettings settings;
        settings.speed_blur = 0.2f;
        settings.default_exposure = 1.0f;
        settings.glare_colour = FcColour{0.85f, 0.37f, 0.12f};
        settings.glow_persistence = 0.3f;
        // The 3D pass is closed before the post process is applied to it.
        device->End3D();
        device->PostProcess(settings);
    }
}

void qcSingleplayerSelectScreen::Render(float dt, int state, float fade)
{
    qcTapeMenuWidget* tape = Tape();
    // The bars are drawn before the base class draws its widgets, so the tape and title come out
    // on top. The index and null tests cover a character without a widget.
    if (tape != nullptr && IsShown(tape->RingEntryFromNewest(tape->selected)) && view_mode == kBladeView &&
        current_character < statistics_widgets.count && statistics_widgets[current_character] != nullptr) {
        statistics_widgets[current_character]->Render(dt, state, fade);
    }
    qiScreen::Render(dt, state, fade);
}
