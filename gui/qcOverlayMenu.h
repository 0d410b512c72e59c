#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "gui/qiRecentPlayerSession.h"
#include "gui/qsRecentPlayerRing.h"
#include "server/race/qsOnlinePlayerInfo.h"
#include "services/resource/FcResourcePtr.h"

struct qsLocalPlayer;

// One line of an overlay menu.
struct qsOverlayMenuItem {
    static constexpr s32 kText = 0;
    static constexpr s32 kEntry = 1;
    static constexpr s32 kOption = 2;
    static constexpr s32 kPlayerList = 3;
    // Players met: with the session's icons (4), or the name only (5).
    static constexpr s32 kRecentPlayers = 4;
    static constexpr s32 kRecentPlayer = 5;

    s32 kind = kText;
    s32 id = 0;
    FcString label = "ERROR";
    FcUnicodeString wide_label;
    u8 enabled = 1;
    s32 direction = 0;
    s32 selected = 0;
    FcArray<FcString> options;
    // Player lists: the players to choose from; players met with icons:
    // the friends (not owned).
    const FcArray<qsOnlinePlayerInfo>* list = nullptr;
    // Players met: whose players and ring they are (not owned).
    const qiRecentPlayerSession* session = nullptr;
    u8 port = 0;
    u64 player_id = 0;
};

// A popup menu centred on the screen: a framed panel with a title line, a
// column of items, an optional centred footer line, a pulsing cursor on the
// selected item and the values of option and player selectors at the right
// edge. Not a widget: its owner fills it, updates it with the controllers'
// records every frame, acts on the answer and draws it. Labels arrive
// already localised.
class qcOverlayMenu {
public:
    static constexpr const char* kUnicodeLabel = "__unicode";
    // Update's answers.
    static constexpr s32 kNothing = 0;
    static constexpr s32 kAccepted = 1;
    static constexpr s32 kBack = 2;
    static constexpr u32 kPlayers = 4;

    qcOverlayMenu(bool can_go_back, s32 font, float spacing, float border);
    ~qcOverlayMenu();
    qcOverlayMenu(const qcOverlayMenu&) = delete;
    qcOverlayMenu& operator=(const qcOverlayMenu&) = delete;

    // With max_width > 0 the text is wrapped, one line an item with ids
    // id, id + 1, ...; the last id used is returned.
    s32 AddText(const FcString& text, s32 id, u32 max_width);
    s32 AddUnicodeText(const FcUnicodeString& text, u32 max_width);
    s32 AddItem(const FcString& label, s32 id);
    s32 AddOptionItem(const FcString& label, s32 id, const FcArray<FcString>& options, s32 selected);
    s32 AddPlayerListItem(const FcArray<qsOnlinePlayerInfo>* list, u8 port);
    // Selectors over the session's players met, the newest first; friends
    // give the friend icons. With an id the single selector starts at that
    // player (its last position), else at the newest.
    s32 AddRecentPlayersItem(u8 port, const FcArray<qsOnlinePlayerInfo>* friends, const qiRecentPlayerSession* session);
    s32 AddRecentPlayerItem(const u64* playerId, const qiRecentPlayerSession* session);
    void ClearItems();
    bool RemoveItem(s32 id);
    bool HasItem(s32 id) const { return IndexOfItem(id) >= 0; }
    s32 IndexOfItem(s32 id) const;
    bool SetItemEnabled(u32 index, bool enabled);
    s32 GetItemValue(s32 id) const;
    void SetItemValue(s32 value, s32 id);
    const qsOnlinePlayerInfo* GetSelectedListEntry(u32 index) const;
    // The chosen player met of the last item with that id; null when none
    // has the id or its ring holds nobody there.
    const qsRecentPlayer* GetSelectedRecentPlayer(s32 id) const;

    // players: the client's four local controller slots (null: none).
    s32 Update(float dt, qsLocalPlayer* players);
    void Layout();
    void Draw(float fade);

    // The online status glyph of a friend's state word: 2 top bit, 3 bit
    // 30, 4 bit 27, 5 bit 26 with bits 28 and 29 clear, else bit 0.
    static u32 PresenceIcon(u32 state);

    // Where the cursor's left edge stands and whether it is drawn, as Draw
    // places it (for the checks of the layout).
    float ItemTextX() const;
    // The tops of the rows as Draw lays them out: row -1 the title (when
    // there is one), 0 to count - 1 the items, count the hint line.
    float RowTop(s32 row) const;
    // The height of an item's row without the spacing after it: a line of
    // the item font, a friend's row a second line under it for what the
    // friend plays and its icons.
    float ItemHeight(u32 index) const;
    // The selected row's dark bar as Draw puts it (top and bottom): the
    // whole row.
    void SelectionBar(float rowTop, u32 index, float& top, float& bottom) const;
    // The cursor's square on the selected item's row, bobbed by p (0..1).
    void CursorBox(float rowTop, float p, float& x, float& y, float& side) const;

    u32 selected = 0;
    FcString title;
    FcString subtitle;
    // The hint line as drawn: its button icons named as keys while the
    // keyboard is the pad.
    FcString ShownSubtitle() const;
    FcArray<qsOverlayMenuItem> items;
    u8 text_only = 1;
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    s32 font = 0;
    FcResourcePtr corner;
    FcResourcePtr corner2;
    FcResourcePtr cursor;
    float indent = 0.0f;
    s32 owner = -1;
    s32 controller = 0;
    u8 controller_port = 0;
    u8 can_go_back = 0;
    float spacing = 0.0f;
    float border = 0.0f;
    float pulse_clock = 0.0f;
    float pulse = 0.0f;
    float fade = 0.0f;
    u8 fading_in = 1;
    FcResourcePtr icon_font;

private:
    qsOverlayMenuItem* Append(s32 kind, const FcString& label, s32 id);
    void MoveUp();
    bool MoveDown();
    s32 Add(const qsOverlayMenuItem& item);
    // A selector whose id is its index, without a label.
    qsOverlayMenuItem IndexedItem(s32 kind) const;
    s32 HandleSelected(const qsLocalPlayer& player);
    // The ring of a players-met item; null without a session.
    static const qsRecentPlayerRing* RingOf(const qsOverlayMenuItem& item);
    // The chosen player met's name, dimmed when it is not in the session,
    // between the selector arrows; for the icons, the session's player.
    bool DrawRecentPlayerName(const qsOverlayMenuItem& item, float x, float y,
                              qsRecentPlayer& chosen, qiRecentPlayerSession::sSessionPlayer& inSession);
    void DrawRecentPlayersValue(const qsOverlayMenuItem& item, float x, float y, float alpha);
    void DrawPlayerListValue(const qsOverlayMenuItem& item, float x, float y, float alpha);
    // One glyph of the icon font right-aligned at x; x moves left past it.
    void DrawIconGlyph(float& x, float y, u32 glyph, float alpha);
    // The title line's glyph for the friends' states: the first friend
    // whose state word is negative (2) or has bit 27 (4); none: false.
    bool OnlineStatusGlyph(u32& glyph) const;
};
