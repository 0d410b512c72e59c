/*
 * Runs a small state machine in which slide, a time from 0 to 0.5, sets the menu's position, text
 * position and opacity. Update advances it by dt on the way in and ties it to the screen's fade on
 * the way out, while phase tells OnDirection when input is accepted. The Add methods fill the
 * list, and SelectItem passes a choice on to the footer and video queue, both of which may be
 * null.
 */
#include "widgets/menus/qcItemMenuWidget.h"

#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsScreenMetrics.h"
#include "widgets/bars/qcFooterWidget.h"

#include <algorithm>

FC_DEFINE_ABSTRACT_CLASS(qcItemMenuWidget, qiWidget, GetGameModule) {}

qsItemMenuItem* qcItemMenuWidget::AddItem(const FcString& key, const FcString& title, const FcString& sub_title,
                                          int value, const FcString& video)
{
    qsItemMenuItem* item = items.Add(qsItemMenuItem());
    if (item == nullptr) {
        return nullptr;
    }
    item->key = key;
    item->title = title;
    item->sub_title = sub_title;
    item->value = value;
    item->video = video;
    return item;
}

qsItemMenuItem* qcItemMenuWidget::AddValueItem(const FcString& key, const FcString& title, const FcString& sub_title,
                                               int a, int icon, int b)
{
    // AddItem is virtual, so an override in a derived class also serves this method and
    // AddDescribedItem.
    qsItemMenuItem* item = AddItem(key, title, sub_title, 0, FcString());
    if (item != nullptr) {
        item->extra[0] = a;
        item->extra[1] = b;
        item->icon = icon;
    }
    return item;
}

qsItemMenuItem* qcItemMenuWidget::AddDescribedItem(const FcString& key, const FcString& title,
                                                   const FcString& sub_title, const FcString& d1, const FcString& d2,
                                                   const FcString& d3, const FcString& d4, const FcString& d5,
                                                   int value, const FcString& video)
{
    qsItemMenuItem* item = AddItem(key, title, sub_title, value, video);
    if (item != nullptr) {
        const FcString* lines[5] = {&d1, &d2, &d3, &d4, &d5};
        for (u32 i = 0; i < 5; ++i) {
            item->description[i] = *lines[i];
        }
    }
    return item;
}

void qcItemMenuWidget::ShowOnFooter()
{
    if (footer == nullptr || selected >= items.count) {
        return;
    }
    footer->SetText(items[selected].title);
    footer->SetSubText(items[selected].sub_title);
}

void qcItemMenuWidget::SelectItem(u32 index)
{
    if (index >= items.count) {
        return;
    }
    // Set before ShowOnFooter, which reads selected. Unlike OnDirection, this leaves previous
    // alone.
    selected = index;
    ShowOnFooter();
    if (video_queue != nullptr) {
        video_queue->Enqueue(true, items[index].video, 1, 1);
    }
}

void qcItemMenuWidget::Update(float dt, int state, float t)
{
    const bool fadingOut = state == 2;
    if (fadingOut && t <= 0.5f) {
        phase = kSlidingOut;
        // Only the second half of the fade moves the menu. With t at 0.3 and dt at 0.02, slide
        // becomes 0.3, then 0.28 below, giving s = 0.56.
        slide = t;
        if (t == 0.0f && video_queue != nullptr) {
            video_queue->Stop();
        }
    }
    if (phase == kSlidingIn) {
        if (slide < 0.5f) {
            slide += dt;
        }
    } else if (phase == kSlidingOut && slide > 0.0f) {
        slide -= dt;
    }
    if (slide >= 0.5f) {
        slide = 0.5f;
        phase = kShown;
    } else if (slide <= 0.0f && !fadingOut) {
        slide = 0.0f;
        phase = kSlidingIn;
        if (qcGUIMediaManager* media = GetGUIMediaManager()) {
            media->time = 0.0f;
        }
        ShowOnFooter();
    }
    const float s = slide * 2.0f;
    x = static_cast<float>(start[0]) * (1.0f - s) + static_cast<float>(end[0]) * s;
    y = static_cast<float>(start[1]) * (1.0f - s) + static_cast<float>(end[1]) * s;
    const float safeLeft = static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left);
    text_x = static_cast<float>(start[0]) * (1.0f - s) + (safeLeft + 14.0f) * s;
    // The smaller value wins: with the screen fully faded in and slide at 0.1, alpha is 0.2.
    alpha = std::min(t, s);
    if (footer != nullptr) {
        // Given s instead of t, so the footer keeps pace with this menu's own slide.
        footer->Update(dt, state, s);
    }
}

bool qcItemMenuWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    // Refused while sliding, and with fewer than two items there is nothing to cycle to.
    if (items.count < 2 || phase != kShown || (direction != 2 && direction != 3)) {
        return false;
    }
    previous = selected;
    if (direction == 2) {
        // The index is unsigned, so zero is tested before subtracting. Neither the footer nor the
        // queue is told of the change here.
        selected = selected == 0 ? items.count - 1 : selected - 1;
    } else {
        selected = selected + 1 >= items.count ? 0 : selected + 1;
    }
    return true;
}
