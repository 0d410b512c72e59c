/*
 * Shows one folder of the gallery's pictures at a time on a tape and views the chosen picture in
 * its place. RebuildList fills the tape for the innermost folder in folder_stack, and the restore
 * fields say where the tape then stands, so both must be set before it runs. Each entry carries a
 * shared action and a key text: OpenFolder looks the key up among the categories, ViewImage loads
 * the resource it names. viewer_state decides whether the tape or the viewer gets the input;
 * closing the viewer just clears it, and the next Update releases the picture.
 */
#include "screens/gallery/qcImageSelectScreen.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "gui/GuiSprites.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsLocalPlayer.h"
#include "gui/qsScreenMetrics.h"
#include "screens/base/ScreenInput.h"
#include "screens/base/tcScreenAction.h"
#include "screens/gallery/GallerySupport.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FiResource.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <algorithm>

FC_DEFINE_CLASS(qcImageSelectScreen, qcScreenBase, GetGameModule) {}

using namespace GallerySupport;

namespace {

// Tape entries hold the addresses of these two objects, and Update compares against &sViewImage to
// pick the accept hint, so picture entries must share this one instance.
tcScreenAction<qcImageSelectScreen, &qcImageSelectScreen::OpenFolder> sOpenFolder;
tcScreenAction<qcImageSelectScreen, &qcImageSelectScreen::ViewImage> sViewImage;

const char* const kHelpLines[] = {"image_viewer_a", "image_viewer_b", "image_viewer_dpad", "image_viewer_l",
                                  "image_viewer_r"};

float HomeScroll()
{
    return static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left) + 14.0f;
}

float Held(const FsInputControlState& s)
{
    return s.pressed == 1 ? 1.0f : 0.0f;
}

} // namespace

qcImageSelectScreen::qcImageSelectScreen()
{
    AddTitleAndTape(*this, "gui_gallery_image", title_widget, tape_widget);
    help_box = new (std::nothrow) qcOverlayMenu(false, 3, 0.0f, kHelpBorder);
    if (help_box != nullptr) {
        help_box->title = Localised("image_viewer_title");
        for (const char* key : kHelpLines) {
            help_box->AddText(Localised(key), 0, 0);
        }
        help_box->Layout();
        const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
        // The centre lies half the bordered size inside the safe area's corner, which puts the
        // outer edge exactly on it: with a width of 240 and safe_right 1200, (240 + 60) / 2 = 150
        // gives a centre of 1050. Layout must come first, since width and height are read here.
        help_box->centre_x = static_cast<float>(mode.safe_right) - (help_box->width + 2.0f * kHelpBorder) / 2.0f;
        help_box->centre_y = static_cast<float>(mode.safe_top) + (help_box->height + 2.0f * kHelpBorder) / 2.0f;
    }
}

qcImageSelectScreen::~qcImageSelectScreen()
{
    ReleaseImage();
    delete help_box;
}

FiTextureImage* qcImageSelectScreen::Image() const
{
    return static_cast<FiTextureImage*>(image.Get());
}

void qcImageSelectScreen::ReleaseImage()
{
    image.Release();
}

FcString qcImageSelectScreen::CurrentFolder() const
{
    return folder_stack.count == 0 ? FcString("0") : folder_stack[folder_stack.count - 1].category.name;
}

// Fills the tape in two passes, sub-folders before pictures, each in table order. Locked entries
// are added as hidden instead of being left out, so an index saved in a qsFolderPosition still
// means the same entry if something is unlocked in between.
void qcImageSelectScreen::RebuildList()
{
    if (tape_widget == nullptr) {
        return;
    }
    qcTapeMenuWidget& tape = *tape_widget;
    tape.Clear();
    const qsGalleryTable& table = qcProgress::GetGalleryTable();
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const bool all = p_gui != nullptr && p_gui->unlock_all;
    const FcString folder = CurrentFolder();
    // A picture is titled by its folder; one at the top level (folder "0")
    // by the gallery's pictures, never by the folder's bare number.
    const FcString itemTitle = folder_stack.count == 0 ? FcString("gui_gallery_image") : folder;
    for (u32 i = 0; i < table.category_count; ++i) {
        const qsGalleryCategory& c = table.categories[i];
        if (!(c.parent_id == folder)) {
            continue;
        }
        const bool open = all || qcProgress::IsUnlockSatisfied(record, c.unlock);
        tape.AddPictureEntry(FcString("gallery/thumbnails/") + c.thumb, &sOpenFolder, Wide(c.name),
                             Wide(c.flavour_text), Wide(c.name), FcString(),
                             open ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kHidden);
    }
    for (u32 i = 0; i < table.item_count; ++i) {
        const qsGalleryItem& item = table.items[i];
        if (item.type != qsGalleryItem::kImage || !(item.category_id == folder)) {
            continue;
        }
        // The unlock check goes by the item's index in the whole table, not by its place in this
        // folder.
        const bool open = all || qcProgress::IsGalleryItemUnlocked(i, record);
        tape.AddPictureEntry(FcString("gallery/thumbnails/") + item.thumb, &sViewImage, Wide(itemTitle),
                             Wide(item.flavour_text), Wide(item.filename), FcString(),
                             open ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kHidden);
    }
    // The cursor and scroll are written after ScrollTo so that the saved values win over any it
    // sets. tape_x and target_x get the same value, which leaves the tape no distance to slide.
    tape.ScrollTo(restore_index);
    tape.cursor = static_cast<u32>(std::max<s32>(restore_offset, 0));
    tape.tape_x = restore_scroll;
    tape.target_x = restore_scroll;
}

bool qcImageSelectScreen::OpenFolder()
{
    if (tape_widget == nullptr) {
        return false;
    }
    const qsTapeMenuEntry* entry = tape_widget->RingEntryFromNewest(tape_widget->selected);
    if (entry == nullptr) {
        return false;
    }
    const FcString key = TapeEntryKeyText(*entry);
    const qsGalleryTable& table = qcProgress::GetGalleryTable();
    for (u32 i = 0; i < table.category_count; ++i) {
        if (table.categories[i].name == key) {
            // The position describes the list being left, so it is filled in before the restore
            // fields are reset and the tape is cleared. If it cannot be stored, the current list
            // stays as it is.
            qsFolderPosition position;
            position.category = table.categories[i];
            position.selected_index = SelectedIndex(*tape_widget);
            position.window = static_cast<s32>(tape_widget->cursor);
            position.scroll = tape_widget->tape_x;
            if (folder_stack.Add(position) == nullptr) {
                return false;
            }
            restore_index = 0;
            restore_offset = 0;
            restore_scroll = HomeScroll();
            RebuildList();
            return true;
        }
    }
    return false;
}

bool qcImageSelectScreen::ViewImage()
{
    LoadSelectedImage();
    // A picture that cannot be loaded keeps the list (and the error sound):
    // an empty viewer would show nothing to close.
    viewer_state = Image() != nullptr ? 1 : 0;
    return Image() != nullptr;
}

void qcImageSelectScreen::ResetViewer()
{
    zoom = kStartZoom;
    pan_x = 0.0f;
    pan_y = 0.0f;
}

// Swaps the held picture for the selected one and resets zoom and pan. The old reference goes
// before the purge, which is for unreferenced resources; otherwise the old picture would still be
// held while the new one loads. With no entry, or a hidden one, image stays empty, and ViewImage
// reports that as a failure.
void qcImageSelectScreen::LoadSelectedImage()
{
    ReleaseImage();
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    const qsTapeMenuEntry* entry = tape_widget != nullptr ? tape_widget->RingEntryFromNewest(tape_widget->selected) : nullptr;
    if (entry != nullptr && entry->state != qsTapeMenuEntry::kHidden) {
        const FcString name = FcString("gallery/images/") + TapeEntryKeyText(*entry);
        image = LoadResource(FiTextureImage::GetStaticClass(), name.GetChars());
    }
    ResetViewer();
}

void qcImageSelectScreen::OnEnter(qcGUIVideoQueue* videos)
{
    folder_stack = FcArray<qsFolderPosition>();
    restore_scroll = HomeScroll();
    restore_index = 0;
    restore_offset = 0;
    viewer_state = 0;
    RebuildList();
    ReleaseImage();
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    ResetViewer();
    if (videos != nullptr) {
        videos->Enqueue(false, FcString("videos/Gallery"), 1, 1);
    }
}

void qcImageSelectScreen::OnLeave(qcGUIVideoQueue* videos)
{
    ReleaseImage();
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
}

int qcImageSelectScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    if (viewer_state == 1) {
        viewer_state = 0;
        return 0;
    }
    return tape_widget != nullptr && tape_widget->OnAccept(controller, AcceptState(record)) ? 0 : 1;
}

bool qcImageSelectScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (viewer_state == 1) {
        viewer_state = 0;
        return true;
    }
    ReleaseImage();
    if (folder_stack.count == 0) {
        if (p_gui != nullptr) {
            p_gui->PopScreen(false);
        }
        return true;
    }
    // head is a reference into the stack, so its values are copied out before the slot is
    // overwritten with a blank. With A and then B opened, B's record holds where A's list stood:
    // after the pop CurrentFolder gives A, and RebuildList puts that list back where B was opened.
    const qsFolderPosition& head = folder_stack[folder_stack.count - 1];
    restore_index = head.selected_index;
    restore_offset = head.window;
    restore_scroll = head.scroll;
    folder_stack.count -= 1;
    folder_stack[folder_stack.count] = qsFolderPosition();
    RebuildList();
    return true;
}

bool qcImageSelectScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    // Directions are swallowed while viewing, or the d-pad would move the undrawn list as well as
    // pan.
    if (viewer_state == 1) {
        return true;
    }
    return tape_widget != nullptr && tape_widget->OnDirection(direction, controller, AcceptState(record));
}

// The factor 1.25 is 1 / (1 - kDeadZone), so the result starts at 0 on the edge of the zone and
// still reaches 1: 0.6 gives (0.6 - 0.2) * 1.25 = 0.5, and -0.6 gives -0.5.
float qcImageSelectScreen::DeadZone(float value)
{
    if (std::abs(value) < kDeadZone) {
        return 0.0f;
    }
    return (value - (value > 0.0f ? kDeadZone : -kDeadZone)) * 1.25f;
}

void qcImageSelectScreen::ViewerControls()
{
    const qsLocalPlayer* record = p_gui != nullptr ? p_gui->locked_record : nullptr;
    if (record == nullptr) {
        return;
    }
    const qcYoke& yoke = record->yoke;
    const float x = DeadZone(yoke.menu_stick_x.value);
    const float y = DeadZone(yoke.menu_stick_y.value);
    // On each axis the stick takes precedence, and the d-pad counts only while the stick rests.
    // Stick y is subtracted, so a positive reading moves the picture the same way as d-pad up.
    if (y != 0.0f) {
        pan_y -= kPanStep * y;
    } else {
        pan_y += kPanStep * (Held(yoke.dpad_down) - Held(yoke.dpad_up));
    }
    if (x != 0.0f) {
        pan_x += kPanStep * x;
    } else {
        pan_x += kPanStep * (Held(yoke.dpad_right) - Held(yoke.dpad_left));
    }
    // The step is per update: with the right trigger reading 1 and the left 0, going from 0.875 to
    // 4.0 takes 3.125 / 0.0125 = 250 updates. The limits are applied in Update.
    zoom += kZoomStep * (yoke.menu_right_trigger.value - yoke.menu_left_trigger.value);
}

void qcImageSelectScreen::Update(float dt, int state, float fade)
{
    qiScreen::Update(dt, state, fade);
    if (tape_widget != nullptr) {
        const qsTapeMenuEntry* entry = tape_widget->RingEntryFromNewest(tape_widget->selected);
        tape_widget->hint_accept = FcString(entry != nullptr && entry->action == &sViewImage ? "gui_view" : "gui_select");
        tape_widget->hint_back = FcString("gui_back");
        tape_widget->hint_extra = FcString();
    }
    if (viewer_state == 1) {
        ViewerControls();
    }
    if (FiTextureImage* picture = Image()) {
        if (viewer_state == 0) {
            ReleaseImage();
        } else {
            // Pan is limited to half the scaled size, so a side edge can reach the middle of the
            // screen but not pass it: a picture 1280 wide at zoom 0.875 may move 560 either way.
            const float halfW = static_cast<float>(picture->GetWidth()) * zoom / 2.0f;
            const float halfH = static_cast<float>(picture->GetHeight()) * zoom / 2.0f;
            pan_x = std::clamp(pan_x, -halfW, halfW);
            pan_y = std::clamp(pan_y, -halfH, halfH);
        }
    }
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void qcImageSelectScreen::Render(float dt, int state, float fade)
{
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    if (FiTextureImage* picture = Image()) {
        const float aspect = metrics.display_mode.pixel_aspect > 0.0f ? metrics.display_mode.pixel_aspect : 1.0f;
        const float w = static_cast<float>(picture->GetWidth()) * zoom;
        const float h = static_cast<float>(picture->GetHeight()) * zoom * aspect;
        const float x = (static_cast<float>(metrics.width) - w) / 2.0f + pan_x;
        const float y = (static_cast<float>(metrics.height) - h) / 2.0f + pan_y;
        DrawFadedQuad(0, picture, x, y, w, h, fade, 1.0f, 1.0f, 1.0f);
    }
    if (viewer_state == 1) {
        return;
    }
    qiScreen::Render(dt, state, fade);
    if (help_box != nullptr) {
        help_box->Draw(fade);
    }
    // Holds between the viewer closing and the next Update, when the picture is still held and has
    // been drawn beneath the list.
    if (Image() != nullptr && p_gui != nullptr) {
        p_gui->EndGuiDraw();
        p_gui->BeginGuiDraw();
    }
}
