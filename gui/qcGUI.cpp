#include "gui/qcGUI.h"

#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"

#include <cmath>
#include <string>

FC_DEFINE_CLASS(qcGUI, FiObject, GetGameModule) {}

void qcGUI::Update(float dt)
{
    update_time += dt;
    if (transition == kFadingOut) {
        // Without screens a fade ends at once.
        transition = kFadingIn;
    } else if (transition == kFadingIn) {
        transition = kShown;
    }
}

void qcGUI::Render(float)
{
    ++render_count;
}

void qcGUI::PushScreen(u32 screen, bool immediate)
{
    if (GetTopScreen() == static_cast<s32>(screen)) {
        return;
    }
    history.Add(screen);
    transition = immediate ? kFadingIn : kFadingOut;
}

const u32* qcGUI::BackToScreen(u32 screen, bool immediate)
{
    for (u32 i = history.count; i-- > 0;) {
        if (history[i] == screen) {
            history.count = i + 1;
            transition = immediate ? kFadingIn : kFadingOut;
            return &history[i];
        }
    }
    return nullptr;
}

bool qcGUI::FindLockedController()
{
    locked_controller = nullptr;
    return false;
}

void DrawQuad(const float colour[3], float x, float y, float width, float height, float alpha,
              FiTextureImage* texture)
{
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const float x0 = std::floor(x);
    const float y0 = std::floor(y);
    const float x1 = std::floor(x + width);
    const float y1 = std::floor(y + height);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetState(FsPrimitiveList::kCullNone, texture, FsPrimitiveList::kTriangleStrip,
                   FsPrimitiveList::kBlendAlpha);
    batch.SetColour(colour[0], colour[1], colour[2], a);
    batch.SetTexCoord(0.0f, 0.0f);
    batch.AddVertex(x0, y0, 0.0f);
    batch.SetTexCoord(0.0f, 1.0f);
    batch.AddVertex(x0, y1, 0.0f);
    batch.SetTexCoord(1.0f, 0.0f);
    batch.AddVertex(x1, y0, 0.0f);
    batch.SetTexCoord(1.0f, 1.0f);
    batch.AddVertex(x1, y1, 0.0f);
    batch.Flush();
}

void DrawTextCentred(FcFont& font, float y, const FcString& text)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    font.DrawText(width * 0.5f, y, text.GetChars(), FcFont::kAlignCentre);
}

void WordWrap(const FcString& text, FcArray<FcString>& lines, const FcFont& font, float maxWidth, char separator)
{
    const std::string whole = text.GetChars();
    std::string line;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find(separator, start);
        if (end == std::string::npos) {
            end = whole.size();
        }
        const std::string word = whole.substr(start, end - start);
        const std::string candidate = line.empty() ? word : line + separator + word;
        if (!line.empty() && font.MeasureTextNarrow(candidate.c_str()) > maxWidth) {
            lines.Add(FcString(line.c_str()));
            line = word;
        } else {
            line = candidate;
        }
        start = end + 1;
    }
    if (!line.empty()) {
        lines.Add(FcString(line.c_str()));
    }
}
