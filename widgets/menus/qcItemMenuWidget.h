#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"

class qcFooterWidget;
class qcGUIVideoQueue;

// One item of an item menu.
struct qsItemMenuItem {
    FcString key;
    FcString title;
    FcString sub_title;
    FcString description[5];
    FcString video;
    s32 value = 0;
    s32 icon = 0;
    s32 extra[2] = {};
};

// A menu showing one item of a list at a time, cycled with left and right.
// It slides itself in over half a second from its first update whatever the
// screen's fade, and out with the screen's fade; an attached footer shows
// the selected item's texts and an attached queue plays its video.
class qcItemMenuWidget : public qiWidget {
    FC_DECLARE_ABSTRACT_CLASS(qcItemMenuWidget);

public:
    static constexpr u32 kSlidingIn = 0;
    static constexpr u32 kShown = 1;
    static constexpr u32 kSlidingOut = 2;

    void Update(float dt, int state, float fade) override;
    void Render(float, int, float) override {}
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;

    virtual qsItemMenuItem* AddItem(const FcString& key, const FcString& title, const FcString& sub_title, int value,
                                    const FcString& video);
    virtual qsItemMenuItem* AddValueItem(const FcString& key, const FcString& title, const FcString& sub_title, int a,
                                         int icon, int b);
    virtual qsItemMenuItem* AddDescribedItem(const FcString& key, const FcString& title, const FcString& sub_title,
                                             const FcString& d1, const FcString& d2, const FcString& d3,
                                             const FcString& d4, const FcString& d5, int value,
                                             const FcString& video);
    // Ignored past the items; tells the footer and the video queue.
    void SelectItem(u32 index);

    u32 selected = 0;
    u32 previous = 0;
    FcArray<qsItemMenuItem> items;
    float slide = 0.0f;
    u32 phase = kSlidingIn;
    qcFooterWidget* footer = nullptr;       // not owned
    qcGUIVideoQueue* video_queue = nullptr; // not owned

protected:
    qcItemMenuWidget() = default;
    qcItemMenuWidget(const qcItemMenuWidget&) = default;
    void ShowOnFooter();
};
