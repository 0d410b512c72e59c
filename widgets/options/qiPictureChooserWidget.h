#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"

// What the default camera and HUD detail choosers share: a value 0-3 that
// left and right step round, shown as its name on the option band between
// selector arrows and a picture of the value.
class qiPictureChooserWidget : public qiWidget {
    FC_DECLARE_ABSTRACT_CLASS(qiPictureChooserWidget);

public:
    static constexpr s32 kValues = 4;

    ~qiPictureChooserWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;

    void DrawPicture(float centreX, float top, float scale, float pictureAlpha) const;
    // The text key of the value's name.
    FcString NameKey() const;

    s32 value = 0;
    FcArray<u32> pictures;
    float pulse_time = 0.0f;
    float pulse = 0.0f;
    bool focused = false;

protected:
    // The prefix of the names, the first picture and the picture's size at
    // scale 1.
    qiPictureChooserWidget(const char* namePrefix, u32 firstPicture, float pictureWidth, float pictureHeight);
    qiPictureChooserWidget(const qiPictureChooserWidget& other) = default;

private:
    const char* m_prefix;
    float m_pictureWidth;
    float m_pictureHeight;
};
