/*
 * Keeps a horizontal strip of entries, scrolls it and draws it with a title, a description and
 * button hints. Entries are stored oldest first but selected counts from the newest, so 0 is the
 * last one stored and the right end of the strip. OnDirection changes selected, cursor and
 * target_x together; Update then moves tape_x after target_x and runs the highlight and caret
 * clocks. Render and RenderCompact draw from that state. text and sub_text hold keys that are
 * localised at drawing time.
 */
#include "widgets/menus/qcTapeMenuWidget.h"

#include "core/maths/ScalarHelpers.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiSprites.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qiScreen.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "widgets/qiMenuAction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

FC_DEFINE_CLASS(qcTapeMenuWidget, qiWidget, GetGameModule) {}

namespace {

constexpr float kAmber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr u32 kOutlineIcon = 21;
constexpr u32 kHighlightIcon = 22;
constexpr u32 kLeftArrowIcon = 189;
constexpr u32 kRightArrowIcon = 190;

FcUnicodeString Localised(const FcUnicodeString& key)
{
    FcUnicodeString out;
    GetLocalisedStringRegistry().LookupWide(out, key);
    if (out.GetLength() > FcFont::kTextLimit) {
        // Widened texts are kept to what the fonts draw.
        FcUnicodeString kept;
        FcArray<u16> chars;
                for (u32 i = 0; i < FcFont::kTextLimit; ++i) {
            chars.Add(out.GetChars()[i]);
        }
        // The string is built from a bare pointer, so the characters need their own terminator.
        chars.Add(0);
        return FcUnicodeString(reinterpret_cast<const char16_t*>(chars.items));
    }
    return out;
}

FcUnicodeString LocalisedNarrow(const FcString& key)
{
    return Localised(FcUnicodeString::FromString(key));
}

float SafeLeft()
{
    return static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left);
}

float SafeRight()
{
    return static_cast<float>(qsScreenMetrics::Get().display_mode.safe_right);
}

float SafeBottom()
{
    return static_cast<float>(qsScreenMetrics::Get().display_mode.safe_bottom);
}

float TextWidth(const FcFont* font, const FcUnicodeString& text)
{
    if (font == nullptr) {
        return 0.0f;
    }
    float w = 0.0f;
    float h = 0.0f;
    font->MeasureText(text.GetChars(), w, h);
    return w;
}

float FontHeight(const FcFont* font)
{
    return font != nullptr ? font->height : 0.0f;
}

FiTextureImage* IconTexture(u32 n)
{
    const qcGUIMediaManager* media = GetGUIMediaManager();
    return media != nullptr ? media->GetTexture(n) : nullptr;
}

void IconSize(u32 n, float& w, float& h)
{
    const FiTextureImage* t = IconTexture(n);
    // A missing texture counts as size 0, so layouts built on it shrink instead of failing.
    w = t != nullptr ? static_cast<float>(t->GetWidth()) : 0.0f;
    h = t != nullptr ? static_cast<float>(t->GetHeight()) : 0.0f;
}

qcGUIVideoQueue* VideoQueueOf(const qiScreen* screen)
{
    if (screen == nullptr || screen->p_gui == nullptr) {
        return nullptr;
    }
    return screen->p_gui->video_queue;
}

// The characters from..to of a text as a string of its own.
FcUnicodeString Slice(const FcUnicodeString& s, u32 from, u32 to)
{
    FcArray<u16> chars;
    // The end is clamped to the text, and a start at or past the end gives an empty string. Render
    // relies on this when the caret stands after the last character.
    to = std::min(to, s.GetLength());
    for (u32 i = from; i < to; ++i) {
        chars.Add(s.GetChars()[i]);
    }
    chars.Add(0);
    return FcUnicodeString(reinterpret_cast<const char16_t*>(chars.items));
}

} // namespace

qcTapeMenuWidget::qcTapeMenuWidget()
{
    const qsScreenMetrics& m = qsScreenMetrics::Get();
    width = m.width;
    height = 136;
    start[0] = end[0] = 0;
    start[1] = end[1] = 311;
    x = 0.0f;
    y = 311.0f;
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
    texture = LoadResource(FiTextureImage::GetStaticClass(), kTextureName);
    // Position and target start equal, so the strip is at rest at home until something scrolls it.
    tape_x = target_x = HomeX();
    entries.SetCapacity(3);
}

qcTapeMenuWidget::~qcTapeMenuWidget() = default;

void qcTapeMenuWidget::DrawScrollArrow(float x, float y, bool second)
{
    qcGUIMediaManager* media = GetGUIMediaManager();
    if (media == nullptr) {
        return;
    }
    const u32 icon = second ? kRightArrowIcon : kLeftArrowIcon;
    float w = 0.0f;
    float h = 0.0f;
    IconSize(icon, w, h);
    media->DrawIcon(icon, x, y, w, h, 1.0f, kAmber[0], kAmber[1], kAmber[2], 0);
}

float qcTapeMenuWidget::HomeX()
{
    return SafeLeft() + 14.0f;
}

float qcTapeMenuWidget::HintLineY()
{
    return SafeBottom() - 32.0f;
}

qsTapeMenuEntry* qcTapeMenuWidget::RingEntryFromNewest(u32 i)
{
    // With three entries, 0 gives index 2 and 2 gives index 0; 3 gives null. An empty list gives
    // null for every i, which callers use as their test for "nothing selected".
    return i < entries.count ? &entries[entries.count - 1 - i] : nullptr;
}

const qsTapeMenuEntry* qcTapeMenuWidget::RingEntryFromNewest(u32 i) const
{
    return i < entries.count ? &entries[entries.count - 1 - i] : nullptr;
}

void qcTapeMenuWidget::AddIconEntry(u32 icon, qiMenuAction* action, const FcUnicodeString& title,
                                    const FcUnicodeString& sub_title, const FcUnicodeString& tag,
                                    const FcString& video, u32 state)
{
    qsTapeMenuEntry e;
    e.kind = qsTapeMenuEntry::kIcon;
    e.icon = icon;
    e.action = action;
    e.title = title;
    e.sub_title = sub_title;
    e.tag = tag;
    e.video = video;
    e.state = state;
    Added(e);
}

void qcTapeMenuWidget::AddPictureEntry(const FcString& picture, qiMenuAction* action, const FcUnicodeString& title,
                                       const FcUnicodeString& sub_title, const FcUnicodeString& tag,
                                       const FcString& video, u32 state)
{
    qsTapeMenuEntry e;
    e.kind = qsTapeMenuEntry::kPicture;
    e.icon = 0;
    FcString path = picture;
    // The copy may share its buffer with the caller's string, so it is unshared before being
    // changed in place. "Art\Big.FAB" becomes "art/big.fab". If unsharing fails, the path is kept
    // as it was given.
    if (path.Unshare()) {
        char* c = const_cast<char*>(path.GetChars());
        for (u32 i = 0; i < path.GetLength(); ++i) {
            if (c[i] == '\\') {
                c[i] = '/';
            } else if (c[i] >= 'A' && c[i] <= 'Z') {
                c[i] = static_cast<char>(c[i] - 'A' + 'a');
            }
        }
    }
    e.picture = path;
    e.action = action;
    e.title = title;
    e.sub_title = sub_title;
    e.tag = tag;
    e.video = video;
    e.state = state;
    Added(e);
}

void qcTapeMenuWidget::Added(const qsTapeMenuEntry& entry)
{
    // The storage keeps a free slot: it grows by three before the last one
    // would be taken.
    if (entries.count + 1 >= entries.capacity) {
        // With capacity 3, adding the third entry finds 2 + 1 >= 3 and raises the capacity to 5.
        entries.SetCapacity(entries.count + 3);
    }
    if (entries.Add(entry) == nullptr) {
        return;
    }
    // Render wraps the description to this same room. Keep both formulas equal, or the choice of
    // layout no longer matches the lines that are drawn.
    const float room = static_cast<float>(qsScreenMetrics::Get().width) - 2.0f * SafeLeft() - 14.0f;
    if (TextWidth(GetGameFonts().Get(3), Localised(entry.sub_title)) > room) {
        // One description that is too wide gives the whole widget the two-line layout, whichever
        // entry is selected.
        single_line = false;
    }
    // The selection goes to the oldest entry, at the left end, which is the place that cursor 0
    // and the home target stand for. These three have to change together. tape_x is left alone, so
    // a scrolled strip glides back. text and sub_text are not set here; ShowSelected or ScrollTo
    // fills them.
    selected = entries.count - 1;
    cursor = 0;
    target_x = HomeX();
    highlight_time = 0.0f;
    editing = false;
}

void qcTapeMenuWidget::Clear()
{
    // The storage is kept; the slots let go of their strings.
    for (qsTapeMenuEntry& e : entries) {
        e = qsTapeMenuEntry();
    }
    // With count 0, RingEntryFromNewest(selected) returns null, and OnAccept, Update and
    // ShowSelected return early on that.
    entries.count = 0;
    selected = 0;
    editing = false;
}

void qcTapeMenuWidget::Sort(u32 mode)
{
    // Mode 0 sorts by title and mode 1 by state and icon; other modes leave the list alone.
    // selected keeps its number, not its entry, so a different entry may be selected afterwards.
    if (mode > 1 || entries.count < 2) {
        return;
    }
    // Listed newest first; the first in sort order becomes the newest.
    std::vector<qsTapeMenuEntry> list;
    list.reserve(entries.count);
    for (u32 i = 0; i < entries.count; ++i) {
        list.push_back(*RingEntryFromNewest(i));
    }
    auto byTitle = [](const qsTapeMenuEntry& a, const qsTapeMenuEntry& b) {
        // b against a, as 16-bit code units.
        const u16* pa = a.title.GetChars();
        const u16* pb = b.title.GetChars();
        // The swapped arguments sort in descending order. Titles A, B, C are listed as C, B, A, so
        // C becomes the newest, and the strip, drawn oldest first, reads A, B, C from the left.
        // The stored titles are compared, not their localised texts.
        return std::lexicographical_compare(pb, pb + b.title.GetLength(), pa, pa + a.title.GetLength());
    };
    auto byState = [](const qsTapeMenuEntry& a, const qsTapeMenuEntry& b) {
        // Lower states come first, and within one state the higher icon number does: icons 30 and
        // 20 give 20 - 30 = -10, so 30 leads. One step of state weighs 1000, so it decides as long
        // as the icon numbers differ by less than that. The signed 64-bit sum keeps differences
        // below zero from wrapping.
        const s64 value = (static_cast<s64>(a.state) - b.state) * 1000 + static_cast<s64>(b.icon) - a.icon;
        return value < 0;
    };
    // Stable, so entries that sort alike (folders sharing an icon) keep the
    // order they were added in, however long the list.
    if (mode == 0) {
        std::stable_sort(list.begin(), list.end(), byTitle);
    } else {
        std::stable_sort(list.begin(), list.end(), byState);
    }
    for (u32 i = 0; i < entries.count; ++i) {
        *RingEntryFromNewest(i) = list[i];
    }
}

void qcTapeMenuWidget::ScrollTo(u32 index)
{
    if (index >= entries.count) {
        return;
    }
    // The index counts from the oldest entry, while selected counts from the newest: index 1 of
    // five entries is target 3.
    const u32 target = entries.count - 1 - index;
    while (selected != target) {
        const u32 before = selected;
        // Going step by step through OnDirection keeps cursor and target_x in line with selected.
        // Setting selected directly would leave the strip scrolled to the wrong place. The steps
        // also queue the videos of the entries passed on the way.
        OnDirection(target > selected ? kLeft : kRight, 0, nullptr);
        // A step that changes nothing would repeat forever, so it ends the loop.
        if (selected == before) {
            break;
        }
    }
    const qsTapeMenuEntry* e = RingEntryFromNewest(selected);
    // When the target was already selected, no step ran and the texts are still the old ones, so
    // they are set here. For a hidden entry, Update replaces them again.
    text = e->title;
    sub_text = e->sub_title;
}

bool qcTapeMenuWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    const u32 count = entries.count;
    if (count < 2 || (direction != kLeft && direction != kRight)) {
        return false;
    }
    // window_last is the highest value cursor can take. cursor tells how far the selection stands
    // from the window's left end; while it can still move, the strip stays where it is.
    const u32 W = window_last;
    const u32 before = selected;
    if (direction == kRight) {
        // Right goes towards the newest entry, so selected counts down, and from 0 it wraps to the
        // oldest.
        selected = selected == 0 ? count - 1 : selected - 1;
        const bool oldest = selected == count - 1;
        if (cursor < W && !oldest) {
            ++cursor;
        } else if (oldest) {
            cursor = 0;
            target_x = HomeX();
        } else {
            // The cursor is already at the window's right end, so the strip moves one step left
            // under it instead.
            target_x -= kStep;
        }
    } else {
        selected = selected + 1 >= count ? 0 : selected + 1;
        const bool newest = selected == 0;
        if (cursor > 0) {
            --cursor;
        } else if (newest && count > W) {
            cursor = W;
            // With 12 entries and window_last 8, the target is 12 - 8 - 1 = 3 steps left of home.
            // That matches walking right from the oldest entry: 8 cursor moves and then 3 scrolls.
            target_x = HomeX() - static_cast<float>(count - W - 1) * kStep;
        } else if (count > W) {
            target_x += kStep;
        }
    }
    if (selected == before) {
        return false;
    }
    ShowSelected();
    const qsTapeMenuEntry* e = RingEntryFromNewest(selected);
    if (!e->video.IsEmpty()) {
        // A new selection queues its video even when the queue is busy; Update waits for an idle
        // queue.
        QueueVideo(e->video, false);
    }
    return true;
}

void qcTapeMenuWidget::ShowSelected()
{
    const qsTapeMenuEntry* e = RingEntryFromNewest(selected);
    if (e == nullptr) {
        return;
    }
    // A hidden entry shows these fixed keys instead of its own title and description.
    if (e->state == qsTapeMenuEntry::kHidden) {
        text = u"gui_hidden";
        sub_text = u"gui_hidden_sub";
    } else {
        text = e->title;
        sub_text = e->sub_title;
    }
}

void qcTapeMenuWidget::QueueVideo(const FcString& video, bool onlyWhenIdle)
{
    qcGUIVideoQueue* queue = VideoQueueOf(p_screen);
    if (queue == nullptr) {
        return;
    }
    // Idle means nothing waiting, nothing playing and no movie held. Update asks repeatedly, so
    // without this test it would pile up copies; with it, the selected video is queued again once
    // the queue has run out.
    if (onlyWhenIdle && (queue->count != 0 || queue->playing != 0 || queue->movie != nullptr)) {
        return;
    }
    queue->Enqueue(true, video, 1, 1);
}

bool qcTapeMenuWidget::OnAccept(int, const FsInputControlState*)
{
    const qsTapeMenuEntry* e = RingEntryFromNewest(selected);
    if (e == nullptr) {
        return false;
    }
    switch (e->state) {
    case qsTapeMenuEntry::kPlain:
    case qsTapeMenuEntry::kGold:
    case qsTapeMenuEntry::kSilver:
    case qsTapeMenuEntry::kBronze:
        // An entry without an action still counts as handled. States outside this list return
        // false, and their action is not run.
        return e->action == nullptr ? true : e->action->Invoke(p_screen);
    default:
        return false;
    }
}

void qcTapeMenuWidget::Update(float dt, int state, float)
{
    const qsTapeMenuEntry* e = RingEntryFromNewest(selected);
    if (e == nullptr) {
        return;
    }
    // Repeated on each update, since ScrollTo writes the entry's own title even when it is hidden.
    if (e->state == qsTapeMenuEntry::kHidden) {
        text = u"gui_hidden";
        sub_text = u"gui_hidden_sub";
    }
    // target_x changes in jumps; tape_x, which the drawing uses, follows it over several frames,
    // with tape_speed kept between them.
    ApproachTarget(tape_speed, tape_x, target_x, dt, 2000.0f, 2000.0f, 0.0f, 1e30f, 7.0f, 1e30f);
    highlight_time += dt;
    // The highlight swings between 1 and 0 with a period of 0.75 s. It is 1 at time 0, and Added
    // resets the clock, so a new entry starts fully lit.
    highlight = (std::cos(highlight_time * 8.0f * std::numbers::pi_v<float> / 3.0f) + 1.0f) * 0.5f;
    if (state == 0 && !e->video.IsEmpty()) {
        QueueVideo(e->video, true);
    }
    if (editing) {
        caret_time += dt;
        // The caret clock runs in one-second rounds, and Render shows the mark during the first
        // half of each.
        if (caret_time >= 1.0f) {
            caret_time = 0.0f;
        }
    }
}

float qcTapeMenuWidget::DrawEntry(u32 i, float ex, float ey, float a, bool isSelected, float sx, float sy)
{
    const qsTapeMenuEntry* e = RingEntryFromNewest(i);
    float ow = 0.0f;
    float oh = 0.0f;
    float hw = 0.0f;
    float hh = 0.0f;
    IconSize(kOutlineIcon, ow, oh);
    IconSize(kHighlightIcon, hw, hh);
    // The outline icon's texture sets the entry's size. The scaled width is returned on every
    // path, even when nothing is drawn, because the caller places the next entry by it.
    const float bw = ow * sx;
    const float bh = oh * sy;
    if (e == nullptr) {
        return bw;
    }
    const float left = HomeX();
    const float right = SafeRight() - 14.0f;
    const float screenW = static_cast<float>(qsScreenMetrics::Get().width);
    u32 clip = 0;
    float edge = 0.0f;
    float split = 0.0f;
    // Entries that cross the left or right margin are drawn clipped: edge is the screen border and
    // split the margin line. Those wholly off the screen are skipped. With a width of 64, an entry
    // at -70 ends at -6 and is skipped, while one at 20 with the margin at 46 is clipped on the
    // left.
    if (ex < left) {
        if (ex + bw < 0.0f) {
            return bw;
        }
        clip = 1;
        edge = 0.0f;
        split = left;
    } else if (ex + bw > right) {
        if (ex > screenW) {
            return bw;
        }
        clip = 2;
        edge = screenW;
        split = right;
    }
    qcGUIMediaManager* media = GetGUIMediaManager();
    FiTextureImage* picture = nullptr;
    FcResourcePtr held;
    if (e->kind == qsTapeMenuEntry::kPicture && !e->picture.IsEmpty()) {
        // held keeps the resource for the length of this call, since picture is just a raw pointer
        // used in the draws below.
        held = LoadResource(FiTextureImage::GetStaticClass(), e->picture.GetChars());
        picture = static_cast<FiTextureImage*>(held.Get());
    }
    if (e->kind == qsTapeMenuEntry::kPicture) {
        if (picture != nullptr) {
            if (clip == 0) {
                DrawFadedQuad(0, picture, ex, ey, 64.0f, 64.0f, a, 1.0f, 1.0f, 1.0f);
            } else {
                DrawClippedQuad(clip, picture, edge, split, ex, ey, 64.0f, 64.0f, a, 1.0f, 1.0f, 1.0f);
            }
        }
    } else if (media != nullptr) {
        if (clip == 0) {
            media->DrawIcon(e->icon, ex, ey, bw, bh, a, 1.0f, 1.0f, 1.0f, 0);
        } else {
            media->DrawClippedIcon(e->icon, edge, split, ex, ey, bw, bh, a, 1.0f, 1.0f, 1.0f, clip);
        }
    }
    static constexpr u32 kBadges[8] = {35, 36, 34, 0, 0, 46, 47, 48};
    if (e->state == qsTapeMenuEntry::kShaded) {
        const float shade[3] = {102.0f / 255.0f, 82.0f / 255.0f, 16.0f / 255.0f};
        DrawQuad(shade, ex, ey, bw, bh * 0.75f, a * 0.9f, nullptr);
    } else if (e->state < 8 && kBadges[e->state] != 0 && media != nullptr) {
        media->DrawIcon(kBadges[e->state], ex, ey, bw, bh, a, 1.0f, 1.0f, 1.0f, 0);
    }
    // The outline is drawn after the picture and the badge so that it lies over both.
    if (media != nullptr) {
        if (clip == 0) {
            media->DrawIcon(kOutlineIcon, ex, ey, bw, bh, a, kAmber[0], kAmber[1], kAmber[2], 0);
        } else {
            media->DrawClippedIcon(kOutlineIcon, edge, split, ex, ey, bw, bh, a, kAmber[0], kAmber[1], kAmber[2],
                                   clip);
        }
    }
    if (isSelected) {
        // The product is clamped because the highlight is used as an alpha. It is then drawn twice
        // in the same place to make the glow stronger.
        const float ha = ClampUnit(highlight * a);
        FiTextureImage* h = IconTexture(kHighlightIcon);
        for (int twice = 0; twice < 2; ++twice) {
            DrawFadedQuad(clip, h, ex - 6.0f, ey - 8.0f, hw * sx, hh * sy, ha, 1.0f, 1.0f, 1.0f);
        }
    }
    return bw;
}

void qcTapeMenuWidget::DrawBackground(float fade)
{
    const float screenW = static_cast<float>(qsScreenMetrics::Get().width);
    // The middle piece is 64 wide and centred on the end of the title. With home at 46 and a title
    // 200 wide, it runs from 214 to 278, so the background's shape follows the text.
    const float A = HomeX() + TextWidth(GetGameFonts().Get(2), Localised(text)) - 32.0f;
    const float B = A + 64.0f;
    const float bottom = SafeBottom();
    const float top = bottom - static_cast<float>(height);
    const float xs[4] = {x, A, B, screenW};
    if (single_line) {
        const int corners[3][4] = {{0, 1, 0, 1}, {0, 1, 2, 3}, {2, 3, 2, 3}};
        for (u32 c = 0; c < 3; ++c) {
            DrawTextureQuad(xs[c], top, xs[c + 1], bottom, corners[c], fade, 1.0f, 1.0f, 1.0f, nullptr);
        }
        return;
    }
    // The raise equals the extra height that Render gives the two-line description, so the
    // background and the title move up together. With bottom 448, height 136 and a font of 20, the
    // raise is 16 and the rows break at 296, 364, 380 and 448: both halves keep their 68 units and
    // a row of 16 fills the gap.
    const float raise = FontHeight(GetGameFonts().Get(3)) - 4.0f;
    const float mid = top + static_cast<float>(height) / 2.0f;
    const float ys[4] = {top - raise, mid - raise, mid, bottom};
    const int corners[3][3][4] = {
        {{0, 4, 0, 4}, {0, 4, 2, 5}, {2, 5, 2, 5}},
        {{4, 4, 4, 4}, {4, 4, 5, 5}, {5, 5, 5, 5}},
        {{4, 1, 4, 1}, {4, 1, 5, 3}, {5, 3, 5, 3}},
    };
    for (u32 r = 0; r < 3; ++r) {
        for (u32 c = 0; c < 3; ++c) {
            DrawTextureQuad(xs[c], ys[r], xs[c + 1], ys[r + 1], corners[r][c], fade, 1.0f, 1.0f, 1.0f, nullptr);
        }
    }
}

void qcTapeMenuWidget::BalanceLines(FcUnicodeString& first, FcUnicodeString& second)
{
    const u16* s = second.GetChars();
    const u32 n2 = second.GetLength();
    // The second line is left alone if a space follows a non-space in it; a lone word is what gets
    // company from the first line.
    for (u32 i = 1; i < n2; ++i) {
        if (s[i] == u' ' && s[i - 1] != u' ') {
            return; // more than one word
        }
    }
    const u16* f = first.GetChars();
    const u32 n1 = first.GetLength();
    if (n1 < 2) {
        return;
    }
    // From the last character backwards; a trailing space does not count.
    u32 cut = 0;
    bool found = false;
    for (u32 i = n1 - 1; i-- > 0;) {
        if (f[i] != u' ') {
            continue;
        }
        if (!found) {
            found = true;
            // A last word with more than 15 characters after its space moves down alone; otherwise
            // the search goes on and two words move. "Fly to the old base " and "now" become "Fly
            // to the " and "old base now".
            if (n1 - 1 - i > 15) {
                cut = i;
                break;
            }
            continue;
        }
        cut = i;
        break;
    }
    // The space at the cut stays on line 0; no space left cuts at the start.
    const u32 from = found && cut != 0 ? cut + 1 : (f[0] == u' ' ? 1 : 0);
    // A first line without a break stays whole. If its one break comes before a short last word,
    // the cut falls at the start and the entire line moves down, leaving first empty.
    if (!found) {
        return;
    }
    // The moved part is taken before first is shortened. Nothing is inserted when it is joined to
    // second, so the space between them has to come from first itself.
    const FcUnicodeString moved = Slice(first, from, n1);
    first = Slice(first, 0, from);
    second = moved + second;
}

FcUnicodeString qcTapeMenuWidget::ShownExtraHint() const
{
    return WithPromptButtonIcons(LocalisedNarrow(hint_extra));
}

void qcTapeMenuWidget::Render(float, int, float fade)
{
    // The background goes first because everything after it is drawn on top.
    DrawBackground(fade);
    qsGameFonts& fonts = GetGameFonts();
    FcFont* f2 = fonts.Get(2);
    FcFont* f3 = fonts.Get(3);
    for (FcFont* f : {f2, f3}) {
        if (f != nullptr) {
            f->colour[0] = text_colour.r;
            f->colour[1] = text_colour.g;
            f->colour[2] = text_colour.b;
            f->colour[3] = fade;
        }
    }
    const float left = HomeX();
    const float right = SafeRight() - 14.0f;
    const float bottom = SafeBottom();
    const qsTapeMenuEntry* current = RingEntryFromNewest(selected);

    // Button hints.
    if (f3 != nullptr) {
        const float hy = HintLineY();
        if (!hint_back.IsEmpty()) {
            // The button code is added to the localised text before the conversion, so that it
            // turns into an icon along with any codes in the translation.
            const FcUnicodeString t = WithPromptButtonIcons(FcUnicodeString(u"{b} ") + LocalisedNarrow(hint_back));
            f3->DrawTextW(left, hy, t.GetChars(), 0);
        }
        if (!hint_extra.IsEmpty()) {
            const FcUnicodeString t = ShownExtraHint();
            const float w = TextWidth(f3, t);
            f3->DrawTextW(static_cast<float>(qsScreenMetrics::Get().width) * 0.5f - w * 0.5f, hy, t.GetChars(), 0);
        }
        const bool acceptable =
            current != nullptr && (current->state == qsTapeMenuEntry::kPlain || current->state == qsTapeMenuEntry::kNew);
        if (!hint_accept.IsEmpty() && (acceptable || always_accept_hint)) {
            const FcUnicodeString t = WithPromptButtonIcons(LocalisedNarrow(hint_accept) + u" {a}");
            f3->DrawTextW(right, hy, t.GetChars(), FcFont::kAlignRight);
        }
    }

    // The strip.
    const float rowY = bottom - 82.0f;
    // Strips of more than nine entries start 26 units further right.
    float ex = tape_x + (entries.count > 9 ? 26.0f : 0.0f);
    // Counting down draws the oldest entry first, at the left. The 2 added after each entry is the
    // gap to the next.
    for (u32 i = entries.count; i-- > 0;) {
        ex += DrawEntry(i, ex, rowY, fade, i == selected, 1.0f, 1.0f) + 2.0f;
    }
    // The offset goes from 0 to 4 and back twice a second: 0 at 0 ms, 4 at 250 and 0 again at 500.
    // It pushes both arrows outwards.
    const float o =
        (1.0f - std::fabs(std::cos(2.0f * std::numbers::pi_v<float> *
                                   static_cast<float>(FcFrameClock::Global().application_total % 1000) / 1000.0f))) *
        4.0f;
    // A strip left of home has entries scrolled off that side.
    if (tape_x < left) {
        DrawScrollArrow(SafeLeft() + 6.0f - o, rowY, false);
    }
    // ex includes the gap after the last entry, so 2 is taken off to get the strip's real end.
    if (ex - 2.0f > right) {
        DrawScrollArrow(SafeRight() - 62.0f + o, rowY, true);
    }

    // The description, at most two lines.
    const float F = FontHeight(f3);
    const float D = rowY - 4.0f;
    // Without a description the block is empty at D: the title stands at
    // row y - 32.
    float blockTop = D;
    if (!sub_text.IsEmpty() && f3 != nullptr) {
        FcArray<FcUnicodeString> lines;
        const float room = static_cast<float>(qsScreenMetrics::Get().width) - 2.0f * SafeLeft() - 14.0f;
        // The room is kept from going below 0 before the cast, as a negative float has no defined
        // value as an unsigned number.
        WordWrapUnicode(Localised(sub_text), f3, lines, static_cast<u32>(std::max(room, 0.0f)), FcString(" "));
        if (single_line) {
            // This layout draws the first wrapped line and ignores the rest.
            blockTop = D - F;
            if (lines.count > 0) {
                f3->DrawTextW(left, D - F, lines[0].GetChars(), 0);
            }
        } else {
            // With a font of 20, the lines start at D - 36 and D - 20. The 4 units of overlap
            // match the raise in DrawBackground.
            blockTop = D - 2.0f * F + 4.0f;
            if (lines.count > 1) {
                BalanceLines(lines[0], lines[1]);
            }
            if (lines.count > 0) {
                f3->DrawTextW(left, blockTop, lines[0].GetChars(), 0);
            }
            if (lines.count > 1) {
                f3->DrawTextW(left + 1.0f, D - F, lines[1].GetChars(), 0);
            }
        }
    }

    // The title, with the overwrite caret while a name is typed.
    const float titleY = blockTop - 28.0f;
    if (f2 != nullptr) {
        const FcUnicodeString shown = Localised(text);
        if (!editing) {
            f2->DrawTextW(left, titleY, shown.GetChars(), 0);
        } else {
            // The caret never stands past the text.
            const u32 at = std::min(caret, shown.GetLength());
            const FcUnicodeString head = Slice(shown, 0, at);
            // The character under the caret is left out of both parts, and the mark takes its
            // place: "NAME" with the caret at 1 is drawn as "N", the mark and "ME".
            const FcUnicodeString tail = Slice(shown, at + 1, shown.GetLength());
            f2->DrawTextW(left, titleY, head.GetChars(), 0);
            const float cx = left + TextWidth(f2, head);
            const float saved[4] = {f2->colour[0], f2->colour[1], f2->colour[2], f2->colour[3]};
            f2->colour[0] = kAmber[0];
            f2->colour[1] = kAmber[1];
            f2->colour[2] = kAmber[2];
            const char16_t* mark = caret_time < 0.5f ? u"I" : u" ";
            const FcUnicodeString caretText(mark);
            f2->DrawTextW(cx, titleY, caretText.GetChars(), 0);
            // The alpha was not changed for the mark, so the three colour parts are enough to
            // bring the tail back to the text colour.
            f2->colour[0] = saved[0];
            f2->colour[1] = saved[1];
            f2->colour[2] = saved[2];
            f2->DrawTextW(cx + TextWidth(f2, caretText), titleY, tail.GetChars(), 0);
        }
    }
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        const float panelTop = titleY + 10.0f;
        // Both description forms end at D.
        const float panelBottom = D;
        // The panel fills the margin left of the text, from just below the title's top down to D.
        // With no description it is 18 high, and with one line of height 20 it is 38.
        if (panelBottom > panelTop) {
            media->DrawPanel(0.0f, panelTop, left, panelBottom - panelTop, fade);
        }
    }
    (void)kWhite;
}

void qcTapeMenuWidget::RenderCompact(float, int, float fade)
{
    qsGameFonts& fonts = GetGameFonts();
    FcFont* f2 = fonts.Get(2);
    const float H2 = FontHeight(f2);
    // Everything here is placed from y, not from the bottom of the safe area as in Render. With y
    // at 311, the row stands at 275 and the background ends at 319.
    const float rowY = y - 36.0f;
    const float screenW = static_cast<float>(qsScreenMetrics::Get().width);
    const float A = HomeX() + TextWidth(f2, Localised(text)) - 32.0f;
    const float B = A + 64.0f;
    const float top = rowY - H2 + 4.0f;
    const float bottom = y + 8.0f;
    const float xs[4] = {x, A, B, screenW};
    const int corners[3][4] = {{0, 1, 0, 1}, {0, 1, 2, 3}, {2, 3, 2, 3}};
    for (u32 c = 0; c < 3; ++c) {
        DrawTextureQuad(xs[c], top, xs[c + 1], bottom, corners[c], fade, 1.0f, 1.0f, 1.0f, nullptr);
    }
    for (u32 i : {2u, 3u}) {
        if (FcFont* f = fonts.Get(i)) {
            f->colour[0] = text_colour.r;
            f->colour[1] = text_colour.g;
            f->colour[2] = text_colour.b;
            f->colour[3] = fade;
        }
    }
    float ex = tape_x;
    for (u32 i = entries.count; i-- > 0;) {
        // Entries are scaled to three quarters, and the gap stays at 2. There is no extra shift
        // for long strips.
        ex += DrawEntry(i, ex, rowY, fade, i == selected, 0.75f, 0.75f) + 2.0f;
    }
    const float titleY = rowY - H2;
    if (f2 != nullptr) {
        f2->DrawTextW(HomeX(), titleY, Localised(text).GetChars(), 0);
    }
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        // The panel starts 8 below the title's top and is 10 shorter than the font, so it ends 2
        // units above the row.
        media->DrawPanel(0.0f, titleY + 8.0f, HomeX(), H2 - 10.0f, fade);
    }
}
