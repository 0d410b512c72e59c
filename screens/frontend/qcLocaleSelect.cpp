#include "screens/frontend/qcLocaleSelect.h"

#include "graphics/interfaces/FiGraphicsDevice.h"
#include "gui/GuiDrawing.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "graphics/twod/FcPrimitiveBatch.h"

FC_DEFINE_CLASS(qcLocaleSelect, FiObject, GetGameModule) {}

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
        if (answer == 1) {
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
