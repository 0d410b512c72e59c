/*
 * Runs a menu box drawn over the game: rows are added, sized, navigated with the local players'
 * pads and drawn with a frame, a selection bar and a cursor. Rows live in items, and a width or
 * height of 0 marks the layout as stale, so Update calls Layout before it reads the pads. Update
 * then moves selected or changes the selected row's value and returns kAccepted, kBack or
 * kNothing. Draw takes its row positions from RowTop, which sums ItemHeight and spacing. Player
 * lists and sessions are held by pointer and must outlive their rows.
 */
#include "gui/qcOverlayMenu.h"

#include "client/input/qiInputController.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiSprites.h"
#include "gui/PromptButtons.h"
#include "gui/qiWidget.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "server/race/qiClientOnlineManager.h"

#include <string>
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Takes a signed index because font is signed: a negative or too large one gives null instead of
// reaching outside the font table. The measuring helpers below turn that null into 0.
FcFont* GameFont(s32 index)
{
    return index >= 0 && index < static_cast<s32>(qsGameFonts::kCount) ? GetGameFonts().Get(static_cast<u32>(index))
                                                                        : nullptr;
}

float Width(const FcFont* f, const FcString& s)
{
    return f != nullptr ? f->MeasureTextNarrow(s.GetChars()) : 0.0f;
}

float Width(const FcFont* f, const FcUnicodeString& s)
{
    if (f == nullptr) {
        return 0.0f;
    }
    float w = 0.0f;
    float h = 0.0f;
    f->MeasureText(s.GetChars(), w, h);
    return w;
}

float Height(const FcFont* f)
{
    return f != nullptr ? f->height : 0.0f;
}

bool Pressed(const FsInputControlState& c)
{
    return c.changed != 0 && c.pressed == 1;
}

// A stick axis reports its two directions through one control, so left and down are read as
// kPressedNegative, while Pressed sees right and up.
bool PressedNegative(const FsInputControlState& c)
{
    return c.changed != 0 && c.pressed == FsInputControlState::kPressedNegative;
}

// The label doubles as a marker: a row whose label equals kUnicodeLabel shows wide_label in its
// place, so an ordinary row must not use that text.
bool IsUnicode(const qsOverlayMenuItem& item)
{
    return item.label == qcOverlayMenu::kUnicodeLabel;
}

} // namespace

qcOverlayMenu::qcOverlayMenu(bool goBack, s32 itemFont, float itemSpacing, float frameBorder)
    : font(itemFont), can_go_back(goBack ? 1 : 0), spacing(itemSpacing), border(frameBorder)
{
    items.SetCapacity(10);
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        centre_x = static_cast<float>(device->GetWidth()) * 0.5f;
        centre_y = static_cast<float>(device->GetHeight()) * 0.5f;
    }
    corner = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
    corner2 = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner2.fab");
    cursor = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/cursor.fab");
    icon_font = LoadResource(FcFont::GetStaticClass(), "graphics/fonts/onlineicons.fab");
}

qcOverlayMenu::~qcOverlayMenu() = default;

// Add returns the id and not whether the row was stored, so success is read from the count. The
// pointer goes into items; use it before the array changes again.
qsOverlayMenuItem* qcOverlayMenu::Append(s32 kind, const FcString& label, s32 id)
{
    qsOverlayMenuItem item;
    item.kind = kind;
    item.label = label;
    item.id = id;
    const u32 before = items.count;
    Add(item);
    return items.count != before ? &items[items.count - 1] : nullptr;
}

// A nonzero size means the menu has already been laid out, so it is measured again at once; before
// that, rows just collect and the first Update lays them out together. Layout also puts selected
// back on the first row that isn't text, so adding to an open menu moves the selection.
s32 qcOverlayMenu::Add(const qsOverlayMenuItem& item)
{
    if (items.Add(item) != nullptr && (width != 0.0f || height != 0.0f)) {
        Layout();
    }
    return item.id;
}

s32 qcOverlayMenu::AddText(const FcString& text, s32 id, u32 maxWidth)
{
    if (maxWidth == 0) {
        Append(qsOverlayMenuItem::kText, text, id);
        return id;
    }
    // Each wrapped line becomes a row of its own with consecutive ids: id 10 and three lines give
    // 10, 11 and 12, and 12 is returned. The next row's id has to start above that to stay unique.
    FcArray<FcString> lines;
    WordWrap(text, lines, GameFont(font), maxWidth, FcString(" "));
    s32 last = id;
    for (u32 i = 0; i < lines.count; ++i) {
        last = id + static_cast<s32>(i);
        Append(qsOverlayMenuItem::kText, lines[i], last);
    }
    return last;
}

// Adds the marker row first, with its index as id, then fills in wide_label through that index.
// The second Layout is needed because the one inside Add measured the row while wide_label was
// still empty.
s32 qcOverlayMenu::AddUnicodeText(const FcUnicodeString& text, u32 maxWidth)
{
    const s32 id = AddText(FcString(kUnicodeLabel), static_cast<s32>(items.count), maxWidth);
    if (id >= 0 && static_cast<u32>(id) < items.count) {
        items[static_cast<u32>(id)].wide_label = text;
        if (width != 0.0f || height != 0.0f) {
            Layout();
        }
    }
    return id;
}

s32 qcOverlayMenu::AddItem(const FcString& label, s32 id)
{
    Append(qsOverlayMenuItem::kEntry, label, id);
    return id;
}

// The chosen position isn't checked here; Draw leaves the value blank when it lies outside the
// options.
s32 qcOverlayMenu::AddOptionItem(const FcString& label, s32 id, const FcArray<FcString>& options, s32 chosen)
{
    qsOverlayMenuItem item;
    item.kind = qsOverlayMenuItem::kOption;
    item.label = label;
    item.id = id;
    item.options = options;
    item.selected = chosen;
    return Add(item);
}

// The id is the index the row is about to get. The two drift apart once an earlier row is removed,
// since RemoveItem shifts the rows and leaves their ids alone.
qsOverlayMenuItem qcOverlayMenu::IndexedItem(s32 kind) const
{
    qsOverlayMenuItem item;
    item.kind = kind;
    item.label = FcString();
    item.id = static_cast<s32>(items.count);
    return item;
}

s32 qcOverlayMenu::AddPlayerListItem(const FcArray<qsOnlinePlayerInfo>* list, u8 port)
{
    qsOverlayMenuItem item = IndexedItem(qsOverlayMenuItem::kPlayerList);
    item.list = list;
    item.port = port;
    // Remembers the player by id, because the position can change when the list does;
    // HandleSelected finds the player again from this.
    if (list != nullptr && list->count != 0) {
        item.player_id = (*list)[0].user_id;
    }
    return Add(item);
}

s32 qcOverlayMenu::AddRecentPlayersItem(u8 port, const FcArray<qsOnlinePlayerInfo>* friends,
                                        const qiRecentPlayerSession* session)
{
    qsOverlayMenuItem item = IndexedItem(qsOverlayMenuItem::kRecentPlayers);
    item.list = friends;
    item.session = session;
    item.port = port;
    return Add(item);
}

s32 qcOverlayMenu::AddRecentPlayerItem(const u64* playerId, const qiRecentPlayerSession* session)
{
    qsOverlayMenuItem item = IndexedItem(qsOverlayMenuItem::kRecentPlayer);
    item.session = session;
    const qsRecentPlayerRing* ring = RingOf(item);
    // A position below 0 becomes the first entry, so the row doesn't start on an invalid one.
    if (playerId != nullptr && ring != nullptr) {
        item.selected = std::max(ring->PositionOf(*playerId), 0);
    }
    return Add(item);
}

const qsRecentPlayerRing* qcOverlayMenu::RingOf(const qsOverlayMenuItem& item)
{
    return item.session != nullptr ? &item.session->GetRecentPlayers() : nullptr;
}

// Zeroing the size makes the next Update lay the menu out again. selected is left alone here:
// Layout moves it to the first row that isn't text, and Update sets it to 0 if it is past the end.
void qcOverlayMenu::ClearItems()
{
    items = FcArray<qsOverlayMenuItem>();
    width = 0.0f;
    height = 0.0f;
}

s32 qcOverlayMenu::IndexOfItem(s32 id) const
{
    for (u32 i = 0; i < items.count; ++i) {
        if (items[i].id == id) {
            return static_cast<s32>(i);
        }
    }
    return -1;
}

bool qcOverlayMenu::RemoveItem(s32 id)
{
    const s32 at = IndexOfItem(id);
    if (at < 0) {
        return false;
    }
    // When the selected row itself goes, the selection steps to the row above. At 0 it stays, and
    // the row below moves up into its place.
    if (selected != 0 && selected < items.count && items[selected].id == id) {
        --selected;
    }
    for (u32 i = static_cast<u32>(at); i + 1 < items.count; ++i) {
        items[i] = items[i + 1];
    }
    // After the shift the last slot still holds a copy of the last row; overwriting it lets go of
    // that row's contents before the count drops.
    items[items.count - 1] = qsOverlayMenuItem();
    --items.count;
    return true;
}

// False means a bad index and nothing else; true doesn't tell whether the selection moved.
bool qcOverlayMenu::SetItemEnabled(u32 index, bool enabled)
{
    if (index >= items.count) {
        return false;
    }
    items[index].enabled = enabled ? 1 : 0;
    if (selected >= items.count || items[selected].enabled != 0) {
        return true;
    }
    // The selection moves to the nearest enabled item that can be chosen,
    // above first, then below; with none it stays where it is.
    auto choosable = [this](u32 i) { return items[i].kind != qsOverlayMenuItem::kText && items[i].enabled != 0; };
    for (u32 i = selected; i-- > 0;) {
        if (choosable(i)) {
            selected = i;
            return true;
        }
    }
    for (u32 i = selected + 1; i < items.count; ++i) {
        if (choosable(i)) {
            selected = i;
            return true;
        }
    }
    return true;
}

// An unknown id also gives 0, the same as the first choice, so a caller that must tell them apart
// needs IndexOfItem.
s32 qcOverlayMenu::GetItemValue(s32 id) const
{
    const s32 at = IndexOfItem(id);
    return at >= 0 ? items[static_cast<u32>(at)].selected : 0;
}

// Writes to each row with this id, where GetItemValue reads the first one. The value isn't checked
// against the row's options.
void qcOverlayMenu::SetItemValue(s32 value, s32 id)
{
    for (qsOverlayMenuItem& item : items) {
        if (item.id == id) {
            item.selected = value;
        }
    }
}

// Takes a row index, where GetSelectedRecentPlayer takes an id. The stored position is checked
// against the list as it is now, since the list lives outside the menu and may have shrunk.
const qsOnlinePlayerInfo* qcOverlayMenu::GetSelectedListEntry(u32 index) const
{
    if (index >= items.count) {
        return nullptr;
    }
    const qsOverlayMenuItem& item = items[index];
    if (item.list == nullptr || item.selected < 0 || static_cast<u32>(item.selected) >= item.list->count) {
        return nullptr;
    }
    return &(*item.list)[static_cast<u32>(item.selected)];
}

// Searches from the end, so with duplicate ids the last row counts, whereas IndexOfItem finds the
// first.
const qsRecentPlayer* qcOverlayMenu::GetSelectedRecentPlayer(s32 id) const
{
    for (u32 i = items.count; i-- > 0;) {
        if (items[i].id != id) {
            continue;
        }
        const qsRecentPlayerRing* ring = RingOf(items[i]);
        if (ring == nullptr || ring->count == 0 || items[i].selected < 0) {
            return nullptr;
        }
        return ring->At(static_cast<u32>(items[i].selected));
    }
    return nullptr;
}

// Skips text but not disabled rows, so a disabled entry can be selected; Update then refuses to
// accept it. It stops at the top without wrapping round. The loop tests the index before lowering
// it, which keeps the unsigned value from being used below 0.
void qcOverlayMenu::MoveUp()
{
    for (u32 i = selected; i-- > 0;) {
        if (items[i].kind != qsOverlayMenuItem::kText) {
            selected = i;
            return;
        }
    }
}

// False tells Update that no row below can be selected, and Update then ends its pass over the
// players for this frame.
bool qcOverlayMenu::MoveDown()
{
    for (u32 i = selected + 1; i < items.count; ++i) {
        if (items[i].kind != qsOverlayMenuItem::kText) {
            selected = i;
            return true;
        }
    }
    return false;
}

// Works on the selected row without a check, so the caller has to make sure that items isn't empty
// and selected is in range, as Update does. Left and right stop at the ends. A changed value is
// reported as kAccepted, the same answer as for an activated entry, so the caller tells them apart
// by the row's kind.
s32 qcOverlayMenu::HandleSelected(const qsLocalPlayer& player)
{
    const qcYoke& yoke = player.yoke;
    const bool left = Pressed(yoke.dpad_left) || PressedNegative(yoke.menu_stick_x);
    const bool right = Pressed(yoke.dpad_right) || Pressed(yoke.menu_stick_x);
    const bool accept = Pressed(yoke.menu_a) || Pressed(yoke.menu_start);
    qsOverlayMenuItem& item = items[selected];
    if (item.kind == qsOverlayMenuItem::kOption) {
        const s32 last = static_cast<s32>(item.options.count) - 1;
        if (left && item.selected > 0) {
            --item.selected;
            item.direction = 0;
            return kAccepted;
        }
        if (right && item.selected < last) {
            ++item.selected;
            item.direction = 1;
            return kAccepted;
        }
        // direction remembers which way the value is travelling. With three options, starting at 0
        // with direction 0, repeated presses give 1, 2, 1, 0, 1. A single option is left out
        // because a step would leave the range.
        if (accept && item.options.count > 1) {
            // A moves the value back and forth between the ends.
            if (item.direction == 0) {
                if (item.selected > 0) {
                    --item.selected;
                } else {
                    item.direction = 1;
                    ++item.selected;
                }
            } else if (item.selected < last) {
                ++item.selected;
            } else {
                item.direction = 0;
                --item.selected;
            }
            return kAccepted;
        }
    } else if (item.kind == qsOverlayMenuItem::kPlayerList) {
        const u32 n = item.list != nullptr ? item.list->count : 0;
        const bool missing = item.selected < 0 || static_cast<u32>(item.selected) >= n;
        // player_id decides and the position follows it. If the player is gone, the position falls
        // to 0 but player_id is kept, so the row goes back to that player if they reappear before
        // left or right changes it.
        if (missing || (*item.list)[static_cast<u32>(item.selected)].user_id != item.player_id) {
            // The choice follows the chosen player through changes of the list.
            item.selected = 0;
            for (u32 i = 0; i < n; ++i) {
                if ((*item.list)[i].user_id == item.player_id) {
                    item.selected = static_cast<s32>(i);
                }
            }
        }
        if (left && item.selected > 0) {
            --item.selected;
            item.player_id = (*item.list)[static_cast<u32>(item.selected)].user_id;
            return kAccepted;
        }
        // n is tested first because n - 1 on an unsigned 0 would wrap to the largest value.
        if (right && n != 0 && static_cast<u32>(item.selected) < n - 1) {
            ++item.selected;
            item.player_id = (*item.list)[static_cast<u32>(item.selected)].user_id;
            return kAccepted;
        }
    } else if (item.kind == qsOverlayMenuItem::kRecentPlayers || item.kind == qsOverlayMenuItem::kRecentPlayer) {
        const qsRecentPlayerRing* ring = RingOf(item);
        // Without a ring last is -1, so the position is reset to 0 and neither direction can move
        // it. The reset also covers a ring that now holds fewer players.
        const s32 last = ring != nullptr ? static_cast<s32>(ring->count) - 1 : -1;
        if (item.selected > last || item.selected < 0) {
            item.selected = 0;
        }
        if (left && item.selected > 0) {
            --item.selected;
            return kAccepted;
        }
        if (right && item.selected < last) {
            ++item.selected;
            return kAccepted;
        }
    }
    return kNothing;
}

s32 qcOverlayMenu::Update(float dt, qsLocalPlayer* players)
{
    // The fade rises by 2 a second, so going from 0 to 1 takes half a second.
    if (fading_in != 0) {
        fade = std::clamp(fade + 2.0f * dt, 0.0f, 1.0f);
    }
    pulse_clock += dt;
    // Swings between 1 and 0 and back in 0.75 seconds (2 pi / 8.377581). DrawRecentPlayersValue
    // uses it as the alpha of a talking player's icon.
    pulse = 0.5f * (std::cos(pulse_clock * 8.377581f) + 1.0f);
    if (width == 0.0f || height == 0.0f) {
        Layout();
    }
    // Rows may have been removed since the last frame, and the reads of items[selected] below need
    // a valid index.
    if (selected >= items.count) {
        selected = 0;
    }
    if (players == nullptr) {
        return kNothing;
    }
    // An owner of -1 lets the pads of all players drive the menu. An owner whose slot is out of
    // range or has become free is dropped, which opens the menu to the others.
    if (owner >= 0 && (owner >= static_cast<s32>(kPlayers) || players[owner].kind == qsLocalPlayer::kFree)) {
        owner = -1;
    }
    s32 answer = kNothing;
    for (u32 r = 0; r < kPlayers; ++r) {
        qsLocalPlayer& player = players[r];
        if ((owner != -1 && owner != static_cast<s32>(r)) || player.controller == nullptr) {
            continue;
        }
        // Both are written ahead of the input tests, so after an early return they name the player
        // who caused it. OnlineStatusGlyph later uses controller_port to choose a friend list.
        controller = static_cast<s32>(r);
        controller_port =
            player.controller->device != nullptr ? static_cast<u8>(player.controller->device->GetPort()) : 0;
        const qcYoke& yoke = player.yoke;
        const bool accept = Pressed(yoke.menu_a) || Pressed(yoke.menu_start);
        // Accepting an entry is tested before going back, so A wins over B in the same frame.
        // Either one returns before the players after this one are read.
        if (items.count != 0 && accept && items[selected].kind == qsOverlayMenuItem::kEntry &&
            items[selected].enabled != 0) {
            return kAccepted;
        }
        if ((Pressed(yoke.menu_b) || Pressed(yoke.menu_back)) && can_go_back != 0) {
            return kBack;
        }
        const bool up = Pressed(yoke.dpad_up) || Pressed(yoke.menu_stick_y);
        const bool down = Pressed(yoke.dpad_down) || PressedNegative(yoke.menu_stick_y);
        if (up && items.count != 0 && selected != 0) {
            MoveUp();
        }
        if (down) {
            if (items.count == 0) {
                continue;
            }
            if (text_only == 0 && !MoveDown()) {
                return answer;
            }
        }
        if (items.count != 0) {
            // Runs after the move, so left or right pressed in the same frame acts on the row just
            // reached.
            const s32 changed = HandleSelected(player);
            if (changed != kNothing) {
                answer = changed;
            }
        }
    }
    return answer;
}

// Measures the texts as they are now: wt is the width of the title or subtitle, wi that of the
// widest row. Besides the size it sets text_only and indent, which the drawing methods rely on,
// and it resets the selection when a row can be chosen.
void qcOverlayMenu::Layout()
{
    width = 0.0f;
    height = 0.0f;
    float wi = 0.0f;
    float wt = 0.0f;
    const FcFont* f2 = GameFont(2);
    const FcFont* f3 = GameFont(3);
    const FcFont* itemFont = GameFont(font);
    if (!title.IsEmpty()) {
        height += Height(f2);
        wt = Width(f2, title);
    }
    if (!subtitle.IsEmpty()) {
        height += Height(f3);
        wt = std::max(wt, Width(f3, ShownSubtitle()));
    }
    text_only = 1;
    const FcFont* icons = static_cast<const FcFont*>(icon_font.Get());
    // The width of glyph 7 stands for one icon; rows with player names reserve three of them, plus
    // a gap of 15.
    const u16 mutedGlyph[2] = {7, 0};
    const float glyph7 = Width(icons, FcUnicodeString(reinterpret_cast<const char16_t*>(mutedGlyph)));
    for (qsOverlayMenuItem& item : items) {
        height += Height(itemFont) + spacing;
        if (item.kind != qsOverlayMenuItem::kText) {
            text_only = 0;
        }
        float w = 0.0f;
        switch (item.kind) {
        case qsOverlayMenuItem::kText:
        case qsOverlayMenuItem::kEntry:
            w = IsUnicode(item) ? Width(itemFont, item.wide_label) : Width(itemFont, item.label);
            break;
        case qsOverlayMenuItem::kOption: {
            float widest = 0.0f;
            for (const FcString& o : item.options) {
                widest = std::max(widest, Width(itemFont, o));
            }
            w = Width(itemFont, item.label) + 15.0f + widest;
            break;
        }
        case qsOverlayMenuItem::kPlayerList: {
            float widest = 0.0f;
            if (item.list != nullptr) {
                for (const qsOnlinePlayerInfo& p : *item.list) {
                    widest = std::max(widest, Width(itemFont, p.name));
                }
            }
            w = Width(itemFont, item.label) + 15.0f + widest + 3.0f * glyph7;
            // Room for the second line that DrawPlayerListValue puts under the name. ItemHeight
            // counts the same extra, so the rows below start clear of it.
            height += Height(itemFont) + 12.0f;
            break;
        }
        case qsOverlayMenuItem::kRecentPlayers:
        case qsOverlayMenuItem::kRecentPlayer: {
            float widest = 0.0f;
            if (const qsRecentPlayerRing* ring = RingOf(item)) {
                for (u32 n = 0; n < ring->count; ++n) {
                    widest = std::max(widest, Width(itemFont, ring->At(n)->name));
                }
            }
            w = 15.0f + widest + 3.0f * glyph7;
            height += 12.0f;
            break;
        }
        default:
            break;
        }
        wi = std::max(wi, w);
    }
    // Makes room for the cursor: labels start 32 further right as soon as one row can be chosen.
    if (text_only == 0) {
        wi += 32.0f;
    }
    width = std::max(wi, wt) + 60.0f;
    // A title wider than the rows shifts the content right by a quarter of the surplus. With wt
    // 400 and wi 300, width is 460 and indent 25; when the rows are wider, indent is 0.
    indent = std::max(wt - wi, 0.0f) * 0.25f;
    if (text_only == 0) {
        for (u32 i = 0; i < items.count; ++i) {
            if (items[i].kind != qsOverlayMenuItem::kText) {
                selected = i;
                break;
            }
        }
    }
}

// The first matching test decides, so the order is a priority: 0xC0000000 has bits 31 and 30 and
// gives 2. Bit 26 counts just while bits 28 and 29 are clear; 0x14000001 has bit 28 set as well,
// falls through to bit 0 and gives 1.
u32 qcOverlayMenu::PresenceIcon(u32 state)
{
    if ((state & 0x80000000u) != 0) {
        return 2;
    }
    if ((state & (1u << 30)) != 0) {
        return 3;
    }
    if ((state & (1u << 27)) != 0) {
        return 4;
    }
    if ((state & (1u << 26)) != 0 && (state & (3u << 28)) == 0) {
        return 5;
    }
    return state & 1u;
}

// Gives the x at which Draw starts the labels, so the two have to change together.
float qcOverlayMenu::ItemTextX() const
{
    const float x0 = centre_x - width / 2.0f + indent;
    return text_only != 0 ? x0 : x0 + 32.0f;
}

// A negative row gives the title's line, and a row at or past the end gives the subtitle's, 8
// lower than a row would be. With centre_y 240, height 200 and a title font 20 high, the title is
// at 136 and row 0 at 164; with rows 18 high and spacing 4, row 2 is at 208.
float qcOverlayMenu::RowTop(s32 row) const
{
    float y = std::floor(centre_y - height / 2.0f - 4.0f);
    if (row < 0) {
        return y;
    }
    const FcFont* f2 = GameFont(2);
    if (!title.IsEmpty() && f2 != nullptr) {
        y = std::floor(y + f2->height + 8.0f);
    }
    for (u32 i = 0; i < items.count && static_cast<s32>(i) < row; ++i) {
        y += ItemHeight(i) + spacing;
    }
    return static_cast<u32>(row) >= items.count ? y + 8.0f : y;
}

void qcOverlayMenu::SelectionBar(float rowTop, u32 index, float& top, float& bottom) const
{
    // The whole row: a friend's second line with its icons too, which hung
    // below a one-line bar.
    top = rowTop + 4.0f;
    bottom = rowTop + ItemHeight(index);
}

// Leaves spacing out, as RowTop adds it. A player list takes two text lines with 12 between them,
// and an index past the end counts as one plain line.
float qcOverlayMenu::ItemHeight(u32 index) const
{
    const float H = Height(GameFont(font));
    if (index >= items.count) {
        return H;
    }
    if (items[index].kind == qsOverlayMenuItem::kPlayerList) {
        return H + 12.0f + H;
    }
    if (items[index].kind == qsOverlayMenuItem::kRecentPlayers) {
        return 12.0f + H;
    }
    return H;
}

void qcOverlayMenu::CursorBox(float rowTop, float p, float& x, float& y, float& side) const
{
    // The cursor's arc no taller than the row it marks, centred on the
    // row's bar as far as the row allows and right in the gutter before the
    // text: on a small font's rows it would cover the rows around it.
    const float H = Height(GameFont(font));
    const float x0 = centre_x - width / 2.0f + indent;
    // The side follows the font between 8 and 32, and p slides the cursor by up to 4. For a font
    // 20 high and p = 1, the box runs from x0 + 10 to x0 + 30, 2 short of the label; at p = 0 it
    // sits 4 further left.
    side = std::min(32.0f, std::max(H, 8.0f));
    x = x0 + 30.0f - side - 4.0f * (1.0f - p);
    const float centred = rowTop + (H + 4.0f) * 0.5f - side * 0.5f;
    y = std::floor(std::max(rowTop, std::min(centred, rowTop + H + spacing - side)));
}

// Draws one glyph with its right edge at x, then moves x left by the glyph's width, so successive
// calls set icons side by side from right to left. Without the icon font x stays as it was.
void qcOverlayMenu::DrawIconGlyph(float& x, float y, u32 glyph, float alpha)
{
    FcFont* icons = static_cast<FcFont*>(icon_font.Get());
    if (icons == nullptr) {
        return;
    }
    icons->colour[0] = icons->colour[1] = icons->colour[2] = 1.0f;
    icons->colour[3] = alpha;
    icons->scale = 1.0f;
    const u16 text[2] = {static_cast<u16>(glyph), 0};
    icons->DrawTextW(x, y, text, FcFont::kAlignRight);
    float w = 0.0f;
    float h = 0.0f;
    icons->MeasureText(text, w, h);
    x -= w;
    icons->Flush();
}

// The first friend in list order with bit 31 or bit 27 decides, so one with bit 27 hides a later
// one with bit 31; within one friend bit 31 wins. glyph is left untouched when the result is
// false. The friend list is fetched again on each call, which Draw makes for a menu with a title.
bool qcOverlayMenu::OnlineStatusGlyph(u32& glyph) const
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return false;
    }
    FcArray<qsOnlinePlayerInfo> friends;
    online->GetFriendList(online->IsSilentlySignedIn() ? 0 : controller_port, &friends);
    for (const qsOnlinePlayerInfo& f : friends) {
        if ((f.flags & 0x80000000u) != 0) {
            glyph = 2;
            return true;
        }
        if ((f.flags & (1u << 27)) != 0) {
            glyph = 4;
            return true;
        }
    }
    return false;
}

// Draws in the colour Draw last set on the row font, so it has to follow the row's label. x is the
// right edge of both the name and the second line.
void qcOverlayMenu::DrawPlayerListValue(const qsOverlayMenuItem& item, float x, float y, float alpha)
{
    if (item.list == nullptr || item.selected < 0 || static_cast<u32>(item.selected) >= item.list->count) {
        return;
    }
    FcFont* f = GameFont(font);
    if (f == nullptr) {
        return;
    }
    const qsOnlinePlayerInfo& entry = (*item.list)[static_cast<u32>(item.selected)];
    f->DrawText(x, y, entry.name.GetChars(), FcFont::kAlignRight);
    const float n = Width(f, entry.name);
    const u32 count = item.list->count;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // The span reaches 25 past the name on both sides: for x 500 and a name 100 wide it runs from
    // 375 to 525. The two flags go off at the first and the last player, and both are off when the
    // list holds just one.
    DrawSelectorArrows(white, x - n - 25.0f, y + 8.0f, n + 50.0f, 12.0f, 1.0f, count >= 2 && item.selected != 0,
                       count >= 2 && static_cast<u32>(item.selected) != count - 1);
    // The second line: what the player is doing, then the status icons.
    const float y2 = y + f->height + 2.0f;
    FcString playing = (entry.flags & 2u) != 0 ? GetLocalisedStringRegistry().Lookup("online_playing") : FcString();
    if (playing.GetLength() > 50) {
        playing = playing.Left(50);
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr) {
        FcUnicodeString wideName;
        online->GetTitleName(&entry, &wideName);
        // Narrowed to the low byte of each character.
        std::string narrow;
        for (u32 i = 0; i < wideName.GetLength(); ++i) {
            narrow += static_cast<char>(wideName.GetChars()[i] & 0xFF);
        }
        const FcString titleName(narrow.c_str());
        if (!titleName.IsEmpty()) {
            playing = playing + " (" + titleName + ")";
        }
    }
    f->DrawText(x, y2, playing.GetChars(), FcFont::kAlignRight);
    float x3 = x - Width(f, playing) - 8.0f;
    // DrawIconGlyph moves x3 along, so the second icon lands to the left of this one. Mute is
    // tested before bit 3, so a muted player gets glyph 7 and not 6.
    DrawIconGlyph(x3, y2 - 5.0f, PresenceIcon(entry.flags), alpha);
    if (online != nullptr && online->IsPlayerMuted(item.port, &entry.user_id)) {
        DrawIconGlyph(x3, y2 - 5.0f, 7, 1.0f);
    } else if ((entry.flags & 8u) != 0) {
        DrawIconGlyph(x3, y2 - 5.0f, 6, alpha);
    }
}

// The result says whether the player is in the session, not whether something was drawn: an absent
// player's name still appears, at half alpha, and the result is false. A player in the session is
// shown by the session's name instead of the ring's.
bool qcOverlayMenu::DrawRecentPlayerName(const qsOverlayMenuItem& item, float x, float y,
                                         qsRecentPlayer& chosen, qiRecentPlayerSession::sSessionPlayer& inSession)
{
    const qsRecentPlayerRing* ring = RingOf(item);
    FcFont* f = GameFont(font);
    if (ring == nullptr || ring->count == 0 || item.selected < 0 || f == nullptr) {
        return false;
    }
    const qsRecentPlayer* entry = ring->At(static_cast<u32>(item.selected));
    if (entry == nullptr) {
        return false;
    }
    chosen = *entry;
    const bool present = item.session->FindSessionPlayer(chosen.user_id, inSession);
    const FcString& name = present ? inSession.name : chosen.name;
    if (!present) {
        f->colour[3] = 0.5f;
    }
    f->DrawText(x, y, name.GetChars(), FcFont::kAlignRight);
    if (!present) {
        f->colour[3] = 1.0f;
    }
    const float n = Width(f, name);
    const u32 count = ring->count;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    DrawSelectorArrows(white, x - n - 25.0f, y + 8.0f, n + 50.0f, 12.0f, 1.0f, count >= 2 && item.selected != 0,
                       count >= 2 && static_cast<u32>(item.selected) != count - 1);
    return present;
}

void qcOverlayMenu::DrawRecentPlayersValue(const qsOverlayMenuItem& item, float x, float y, float alpha)
{
    qsRecentPlayer chosen;
    qiRecentPlayerSession::sSessionPlayer player;
    // This also stops for a player who has left the session, so the icons are for those present,
    // and player.name below is the name that was drawn.
    if (!DrawRecentPlayerName(item, x, y, chosen, player)) {
        return;
    }
    // The icons, right to left from 30 pixels left of the name.
    float gx = x - Width(GameFont(font), player.name) - 30.0f;
    if (item.list != nullptr) {
        for (const qsOnlinePlayerInfo& f : *item.list) {
            if (f.user_id == chosen.user_id) {
                DrawIconGlyph(gx, y, (f.flags & (1u << 30)) != 0 ? 3 : 0, alpha);
                break;
            }
        }
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr) {
        for (const qsOnlinePlayerInfo& own : *online->GetLoggedOnPlayers()) {
            // Matches a local player who is a guest or has voice_allowed clear; the voice icons
            // are left out for them. One with voice_allowed set and guest clear goes on to the
            // tests below.
            if (own.user_id == chosen.user_id && !(own.voice_allowed != 0 && own.guest == 0)) {
                return;  // one of this console's own players
            }
        }
    }
    // Mute comes before communicator, so a muted player who is talking shows the steady glyph 7
    // and no pulse.
    if (online != nullptr && online->IsPlayerMuted(item.port, &chosen.user_id)) {
        DrawIconGlyph(gx, y, 7, alpha);
    } else if (player.communicator) {
        DrawIconGlyph(gx, y, 6, player.talking ? pulse : alpha);
    } else {
        DrawIconGlyph(gx, y, 8, 1.0f);
    }
}

void qcOverlayMenu::Draw(float f)
{
    const float a = fade * f;
    const float L = centre_x - width / 2.0f;
    const float T = centre_y - height / 2.0f;
    FlushGameFonts(GetGameFonts());
    // The frame: the widget frame's nine pieces at this menu's border, the
    // top-left and bottom-right corners from the second corner texture.
    FiTextureImage* c1 = static_cast<FiTextureImage*>(corner.Get());
    FiTextureImage* c2 = static_cast<FiTextureImage*>(corner2.Get());
    if (width != 0.0f && height != 0.0f && c1 != nullptr) {
        const float OL = L - border;
        const float IR = L + width;
        const float OR = IR + border;
        const float OT = T - border;
        const float IB = T + height;
        const float OB = IB + border;
        // corners holds the texture corners for top left, bottom left, top right and bottom right,
        // the order of the strip's vertices. An edge repeats its coordinates along its length,
        // such as {2, 2, 3, 3} on the left, so it stretches to the box without distortion, and the
        // middle samples a single point.
        const struct {
            float x0, y0, x1, y1;
            int corners[4];
            bool second;
        } pieces[9] = {
            {OL, OT, L, T, {0, 1, 2, 3}, true},     {OL, T, L, IB, {2, 2, 3, 3}, false},
            {OL, IB, L, OB, {2, 0, 3, 1}, false},   {L, OT, IR, T, {2, 3, 2, 3}, false},
            {L, T, IR, IB, {3, 3, 3, 3}, false},    {L, IB, IR, OB, {3, 2, 3, 2}, false},
            {IR, OT, OR, T, {1, 3, 0, 2}, false},   {IR, T, OR, IB, {3, 3, 2, 2}, false},
            {IR, IB, OR, OB, {3, 2, 1, 0}, true},
        };
        for (const auto& p : pieces) {
            // Without the second texture its two corners fall back to the first one, so the frame
            // stays closed.
            FiTextureImage* t = p.second && c2 != nullptr ? c2 : c1;
            BeginGuiShape(t, kGuiSmoothClamped, FsPrimitiveList::kTriangleStrip);
            FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
            batch.SetColour(1.0f, 1.0f, 1.0f, ClampUnit(a));
            const float xs[4] = {p.x0, p.x0, p.x1, p.x1};
            const float ys[4] = {p.y0, p.y1, p.y0, p.y1};
            for (u32 i = 0; i < 4; ++i) {
                batch.SetTexCoord(qiWidget::kCornerCoords[p.corners[i]][0], qiWidget::kCornerCoords[p.corners[i]][1]);
                batch.AddVertex(xs[i], ys[i], kGuiDepth);
            }
            SubmitGuiShape();
        }
    }
    const float x0 = L + indent;
    FcFont* f2 = GameFont(2);
    if (!title.IsEmpty() && f2 != nullptr) {
        f2->colour[0] = f2->colour[1] = f2->colour[2] = 1.0f;
        f2->colour[3] = a;
        f2->scale = 1.0f;
        const float y = RowTop(-1);
        f2->DrawText(x0, y, title.GetChars(), 0);
        u32 glyph = 0;
        if (OnlineStatusGlyph(glyph)) {
            float gx = centre_x + width / 2.0f + 4.0f;
            DrawIconGlyph(gx, y, glyph, a);
        }
    }
    FcFont* itemFont = GameFont(font);
    if (itemFont != nullptr) {
        itemFont->colour[0] = itemFont->colour[1] = itemFont->colour[2] = 1.0f;
        itemFont->colour[3] = 1.0f;
        itemFont->scale = 1.0f;
    }
    for (u32 i = 0; i < items.count; ++i) {
        const qsOverlayMenuItem& item = items[i];
        const float y = RowTop(static_cast<s32>(i));
        if (text_only == 0 && i == selected) {
            const float black[3] = {0.0f, 0.0f, 0.0f};
            // 12 pixels out on both sides: inside the frame, whose panel
            // reaches half its border (15 pixels) past the box.
            float barTop = 0.0f;
            float barBottom = 0.0f;
            SelectionBar(y, i, barTop, barBottom);
            DrawQuad(black, L - 12.0f, barTop, width + 24.0f, barBottom - barTop, 0.6f * a, nullptr);
            // The remainder is taken on the integer, before the conversion to float, so the pulse
            // keeps its precision as the total grows. Dropping the sign gives two swings per 1000:
            // remainder 0 gives 1, 250 gives 0 and 500 gives 1 again.
            const float p = std::fabs(std::cos(static_cast<float>(FcFrameClock::Global().application_total % 1000) *
                                               2.0f * std::numbers::pi_v<float> / 1000.0f));
            float cx = 0.0f;
            float cy = 0.0f;
            float side = 0.0f;
            CursorBox(y, p, cx, cy, side);
            DrawFadedQuad(0, static_cast<FiTextureImage*>(cursor.Get()), cx, cy, side, side, a, 1.0f, 1.0f, 1.0f);
        }
        if (itemFont != nullptr) {
            const float grey = item.enabled != 0 ? 1.0f : 0.5f;
            // Set anew for each row, because the row before may have been grey and
            // DrawRecentPlayerName can leave the alpha at 1.
            itemFont->colour[0] = itemFont->colour[1] = itemFont->colour[2] = grey;
            itemFont->colour[3] = a;
            const float tx = text_only != 0 ? x0 : x0 + 32.0f;
            if (IsUnicode(item)) {
                itemFont->DrawTextW(tx, y, item.wide_label.GetChars(), 0);
            } else {
                itemFont->DrawText(tx, y, item.label.GetChars(), 0);
            }
            if (item.kind == qsOverlayMenuItem::kOption && item.selected >= 0 &&
                static_cast<u32>(item.selected) < item.options.count) {
                // x0 already contains indent, so taking it off puts the value's right edge at the
                // right side of the box, L + width.
                itemFont->DrawText(x0 + width - indent, y, item.options[static_cast<u32>(item.selected)].GetChars(),
                                   FcFont::kAlignRight);
            }
        }
        if (item.kind == qsOverlayMenuItem::kPlayerList) {
            // The 30 leaves room for the arrows, which reach 25 past the right end of the name.
            DrawPlayerListValue(item, x0 + width - 30.0f, y, a);
        } else if (item.kind == qsOverlayMenuItem::kRecentPlayers) {
            DrawRecentPlayersValue(item, x0 + width - 30.0f, y, a);
        } else if (item.kind == qsOverlayMenuItem::kRecentPlayer) {
            qsRecentPlayer chosen;
            qiRecentPlayerSession::sSessionPlayer inSession;
            DrawRecentPlayerName(item, x0 + width - 30.0f, y, chosen, inSession);
        }
    }
    if (itemFont != nullptr) {
        itemFont->Flush();
    }
    FcFont* f3 = GameFont(3);
    if (!subtitle.IsEmpty() && f3 != nullptr) {
        f3->colour[0] = f3->colour[1] = f3->colour[2] = 1.0f;
        f3->colour[3] = a;
        f3->scale = 1.0f;
        // A row index equal to the count makes RowTop return the line below the last row.
        f3->DrawText(centre_x, RowTop(static_cast<s32>(items.count)), ShownSubtitle().GetChars(), FcFont::kAlignCentre);
    }
}

// Layout and Draw both go through here, so the width is measured on the same text, icons included,
// that is drawn.
FcString qcOverlayMenu::ShownSubtitle() const
{
    return WithPromptButtonIcons(subtitle);
}
