/*
 * Lays out and draws the band that lists the session's players. LayoutSessionPlayerList walks the
 * client's player slots, asks the online service about voice in a network game, and returns rows
 * with finished positions, ready flags and glyphs, drawing nothing itself. DrawSessionPlayerList
 * prepares the shared fonts and a screen batch, draws the band and then each row's portrait, name
 * and glyph. It changes the colours of fonts that other screens use too, so it sets them back to
 * white at the end.
 */
#include "client/menus/SessionPlayerList.h"

#include "client/input/qiInputController.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qsGameFonts.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "services/input/FiInputController.h"

namespace {

constexpr u32 kReadyState = qiPlayer::kStateReady;

// Assembles the id from its bytes, lowest first: bytes 1, 2 and then zeros give 1 + 2 * 256 = 513.
// The byte count must not exceed eight, or the shift would leave the 64 bits.
u64 IdOf(const qsPlayerInfo& info)
{
    u64 id = 0;
    for (u32 i = 0; i < qsPlayerInfo::kOnlineIdBytes; ++i) {
        id |= static_cast<u64>(info.online_id[i]) << (8 * i);
    }
    return id;
}

// The port of the local slot that holds the player (-1: none).
s32 LocalPortOf(const qcClient& client, const qcClientPlayer* player)
{
    // The player must not be null: an empty slot would match it, and the fallback below would then
    // dereference null. The port of the attached device is preferred to the one stored in the
    // player.
    for (const qsLocalPlayer& local : client.local_players) {
        if (local.player != player) {
            continue;
        }
        if (local.controller != nullptr && local.controller->device != nullptr) {
            return static_cast<s32>(local.controller->device->GetPort());
        }
        return player->controller_port;
    }
    return -1;
}

float FontHeight(u32 index)
{
    const FcFont* font = GetGameFonts().Get(index);
    // Without the font a height of 10 keeps the rows apart.
    return font != nullptr ? font->height : 10.0f;
}

float NameWidth(const FcString& name)
{
    const FcFont* font = GetGameFonts().Get(1);
    // Without the font the width is 0, and the voice glyph moves up to 4 units right of the name's
    // start.
    return font != nullptr ? font->MeasureTextNarrow(name.GetChars()) : 0.0f;
}

}  // namespace

FcArray<qsSessionPlayerRow> LayoutSessionPlayerList(const qsInGameMenuState& state, const qcClient& client)
{
    FcArray<qsSessionPlayerRow> rows;
    qiClientOnlineManager* online = GetClientOnlineManager();
    const qcGUI* gui = client.app != nullptr ? client.app->GetGUI() : nullptr;
    const bool network = gui != nullptr && gui->race_settings.online != 0;
    const bool systemLink = gui != nullptr && gui->system_link;
    // The mute question is asked on behalf of one local port: port 0 under a silent sign-in, else
    // the port that owns the menu.
    const u8 mutePort = online != nullptr && online->IsSilentlySignedIn() ? 0 : state.owner_port;
    const FcArray<qsOnlinePlayerInfo>* locals = nullptr;
    if (online != nullptr) {
        // A system link game takes its local players from the offline list. The pointer stays null
        // without a service, which the loops below test for.
        locals = systemLink ? online->GetOfflinePlayers() : online->GetLoggedOnPlayers();
    }
    const float lineHeight = FontHeight(1);
    float x = qsSessionPlayerList::kFirstX;
    float y = qsSessionPlayerList::kTopY;
    u32 drawn = 0;
    for (u32 slot = 0; slot < qcClient::kPlayerSlots; ++slot) {
        const qcClientPlayer* player = client.GetPlayer(slot);
        if (player == nullptr) {
            continue;
        }
        // The fifth player drawn (drawn is 4) starts the second column, so the height goes back to
        // the top.
        if (drawn == qsSessionPlayerList::kColumn) {
            y = qsSessionPlayerList::kTopY;
        }
        // Set anew for each row, because x is moved along the row further down.
        x = drawn >= qsSessionPlayerList::kColumn ? qsSessionPlayerList::kSecondX : qsSessionPlayerList::kFirstX;
        // Counts players rather than slots, so empty slots leave no gap in the list.
        ++drawn;
        qsSessionPlayerRow row;
        row.slot = slot;
        row.ready = player->state == kReadyState;
        row.name = player->profile.name;
        row.character = player->profile.character;
        bool talking = false;
        bool noVoice = false;
        if (network && online != nullptr) {
            if (player->cid == client.own_connection) {
                const s32 port = LocalPortOf(client, player);
                // The loop does not stop at a match: if several entries share the port, the last
                // one decides. Guests and entries without voice permission count as having no
                // voice.
                for (u32 i = 0; locals != nullptr && i < locals->count; ++i) {
                    const qsOnlinePlayerInfo& entry = (*locals)[i];
                    if (static_cast<s32>(entry.port) == port) {
                        talking = entry.communicator != 0 && online->IsLocalTalking(static_cast<u8>(port));
                        noVoice = entry.voice_allowed == 0 || entry.guest != 0;
                    }
                }
            } else {
                // A remote player counts as talking once a single local port can hear them, and
                // the search ends there.
                for (u32 i = 0; locals != nullptr && i < locals->count && !talking; ++i) {
                    talking = online->IsTalkerAudible(player->cid, player->controller_port,
                                                      static_cast<u8>((*locals)[i].port));
                }
                noVoice = player->profile.communicator2 != 0;
            }
        }
        // The id is put into a local variable because IsPlayerMuted takes it by address.
        const u64 id = IdOf(player->profile);
        const bool muted = online != nullptr && online->IsVoiceActive() && online->IsPlayerMuted(mutePort, &id);
        row.portrait_x = x;
        // The first row has y 140: its portrait starts at (50, 112) and, being 30 high, ends at
        // 142, while the name starts at x 88. The glyph goes 4 past the name's end at y 146. With
        // the fallback height of 10 the next row is at 146 + 10 + 2 = 158.
        row.portrait_y = y - 28.0f;
        x += 38.0f;
        row.name_x = x;
        row.name_y = y;
        x += NameWidth(row.name) + 4.0f;
        y += 6.0f;
        // The order sets the precedence: muted wins over a missing communicator, and that over the
        // plain communicator, the only glyph that pulses. Without a network game or without voice
        // the row keeps kNoGlyph.
        if (network && !noVoice) {
            if (muted) {
                row.glyph = qsSessionPlayerRow::kMuted;
            } else if (player->profile.communicator1 == 0) {
                row.glyph = qsSessionPlayerRow::kNoCommunicator;
            } else {
                row.glyph = qsSessionPlayerRow::kCommunicator;
                row.glyph_alpha = talking ? state.pulse : 1.0f;
            }
            row.glyph_x = x;
            row.glyph_y = y;
        }
        y += lineHeight + 2.0f;
        rows.Add(row);
    }
    return rows;
}

void DrawSessionPlayerList(qsInGameMenuState& state, qcClient& client)
{
    qsGameFonts& fonts = GetGameFonts();
    // The fonts are shared, so a colour left by an earlier drawing is replaced before this one
    // begins.
    for (u32 i = 0; i < 2; ++i) {
        if (FcFont* font = fonts.Get(i)) {
            for (float& c : font->colour) {
                c = 1.0f;
            }
        }
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    const float height = device != nullptr ? static_cast<float>(device->GetHeight()) : 480.0f;
    // A view's viewport left behind would cut the panel: the whole display.
    if (device != nullptr) {
        FsViewport whole;
        whole.width = static_cast<s32>(width);
        whole.height = static_cast<s32>(height);
        device->SetViewport(whole);
    }
    FcFont* nameFont = fonts.Get(1);
    if (nameFont != nullptr) {
        // Text already queued in the name font is flushed before the alpha changes to the panel's
        // 0.8.
        nameFont->Flush();
        nameFont->colour[3] = 0.8f;
    }
    BeginScreenBatch(width, height);
    static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
    static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
    DrawQuad(kBlack, 0.0f, qsSessionPlayerList::kBandY, 640.0f, qsSessionPlayerList::kBandHeight,
             qsSessionPlayerList::kBandAlpha, nullptr);
    FcFont* icons = static_cast<FcFont*>(state.icon_font.Get());
    const FcArray<qsSessionPlayerRow> rows = LayoutSessionPlayerList(state, client);
    for (const qsSessionPlayerRow& row : rows) {
        // The bound keeps an unknown character number out of the portrait array; the quad is then
        // drawn without a texture.
        FiTextureImage* portrait = row.character < qsInGameMenuState::kPortraits
                                       ? static_cast<FiTextureImage*>(state.portraits[row.character].Get())
                                       : nullptr;
        DrawQuad(kWhite, row.portrait_x, row.portrait_y, qsSessionPlayerList::kPortraitSize,
                 qsSessionPlayerList::kPortraitSize, 1.0f, portrait);
        if (nameFont != nullptr) {
            // Red is the only channel that differs: (0, 1, 0) is green for ready, (1, 1, 0) yellow
            // for the rest. The alpha stays at 0.8.
            nameFont->colour[0] = row.ready ? 0.0f : 1.0f;
            nameFont->colour[1] = 1.0f;
            nameFont->colour[2] = 0.0f;
            nameFont->DrawText(row.name_x, row.name_y, row.name.GetChars(), FcFont::kAlignBottom);
        }
        if (row.glyph != qsSessionPlayerRow::kNoGlyph && icons != nullptr) {
            icons->colour[3] = row.glyph_alpha;
            // The glyph number is a character of the icon font, so it is drawn as a string of one
            // character with a closing zero.
            const u16 glyph[2] = {row.glyph, 0};
            icons->DrawTextW(row.glyph_x, row.glyph_y, glyph, FcFont::kAlignBottom);
        }
    }
    if (nameFont != nullptr) {
        // Both fonts are flushed before their colours are reset and before the batch ends.
        nameFont->Flush();
        for (float& c : nameFont->colour) {
            c = 1.0f;
        }
    }
    if (icons != nullptr) {
        icons->Flush();
        for (float& c : icons->colour) {
            c = 1.0f;
        }
        icons->scale = 1.0f;
    }
    FcPrimitiveBatch::Get().End();
}
