/*
 * Runs the menus as a stack of screen numbers, history, with one live screen, current_screen, that
 * follows its top. Pushing or popping changes the stack at once; the old screen stays live until
 * its fade-out ends, then Update drops it and enters the new top. Update also advances the fades
 * and the movie queue and sends the players' input to the message box if there is one, else to the
 * live screen. Render draws the movie, screen and box under a black veil whose strength comes from
 * the fade that Update left behind. Handlers may change screens or open boxes in the middle of a
 * call, so the loops read that state again before using it.
 */
#include "gui/qcGUI.h"

#include "client/input/qiInputController.h"
#include "core/maths/FcTransform.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/qcDisplayMaps.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qiScreen.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "services/input/FiInputController.h"
#include "services/movie/FiMovie.h"

#include <new>

FC_DEFINE_CLASS(qcGUI, FiObject, GetGameModule) {}

namespace {

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// True only in an update where the control changed, so a held button does not repeat. For a stick
// axis this is the positive direction; PushedNegative is the other one.
bool Pressed(const FsInputControlState& s)
{
    return s.changed != 0 && s.pressed == 1;
}

bool PushedNegative(const FsInputControlState& s)
{
    return s.changed != 0 && s.pressed == FsInputControlState::kPressedNegative;
}

// The settings of the post-processing pass under boxes and effect screens:
// the scene is blurred and darkened behind the GUI.
FsPostProcessSettings GuiBackdropSettings()
{
    FsPostProcessSettings settings;
    settings.speed_blur = 0.2f;
    settings.defocus = 1.0f;
    settings.default_exposure = 0.75f;
    return settings;
}

// One black quad over the whole display at the given alpha; blending only
// when it is a veil.
void DrawFullScreenBlack(FiGraphicsDevice& device, float alpha, u32 blend)
{
    // Opens and closes the shared batch itself, so a caller ends its own batch first, as Render
    // does before the closing veil. The four corners form a strip of two triangles that share the
    // edge from (0, h) to (w, 0).
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(device.GetViewport(), FcTransform());
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleStrip, blend);
    const float w = static_cast<float>(device.GetWidth());
    const float h = static_cast<float>(device.GetHeight());
    batch.SetColour(0.0f, 0.0f, 0.0f, alpha);
    batch.SetTexCoord(0.0f, 0.0f);
    batch.AddVertex(0.0f, 0.0f, kGuiDepth);
    batch.SetTexCoord(0.0f, 1.0f);
    batch.AddVertex(0.0f, h, kGuiDepth);
    batch.SetTexCoord(1.0f, 0.0f);
    batch.AddVertex(w, 0.0f, kGuiDepth);
    batch.SetTexCoord(1.0f, 1.0f);
    batch.AddVertex(w, h, kGuiDepth);
    batch.Flush();
    batch.End();
}

} // namespace

// The position is the screen number that PushScreen and history use, so the order has to match the
// kScreen constants.
const char* const qcGUI::kScreenClasses[kScreenCount] = {
    "qcOnlineLogonScreen",       "qcMainMenuScreen",          "qcStartScreen",
    "qcLogoScreen",              "qcSingleplayerSelectScreen", "qcMultiplayerSelectScreen",
    "qcMultiplayerSelectScreenPS2", "qcLobbyScreen",          "qcTrackSelectScreen",
    "qcRaceSelectScreen",        "qcMultiplayerMenuScreen",   "qcSystemLinkScreen",
    "qcOnlineMenuScreen",        "qcOnlineMatchScreen",       "qcRebootScreen",
    "qcSessionBrowserScreen",    "qcDisconnectedScreen",      "qcReplaySelectScreen",
    "qcProfileScreen",           "qcGalleryScreen",           "qcEventSelectScreen",
    "qcImageSelectScreen",       "qcMovieSelectScreen",       "qcRecordSelectScreen",
    "qcOnlineTrackRecordScreen", "qcOptionsMenuScreen",       "qcCreditsScreen",
    "qcOverwriteReplayScreen",
};

// Gives null for a number past the table, a class that is not registered, or an object that is not
// a qiScreen; such an object is destroyed here because nobody else holds it.
qiScreen* qcGUI::CreateScreen(u32 index)
{
    if (index >= kScreenCount) {
        return nullptr;
    }
    // By name: the screens stand above the GUI, which only knows their base.
    FiClass* screenClass = FcModuleRegistry::Instance()->FindClass(kScreenClasses[index]);
    if (screenClass == nullptr) {
        return nullptr;
    }
    FiObject* object = screenClass->CreateInstance(FcString());
    qiScreen* screen = CastObject<qiScreen>(object);
    if (screen == nullptr && object != nullptr) {
        object->Destroy();
    }
    return screen;
}

qcGUI::qcGUI()
{
    video_queue = new (std::nothrow) qcGUIVideoQueue;
    // The logo is the bottom of the stack, and PopScreen never removes the last entry. No screen
    // is live yet: the first Update finds current_screen null and enters this one.
    history.Add(kScreenLogo);
    qcDisplayMaps::RegisterGameTables();
    // Every screen exists from here to the GUI's end; a slot whose screen
    // could not be made stays null, and nothing is pushed onto or routed to
    // it.
    if (screens.SetCapacity(kScreenCount)) {
        // A null result is added too, so that each screen keeps the index equal to its number. If
        // the capacity cannot be had, the array stays empty and GetScreen answers null for every
        // number.
        for (u32 i = 0; i < kScreenCount; ++i) {
            screens.Add(CreateScreen(i));
        }
    }
    for (qiScreen* screen : screens) {
        if (screen != nullptr) {
            screen->p_gui = this;
        }
    }
}

// The copy points at the same screens and movie queue but does not own them, so it must not use
// them after the original is gone. The screens' p_gui still names the original. The message box
// and the menu state and port mapper callbacks are not taken over.
qcGUI::qcGUI(const qcGUI& other)
    : FiObject(other), screens(other.screens), current_screen(other.current_screen),
      index_below_top(other.index_below_top), transition(other.transition),
      fade_accumulator(other.fade_accumulator), second_fade_accumulator(other.second_fade_accumulator),
      fade(other.fade), second_fade(other.second_fade), video_queue(other.video_queue), history(other.history),
      race_settings(other.race_settings), game_type(other.game_type), screen_effect(other.screen_effect),
      profile_flag(other.profile_flag), replay_to_overwrite(other.replay_to_overwrite), replay_save_started(other.replay_save_started),
      system_link(other.system_link), unlock_all(other.unlock_all), menu_open(other.menu_open),
      space_warning_shown(other.space_warning_shown), locked_port(other.locked_port),
      locked_record(other.locked_record), update_time(other.update_time), render_count(other.render_count),
      m_ownsShared(false), m_inputRecords(other.m_inputRecords), m_joinedCount(other.m_joinedCount)
{
}

qcGUI::~qcGUI()
{
    // A copy's box is its own: a copy starts without one.
    if (message_box != nullptr) {
        message_box->Destroy();
        message_box = nullptr;
    }
    // Everything below belongs to the original alone; a copy that went on would destroy screens
    // still in use.
    if (!m_ownsShared) {
        return;
    }
    ClearReplaySaveRequest();
    for (u32 i = 0; i < screens.count; ++i) {
        qiScreen* screen = screens[i];
        if (screen == nullptr) {
            continue;
        }
        // The same screen in two slots is destroyed once.
        for (u32 j = i; j < screens.count; ++j) {
            if (screens[j] == screen) {
                screens[j] = nullptr;
            }
        }
        screen->Destroy();
    }
    // Deleted after the screens, which were handed this queue in OnEnter and may still refer to it
    // while they are destroyed.
    delete video_queue;
    video_queue = nullptr;
}

qiScreen* qcGUI::GetScreen(u32 index) const
{
    return index < screens.count ? screens[index] : nullptr;
}

// On true the GUI owns the screen and the previous one in the slot is destroyed; on false nothing
// changed and the screen is still the caller's. A null screen empties the slot.
bool qcGUI::SetScreen(u32 index, qiScreen* screen)
{
    if (index >= screens.count || !m_ownsShared) {
        return false;
    }
    // One screen may not stand in two slots: replacing it in one would destroy it while the other
    // still points to it.
    for (u32 i = 0; i < screens.count; ++i) {
        if (i != index && screen != nullptr && screens[i] == screen) {
            return false;
        }
    }
    if (screens[index] != nullptr && screens[index] != screen) {
        if (current_screen == screens[index]) {
            // The live screen is about to be destroyed, so it is forgotten first; the next Update
            // then enters whatever is on top.
            current_screen = nullptr;
        }
        screens[index]->Destroy();
    }
    screens[index] = screen;
    if (screen != nullptr) {
        screen->p_gui = this;
    }
    return true;
}

// Makes the top of history the live screen. The effect flag is cleared before OnEnter so that the
// new screen can switch it on there. If the top's slot is empty, current_screen stays null and
// Update tries again next time.
void qcGUI::EnterTop()
{
    screen_effect = false;
    current_screen = GetTopScreen() >= 0 ? GetScreen(static_cast<u32>(GetTopScreen())) : nullptr;
    if (current_screen != nullptr) {
        current_screen->OnEnter(video_queue);
    }
    transition = kFadingIn;
    space_warning_shown = false;
}

// Only forgets the live screen; OnLeave is the caller's business. The null pointer is the signal
// on which Update calls EnterTop.
void qcGUI::DropCurrent()
{
    current_screen = nullptr;
    transition = kFadingIn;
}

// The number goes onto history at once, but without immediate the old screen stays live while it
// fades out. From the logo, pushing the start screen gives logo, start with the logo still updated
// until Update drops it. Nothing happens for a number out of range, one already on top, or an
// empty slot. With no live screen the next Update enters the new top.
void qcGUI::PushScreen(u32 screen, bool immediate)
{
    if (screen >= kScreenCount || GetTopScreen() == static_cast<s32>(screen) || GetScreen(screen) == nullptr) {
        return;
    }
    if (history.Add(screen) == nullptr) {
        return;
    }
    if (immediate) {
        EnterTop();
        return;
    }
    if (current_screen != nullptr) {
        current_screen->OnLeave(video_queue);
        transition = kFadingOut;
    }
}

void qcGUI::PopScreen(bool immediate)
{
    // The bottom entry stays, so there is always a screen to return to.
    if (history.count < 2) {
        return;
    }
    --history.count;
    if (immediate) {
        DropCurrent();
        return;
    }
    if (current_screen != nullptr) {
        current_screen->OnLeave(video_queue);
        transition = kFadingOut;
    }
}

// Removes entries until the given screen is on top: logo, start, menu, options back to start
// leaves logo, start. If it is already on top nothing is removed, yet the screen is left and
// entered anew. The returned pointer refers into history, so it should not be kept across later
// pushes.
const u32* qcGUI::BackToScreen(u32 screen, bool immediate)
{
    if (!IsInHistory(screen)) {
        return nullptr;
    }
    // Ends without a check for an empty stack because IsInHistory has just found the number.
    while (history[history.count - 1] != screen) {
        --history.count;
    }
    if (current_screen != nullptr) {
        current_screen->OnLeave(video_queue);
    }
    if (immediate) {
        DropCurrent();
    } else if (current_screen != nullptr) {
        transition = kFadingOut;
    }
    return &history[history.count - 1];
}

bool qcGUI::IsInHistory(u32 screen) const
{
    for (u32 entry : history) {
        if (entry == screen) {
            return true;
        }
    }
    return false;
}

// Takes ownership of the box and destroys the one it replaces; null closes the current one.
// Setting the same box again must return early, or it would be destroyed and then kept.
void qcGUI::SetMessageBox(qcMessageWidget* box)
{
    if (message_box == box) {
        return;
    }
    if (message_box != nullptr) {
        message_box->Destroy();
    }
    message_box = box;
    if (box != nullptr) {
        ++message_boxes_set;
    }
}

void qcGUI::SetEventKind(int kind)
{
    // Kinds 0 to 5 are events, and 2, 4 and 5 set one more flag each: kind 4 gives championship
    // and challenge. Another value, such as -1, clears all four, so no flag survives from an
    // earlier choice.
    const bool event = kind >= 0 && kind <= 5;
    race_settings.championship = event ? 1 : 0;
    race_settings.hot_lap = kind == 2 ? 1 : 0;
    race_settings.challenge = kind == 4 ? 1 : 0;
    race_settings.elimination = kind == 5 ? 1 : 0;
}

void qcGUI::Update(float dt)
{
    update_time += dt;
    fade = 1.0f;
    second_fade = 0.0f;
    if (transition == kFadingIn) {
        // The accumulators run from 0 to 1 in both directions; only the fade taken from them is
        // reversed. At 0.25 a fade-in gives 0.25 and a fade-out 0.75.
        fade_accumulator = Clamp01(fade_accumulator + dt * kFadeInRate);
        second_fade_accumulator = Clamp01(second_fade_accumulator + dt * kFadeInRate);
        fade = fade_accumulator;
        second_fade = second_fade_accumulator;
    } else if (transition == kFadingOut) {
        fade_accumulator = Clamp01(fade_accumulator + dt * kFadeOutRate);
        second_fade_accumulator = Clamp01(second_fade_accumulator + dt * kFadeOutRate);
        fade = 1.0f - fade_accumulator;
        second_fade = 1.0f - second_fade_accumulator;
    }
    if (video_queue != nullptr) {
        video_queue->Update(dt);
    }
    if (current_screen != nullptr) {
        fade = Clamp01(fade);
        // Kept to notice a screen change made inside the call below.
        const qiScreen* updated = current_screen;
        current_screen->Update(dt, static_cast<int>(transition), fade);
        if (current_screen != updated) {
            // A screen entered at once from the old one's update (the logo
            // handing over to the title): it fades in from black, from the
            // next frame, not shown at the old screen's fade.
            fade_accumulator = 0.0f;
            second_fade_accumulator = 0.0f;
            fade = 0.0f;
        } else if (transition == kFadingIn && fade == 1.0f) {
            // The exact comparison works because Clamp01 returns precisely 1 at the end. The
            // accumulators go back to 0 here so that the next fade-out starts from a fully visible
            // screen.
            transition = kShown;
            fade_accumulator = 0.0f;
            second_fade_accumulator = 0.0f;
            second_fade = 0.0f;
        }
        if (transition == kFadingOut) {
            const bool idle = video_queue == nullptr || video_queue->IsIdle();
            // The old screen is held, already black, until the movie queue is idle too. Once it is
            // dropped, current_screen is null and the check further down enters the new top in
            // this same update.
            if (fade == 0.0f && idle) {
                DropCurrent();
                fade_accumulator = 0.0f;
                second_fade_accumulator = 0.0f;
                // A value other than 0 keeps the Stop below from running in the update that
                // dropped the screen.
                second_fade = 1.0f;
            }
            if (history.count > 1) {
                // Refreshed only during a fade-out. The input test below reads it: with the logo
                // directly under the top screen, input is taken before the fade-in is complete.
                index_below_top = static_cast<s32>(history[history.count - 2]);
            }
            // The fade-out is over but a movie still plays: end it if it may
            // be interrupted.
            if (second_fade == 0.0f && video_queue != nullptr) {
                video_queue->Stop();
            }
        }
        // While a box is up it takes all input and the screen gets none, though the screen itself
        // is still updated.
        if (message_box != nullptr) {
            message_box->Update(dt, static_cast<int>(transition), fade);
            DispatchMessageBoxInput();
        } else if (current_screen != nullptr &&
                   (transition == kShown || index_below_top == static_cast<s32>(kScreenLogo))) {
            DispatchScreenInput();
        }
    }
    // Reached after a finished fade-out, an immediate pop or return, and on the first update of
    // all. Entering here spares Render a frame without a screen.
    if (current_screen == nullptr) {
        EnterTop();
    }
    if (current_screen != nullptr) {
        CheckMemoryUnitSpace();
    }
    // Asked again in every update until replay_save_started is set.
    if (replay_object != nullptr && !replay_save_started) {
        SaveReplay();
    }
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->AdvanceClocks(dt);
    }
}

// Text drawn so far is flushed first so that it falls under the blur; what is drawn after the new
// BeginGuiDraw stays sharp on top of it.
void qcGUI::DarkenPass()
{
    FlushGameFonts(GetGameFonts());
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        device->End3D();
        device->PostProcess(GuiBackdropSettings());
    }
    BeginGuiDraw();
}

void qcGUI::BeginGuiDraw()
{
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device != nullptr) {
        device->EndPrimitives();
        batch.Begin(device->GetViewport(), FcTransform());
    }
    qsGameFonts& fonts = GetGameFonts();
    // Screens change colour, scale and slant on the shared fonts 2 and 3. Resetting them here
    // keeps one drawer's settings out of the next one's text.
    for (u32 i = 2; i <= 3; ++i) {
        if (FcFont* font = fonts.Get(i)) {
            font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
            font->scale = 1.0f;
            font->slant = 0.0f;
        }
    }
}

void qcGUI::EndGuiDraw()
{
    FlushGameFonts(GetGameFonts());
    FcPrimitiveBatch::Get().End();
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        device->EndPrimitives();
    }
}

// The order is the layering: opaque black, movie, the screen's PreRender, the optional effect, the
// screen, the box and last the veil. Anything that should fade with the screen has to be drawn
// before the veil.
void qcGUI::Render(float dt)
{
    ++render_count;
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device != nullptr) {
        DrawFullScreenBlack(*device, 1.0f, FsPrimitiveList::kBlendOff);
        device->SetClearColour(FcColour(0.0f, 0.0f, 0.0f));
    }
    if (video_queue != nullptr && video_queue->movie != nullptr) {
        video_queue->movie->Draw();
    }
    const int state = static_cast<int>(transition);
    if (current_screen != nullptr) {
        current_screen->PreRender(dt, state, fade);
    }
    if (screen_effect && device != nullptr) {
        const FsPostProcessSettings settings = GuiBackdropSettings();
        // The same settings are applied twice, the second pass working on the result of the first,
        // which strengthens the blur and the darkening.
        for (int pass = 0; pass < 2; ++pass) {
            FlushGameFonts(GetGameFonts());
            device->End3D();
            device->PostProcess(settings);
        }
    }
    BeginGuiDraw();
    if (current_screen != nullptr) {
        current_screen->Render(dt, state, fade);
    }
    BeginGuiDraw();
    if (message_box != nullptr) {
        // The screen's pending text is flushed before the box is drawn, otherwise it would come
        // out over the box.
        FlushGameFonts(GetGameFonts());
        message_box->Render(dt, state, fade);
    }
    FcPrimitiveBatch::Get().End();
    FlushGameFonts(GetGameFonts());
    if (device != nullptr) {
        // The veil is the inverse of the fade: at fade 0.25 it is black with alpha 0.75, and at 1
        // it is fully transparent.
        DrawFullScreenBlack(*device, 1.0f - fade, FsPrimitiveList::kBlendAlpha);
    }
    EndGuiDraw();
}

qsLocalPlayer* qcGUI::GetInputRecord(u32 i) const
{
    if (i >= kLocalRecords) {
        return nullptr;
    }
    return m_inputRecords != nullptr ? &m_inputRecords[i] : nullptr;
}

u32 qcGUI::GetMenuStateWord() const
{
    return m_menuStateReader != nullptr ? m_menuStateReader(m_menuStateContext) : 0;
}

// Tells which records may act beside the locked one. It goes by the top of history, not the live
// screen, so during a fade-out the rules of the coming screen already apply. Four screens take any
// record with a controller; elsewhere an online game is needed, a record with a player, and
// neither the multiplayer menu nor the system link screen on top.
bool qcGUI::AcceptsInputFrom(const qsLocalPlayer& record) const
{
    if (record.controller == nullptr) {
        return false;
    }
    const s32 top = GetTopScreen();
    auto on = [top](u32 screen) { return top == static_cast<s32>(screen); };
    if (on(kScreenOnlineLogon) || on(kScreenMultiplayerSelect) || on(kScreenMultiplayerSelectSplit) ||
        on(kScreenOnlineMenu)) {
        return true;
    }
    return race_settings.online != 0 && !on(kScreenMultiplayerMenu) && !on(kScreenSystemLink) &&
           record.player != nullptr;
}

// Before a record is locked everyone passes. Afterwards the locked one does, and those that
// AcceptsInputFrom admits. A refused call can also have an effect: it asks the port mapper to tie
// the locked record to its port again while that record has no controller.
bool qcGUI::PassesLock(qsLocalPlayer& record)
{
    if (locked_record == nullptr || &record == locked_record) {
        return true;
    }
    if (AcceptsInputFrom(record)) {
        return true;
    }
    // The locked controller was unplugged: its record waits for it on its
    // port, so that plugging it in again gives it back the menus.
    if (locked_record->controller == nullptr && locked_port >= 0 && m_portMapper != nullptr) {
        m_portMapper(m_portMapperContext, static_cast<u32>(locked_port), locked_record);
    }
    return false;
}

void qcGUI::PlaySound(u32 sound)
{
    if (sound == kNoSound) {
        return;
    }
    // The sound and the count are recorded even when there is no media manager to play it.
    last_sound = sound;
    ++sound_count;
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->PlayGuiSound(sound);
    }
}

// Goes through the records in turn and calls the live screen's handlers for what was pressed.
// Accept or start ends a record's turn; otherwise directions, X, Y and back are tried in that
// order and can all fire in one update.
void qcGUI::DispatchScreenInput()
{
    for (u32 i = 0; i < kLocalRecords; ++i) {
        qsLocalPlayer* record = GetInputRecord(i);
        if (record == nullptr || !PassesLock(*record)) {
            continue;
        }
        // Tested for each record because the handler of an earlier one may just have opened a box;
        // the remaining players' presses must not reach the screen behind it.
        if (message_box != nullptr) {
            continue;
        }
        const u32 menuWord = GetMenuStateWord();
        // Input goes to the screen only for the words 0 and 5. Without a reader the word is 0, so
        // nothing is held back.
        if (menuWord != 0 && menuWord != 5) {
            continue;
        }
        const qcYoke& yoke = record->yoke;
        const int controller = static_cast<int>(i);
        u32 sound = kNoSound;
        if (Pressed(yoke.menu_a) || Pressed(yoke.menu_start)) {
            // The first accept or start press once the start screen is in history decides who
            // controls the menus. The port is noted as well, so that the record can be found again
            // after an unplug; -1 means there was no device to ask.
            if (locked_record == nullptr && IsInHistory(kScreenStart) && record->controller != nullptr) {
                locked_record = record;
                locked_port = record->controller->device != nullptr
                                  ? static_cast<s32>(record->controller->device->GetPort())
                                  : -1;
            }
            // A handler may have pushed or popped: the current screen is
            // looked up again before every call.
            if (qiScreen* screen = current_screen) {
                const int answer = screen->OnAccept(controller, record);
                // Answer 0 plays the select sound, 1 the error sound, and anything else is silent.
                sound = answer == 0 ? kSoundSelect : (answer == 1 ? kSoundError : kNoSound);
            }
            PlaySound(sound);
            continue;
        }
        struct sDirection {
            bool pressed;
            int direction;
        };
        // D-pad and stick are merged per direction, so pushing both left in one update gives one
        // call. Positive stick y is up.
        const sDirection directions[] = {
            {Pressed(yoke.dpad_left) || PushedNegative(yoke.menu_stick_x), kLeft},
            {Pressed(yoke.dpad_up) || Pressed(yoke.menu_stick_y), kUp},
            {Pressed(yoke.dpad_right) || Pressed(yoke.menu_stick_x), kRight},
            {Pressed(yoke.dpad_down) || PushedNegative(yoke.menu_stick_y), kDown},
            {Pressed(yoke.menu_left_trigger), kLeftTrigger},
            {Pressed(yoke.menu_right_trigger), kRightTrigger},
        };
        for (const sDirection& d : directions) {
            if (!d.pressed) {
                continue;
            }
            if (qiScreen* screen = current_screen) {
                // Each later handler overwrites the sound, so one sound at most is played per
                // record: a handled left followed by a refused back is silent.
                sound = screen->OnDirection(d.direction, controller, record) ? kSoundEvent : kNoSound;
            }
        }
        if (Pressed(yoke.menu_x)) {
            if (qiScreen* screen = current_screen) {
                sound = screen->OnButtonX(controller, &yoke.menu_x) ? kSoundEvent : kNoSound;
            }
        }
        if (Pressed(yoke.menu_y)) {
            if (qiScreen* screen = current_screen) {
                sound = screen->OnButtonY(controller, &yoke.menu_y) ? kSoundEvent : kNoSound;
            }
        }
        if (Pressed(yoke.menu_b) || Pressed(yoke.menu_back)) {
            if (qiScreen* screen = current_screen) {
                sound = screen->OnBack(controller, record) ? kSoundError : kNoSound;
            }
        }
        PlaySound(sound);
    }
}

namespace {

using tHandler = bool (qiScreen::*)();

// A dialog's two answers as pointers to qiScreen members. The table is indexed by the live
// screen's dialog_state, so its row order has to follow the numbering of those states.
struct sDialogRoute {
    tHandler first;
    tHandler second;
};

// The handlers of each dialog state's two answers (null: nothing).
constexpr sDialogRoute kDialogRoutes[17] = {
    {nullptr, nullptr},
    {&qiScreen::OnMessageBoxAccept, &qiScreen::OnMessageBoxDismiss},
    {&qiScreen::OnMessageBoxOverwrite, &qiScreen::OnMessageBoxKeep},
    {&qiScreen::OnMessageBoxConfirm, &qiScreen::OnMessageBoxDecline},
    {&qiScreen::OnMessageBoxDismiss, nullptr},
    {&qiScreen::OnMessageBoxContinue, nullptr},
    {&qiScreen::OnMessageBoxProceed, nullptr},
    {&qiScreen::OnMessageBoxConfirm, &qiScreen::OnMessageBoxDismiss},
    {&qiScreen::OnMessageBoxDismiss, nullptr},
    {&qiScreen::OnMessageBoxConfirm, &qiScreen::OnMessageBoxDismiss},
    {&qiScreen::OnMessageBoxConfirm, &qiScreen::OnMessageBoxDismiss},
    {&qiScreen::OnMessageBoxContinue, nullptr},
    {&qiScreen::OnMessageBoxConfirm, &qiScreen::OnMessageBoxDismiss},
    {&qiScreen::OnMessageBoxConfirm, nullptr},
    {&qiScreen::OnMessageBoxDismiss, nullptr},
    {&qiScreen::OnMessageBoxConfirm, &qiScreen::OnMessageBoxDismiss},
    {&qiScreen::OnMessageBoxDismiss, nullptr},
};

} // namespace

void qcGUI::DispatchMessageBoxInput()
{
    // Read once for all records. State 0 means the screen expects no answer, and the box is then
    // not polled.
    const int dialog = current_screen != nullptr ? current_screen->dialog_state : 0;
    for (u32 i = 0; i < kLocalRecords; ++i) {
        qsLocalPlayer* record = GetInputRecord(i);
        if (record == nullptr || !PassesLock(*record)) {
            continue;
        }
        if (dialog == 0 || record->controller == nullptr || message_box == nullptr) {
            continue;
        }
        const int answer = message_box->PollAnswer(record->yoke);
        // 2 means this player has not answered yet, so the next record is asked.
        if (answer == 2) {
            continue;
        }
        tHandler handler = nullptr;
        if (dialog > 0 && dialog <= 16) {
            // Answer 0 takes the first handler, another the second. In state 3 answer 1 calls
            // OnMessageBoxDecline with the error sound; in state 4 it finds null, so nothing is
            // called and no sound plays.
            handler = answer == 0 ? kDialogRoutes[dialog].first : kDialogRoutes[dialog].second;
        }
        qiScreen* screen = current_screen;
        if (handler != nullptr && screen != nullptr) {
            (screen->*handler)();
            PlaySound(answer == 0 ? kSoundSelect : kSoundError);
        }
        // One answer settles the box for everybody. The handler may have closed it or changed the
        // screen, so the remaining records are not asked with the old dialog state.
        return;
    }
}

// Points locked_record at the first record whose device sits on the locked port, for when the
// controller has moved to another record. On false the earlier lock is left as it was.
bool qcGUI::FindLockedController()
{
    if (locked_port < 0 || m_inputRecords == nullptr) {
        return false;
    }
    for (u32 i = 0; i < kLocalRecords; ++i) {
        qsLocalPlayer* record = GetInputRecord(i);
        if (record != nullptr && record->controller != nullptr && record->controller->device != nullptr &&
            static_cast<s32>(record->controller->device->GetPort()) == locked_port) {
            locked_record = record;
            return true;
        }
    }
    return false;
}
