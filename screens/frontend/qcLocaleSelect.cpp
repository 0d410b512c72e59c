#include "screens/frontend/qcLocaleSelect.h"

#include "client/app/qcClientApp.h"
#include "client/app/qsClientLaunchOptions.h"
#include "client/input/qcInput.h"
#include "client/input/qiInputController.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "platform/input/ScriptedPadCalls.h"
#include "platform/kernel/CycleSource.h"
#include "platform/kernel/TerminationSignal.h"
#include "services/input/FiInputDevice.h"
#include "gui/GuiDrawing.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "graphics/twod/FcPrimitiveBatch.h"

#include <cstdio>
#include <string>

FC_DEFINE_CLASS(qcLocaleSelect, FiObject, GetGameModule) {}

namespace {

// The menu's controller set and when its last frame began.
struct sMenuPads {
    qcInput* set = nullptr;
    u32 frame_start_ms = 0;
};

// A frame of the menu lasts a display refresh (60 a second), as the
// console's does: the controls are read once a millisecond at most, so a
// faster loop would read one press in two frames, or none.
constexpr u32 kMenuFrameMs = 16;

// The pads as the menu reads them before the client exists: a controller
// set of its own, scanned every frame, so a pad plugged in is taken at once.
void UpdatePads(qsLocalPlayer* records, void* context)
{
    auto* pads = static_cast<sMenuPads*>(context);
    const u32 spent = platform::GetTickMs() - pads->frame_start_ms;
    if (pads->frame_start_ms != 0 && spent < kMenuFrameMs) {
        platform::SleepMs(kMenuFrameMs - spent);
    }
    pads->frame_start_ms = platform::GetTickMs();
    qcInput* set = pads->set;
    FcFrameClock::Global().Tick();
    if (FiInputDevice* input = GetInputDevice()) {
        input->Update();
    }
    set->ScanDevices();
    for (u32 i = 0; i < 4; ++i) {
        records[i].controller = i < set->controllers.count ? set->controllers[i] : nullptr;
        records[i].kind = records[i].controller != nullptr ? qsLocalPlayer::kControllerBound : qsLocalPlayer::kFree;
        if (records[i].controller != nullptr) {
            records[i].controller->Update(records[i].yoke);
        } else {
            records[i].yoke.Reset();
        }
    }
}

// A traced run says when the menu is up and what was chosen; a scripted
// pad set hears the lines, so that a pad script can wait for the menu.
void TraceLanguageMenu(const std::string& line)
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (options.trace_gui || options.trace_stages) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        platform::ScriptedPadCalls::ReportTraceLine(line);
    }
}

FcString RunLanguageMenu(qcClientApp&)
{
    qcLocaleSelect* select = qcLocaleSelect::Create();
    qcInput* set = qcInput::Create();
    FcString chosen("english");
    if (select != nullptr && set != nullptr) {
        qsLocalPlayer records[4];
        TraceLanguageMenu("language menu");
        sMenuPads pads;
        pads.set = set;
        chosen = select->Run(records, &UpdatePads, &pads);
        TraceLanguageMenu(std::string("language menu chose ") + chosen.GetChars());
    }
    if (set != nullptr) {
        set->Destroy();
    }
    if (select != nullptr) {
        select->Destroy();
    }
    return chosen;
}

const bool kMenuSet = [] {
    qcClientApp::SetLanguageMenu(&RunLanguageMenu);
    return true;
}();

} // namespace

const qcLocaleSelect::sLanguage qcLocaleSelect::kTable[kLanguages] = {
    {"ENGLISH", "english"},
    {"DEUTSCH", "german"},
    {"FRAN\xC7" "AIS", "french"},
    {"ESPA\xD1" "OL", "spanish"},
    {"ITALIANO", "italian"},
};

qcLocaleSelect::qcLocaleSelect()
{
    menu = new (std::nothrow) qcOverlayMenu(false, 3, 0.0f, 30.0f);
    if (menu == nullptr) {
        return;
    }
    for (u32 row = 0; row < kLanguages; ++row) {
        menu->AddItem(FcString(kTable[row].menu_text), static_cast<s32>(row));
    }
}

qcLocaleSelect::~qcLocaleSelect()
{
    delete menu;
}

FcString qcLocaleSelect::SelectedFile() const
{
    if (menu == nullptr || menu->selected >= menu->items.count) {
        return FcString(kTable[0].file_name);
    }
    const s32 id = menu->items[menu->selected].id;
    return FcString(kTable[id >= 0 && id < static_cast<s32>(kLanguages) ? id : 0].file_name);
}

void qcLocaleSelect::DrawSolidFrame(float r, float g, float b)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->SetClearColour(FcColour(r, g, b));
    device->BeginFrame();
    const float w = static_cast<float>(device->GetWidth());
    const float h = static_cast<float>(device->GetHeight());
    BeginScreenBatch(w, h);
    const float colour[3] = {r, g, b};
    DrawQuad(colour, 0.0f, 0.0f, w, h, 1.0f, nullptr);
    FcPrimitiveBatch::Get().End();
    device->EndFrame();
}

FcString qcLocaleSelect::Run(qsLocalPlayer* records, tInputUpdate update, void* context)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device == nullptr || records == nullptr || menu == nullptr) {
        return SelectedFile();
    }
    menu->Layout();
    DrawSolidFrame(0.0f, 0.0f, 0.0f);
    ++frames_drawn;
    ++black_frames;
    for (;;) {
        if (update != nullptr) {
            update(records, context);
        }
        device->SetClearColour(FcColour(0.0f, 0.0f, 0.0f));
        device->BeginFrame();
        const s32 answer = menu->Update(1.0f, records);
        BeginScreenBatch(static_cast<float>(device->GetWidth()), static_cast<float>(device->GetHeight()));
        menu->Draw(1.0f);
        FlushGameFonts(GetGameFonts());
        FcPrimitiveBatch::Get().End();
        device->EndFrame();
        ++frames_drawn;
        // Only a choice closes the menu; a program asked to end leaves it
        // with the selected language.
        if (answer == 1 || platform::IsTerminationRequested()) {
            break;
        }
    }
    for (u32 i = 0; i < 3; ++i) {
        DrawSolidFrame(0.0f, 0.0f, 0.0f);
        ++frames_drawn;
        ++black_frames;
    }
    return SelectedFile();
}
