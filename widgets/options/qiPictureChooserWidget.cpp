/*
 * Lets the player pick one of four values, each shown as a localised name and a picture. The
 * constructor builds a run of consecutive picture numbers, OnDirection steps the value, and Render
 * uses that value both as the end of a text key and as an index into the run. Names, pictures and
 * kValues therefore have to stay in step.
 */
#include "widgets/options/qiPictureChooserWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/resource/FiResource.h"
#include "widgets/WidgetSupport.h"
#include "widgets/options/qcControllerConfigWidget.h"

#include <cstdio>

FC_DEFINE_ABSTRACT_CLASS(qiPictureChooserWidget, qiWidget, GetGameModule) {}

// namePrefix is kept as a pointer and not copied, so its text must outlive the widget and its
// copies.
qiPictureChooserWidget::qiPictureChooserWidget(const char* namePrefix, u32 firstPicture, float pictureWidth,
                                               float pictureHeight)
    : m_prefix(namePrefix), m_pictureWidth(pictureWidth), m_pictureHeight(pictureHeight)
{
    for (u32 i = 0; i < static_cast<u32>(kValues); ++i) {
        pictures.Add(firstPicture + i);
    }
    const u32 centre = qsScreenMetrics::Get().width / 2;
    x = static_cast<float>(centre);
    y = 190.0f;
    width = 380;
    height = 256;
    start[0] = end[0] = centre;
    start[1] = end[1] = 190;
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/controller_config_background.fab");
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
}

qiPictureChooserWidget::~qiPictureChooserWidget() = default;

void qiPictureChooserWidget::Update(float dt, int state, float fade)
{
    StepOptionPulse(focused, dt, pulse_time, pulse);
    qiWidget::Update(dt, state, fade);
}

bool qiPictureChooserWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    // Direction 2 steps down and 3 steps up, both wrapping: 0 goes down to 3, and 3 goes up to 0.
    if (direction == 2) {
        value = value == 0 ? kValues - 1 : value - 1;
        return true;
    }
    if (direction == 3) {
        value = value == kValues - 1 ? 0 : value + 1;
        return true;
    }
    return false;
}

FcString qiPictureChooserWidget::NameKey() const
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
    digits[4] = 0; // at most four characters
    FcString key(m_prefix);
    key.Append(digits);
    return key;
}

void qiPictureChooserWidget::DrawPicture(float centreX, float top, float scale, float pictureAlpha) const
{
    qcGUIMediaManager* media = GetGUIMediaManager();
    // value is a public signed field, so both ends are checked before it indexes the list.
    if (value < 0 || static_cast<u32>(value) >= pictures.count || media == nullptr) {
        return;
    }
    const float w = m_pictureWidth * scale;
    media->DrawIcon(pictures[static_cast<u32>(value)], centreX - w / 2.0f, top, w, m_pictureHeight * scale,
                    pictureAlpha, 1.0f, 1.0f, 1.0f, 0);
}

void qiPictureChooserWidget::Render(float, int, float fade)
{
    FcFont* font = GetGameFonts().Get(3);
    SetFontColour(font, 1.0f, 1.0f, 1.0f);
    SetFontAlpha(font, fade);
    const float left = x - static_cast<float>(width / 2);
    // x and y are the panel's centre: y 190 with height 256 puts the top at 62 and the picture at
    // 87.
    const float top = y - static_cast<float>(height / 2);
    const FcUnicodeString name = LocalisedWide(NameKey());
    const float w = MeasureWide(font, name);
    DrawOptionBand(*this, left, top, static_cast<float>(width), static_cast<float>(height), w + 20.0f);
    DrawOptionName(*this, name, w, pulse, fade);
    DrawPicture(x, top + 25.0f, 1.4f, fade);
}
