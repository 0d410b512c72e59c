/*
 * Holds fixed tables of file paths and names and hands out entries by number through
 * bounds-checked getters. The GUI texture paths stand alone, while the preview tables work
 * together: a blade or character number picks the same position in its name table, and the preview
 * file list holds the blades' files first and the characters' files after them. The tables are
 * matched by position only, so a change to the order of one has to be carried through the others.
 * Nothing is loaded or changed here.
 */
#include "gui/GuiTextureTable.h"

namespace {

// The position in the list is the texture number, so inserting or removing a row in the middle
// renumbers all later ones; the trailing numbers are comments and check nothing. Surplus rows
// would not compile, but missing ones would leave null pointers at the end.
const char* const kRows[kGuiTextureCount] = {
    "graphics/gui/selection/dummy.fab", // 0
    "graphics/gui/controller.fab", // 1
    "graphics/gui/keyboard/key.fab", // 2
    "graphics/gui/keyboard/key_highlight.fab", // 3
    "graphics/gui/ding.fab", // 4
    "graphics/gui/selection/jennasplit.fab", // 5
    "graphics/gui/selection/sunsplit.fab", // 6
    "graphics/gui/selection/vorshsplit.fab", // 7
    "graphics/gui/selection/amransplit.fab", // 8
    "graphics/gui/selection/jedsplit.fab", // 9
    "graphics/gui/selection/angulsplit.fab", // 10
    "graphics/gui/selection/ravovirsplit.fab", // 11
    "graphics/gui/selection/dorovasplit.fab", // 12
    "graphics/gui/selection/veriresplit.fab", // 13
    "graphics/gui/selection/vuvuzevsplit.fab", // 14
    "graphics/gui/selection/jinxsplit.fab", // 15
    "graphics/gui/selection/vavezosplit.fab", // 16
    "graphics/gui/selection/blanksplit.fab", // 17
    "graphics/gui/selection/logon.fab", // 18
    "graphics/gui/selection/logonselected.fab", // 19
    "graphics/gui/stripes.fab", // 20
    "graphics/gui/icons/icon_outline.fab", // 21
    "graphics/gui/icons/icon_highlight.fab", // 22
    "graphics/gui/icons/quick_race.fab", // 23
    "graphics/gui/icons/championship.fab", // 24
    "graphics/gui/icons/time_trial.fab", // 25
    "graphics/gui/icons/multiplay.fab", // 26
    "graphics/gui/icons/gallery.fab", // 27
    "graphics/gui/icons/options.fab", // 28
    "graphics/gui/icons/test.fab", // 29
    "graphics/gui/icons/no_save.fab", // 30
    "graphics/gui/icons/save.fab", // 31
    "graphics/gui/icons/load.fab", // 32
    "graphics/gui/icons/create.fab", // 33
    "graphics/gui/icons/new.fab", // 34
    "graphics/gui/icons/hidden.fab", // 35
    "graphics/gui/icons/locked.fab", // 36
    "graphics/gui/icons/novaris.fab", // 37
    "graphics/gui/icons/altaris.fab", // 38
    "graphics/gui/icons/quintavale.fab", // 39
    "graphics/gui/icons/laps_2.fab", // 40
    "graphics/gui/icons/laps_3.fab", // 41
    "graphics/gui/icons/laps_5.fab", // 42
    "graphics/gui/icons/laps_10.fab", // 43
    "graphics/gui/icons/laps_20.fab", // 44
    "graphics/gui/icons/laps_30.fab", // 45
    "graphics/gui/icons/medal_gold.fab", // 46
    "graphics/gui/icons/medal_silver.fab", // 47
    "graphics/gui/icons/medal_bronze.fab", // 48
    "graphics/gui/icons/rumble.fab", // 49
    "graphics/gui/icons/controller_config.fab", // 50
    "graphics/gui/icons/audio.fab", // 51
    "graphics/gui/icons/camera_shake.fab", // 52
    "graphics/gui/icons/default_camera.fab", // 53
    "graphics/gui/icons/hud_complexity.fab", // 54
    "graphics/gui/icons/manual_gear.fab", // 55
    "graphics/gui/icons/auto_gear.fab", // 56
    "graphics/gui/icons/challenge.fab", // 57
    "graphics/gui/icons/curcuit.fab", // 58
    "graphics/gui/icons/cup.fab", // 59
    "graphics/gui/icons/hot_lap.fab", // 60
    "graphics/gui/icons/eliminator.fab", // 61
    "graphics/gui/icons/hardcore.fab", // 62
    "graphics/gui/icons/reset.fab", // 63
    "graphics/gui/icons/friends.fab", // 64
    "graphics/gui/icons/no_ai.fab", // 65
    "graphics/gui/icons/optimatch.fab", // 66
    "graphics/gui/icons/start_race.fab", // 67
    "graphics/gui/icons/zizor.fab", // 68
    "graphics/gui/icons/dodov.fab", // 69
    "graphics/gui/icons/verire.fab", // 70
    "graphics/gui/icons/sun.fab", // 71
    "graphics/gui/icons/vuvuzev.fab", // 72
    "graphics/gui/icons/ravovir.fab", // 73
    "graphics/gui/icons/deror.fab", // 74
    "graphics/gui/icons/rivu.fab", // 75
    "graphics/gui/icons/vidod.fab", // 76
    "graphics/gui/icons/dorova.fab", // 77
    "graphics/gui/icons/vavezo.fab", // 78
    "graphics/gui/icons/zoz.fab", // 79
    "graphics/gui/icons/track_default.fab", // 80
    "graphics/gui/icons/dud-azua.fab", // 81
    "graphics/gui/icons/dud-azub.fab", // 82
    "graphics/gui/icons/dud-azuc.fab", // 83
    "graphics/gui/icons/raridaza.fab", // 84
    "graphics/gui/icons/raridazb.fab", // 85
    "graphics/gui/icons/raridazc.fab", // 86
    "graphics/gui/icons/zudo_dezib.fab", // 87
    "graphics/gui/icons/zudo_dezia.fab", // 88
    "graphics/gui/icons/zudo_dezic.fab", // 89
    "graphics/gui/icons/derazivc.fab", // 90
    "graphics/gui/icons/derazivb.fab", // 91
    "graphics/gui/icons/deraziva.fab", // 92
    "graphics/gui/icons/derazivd.fab", // 93
    "graphics/gui/icons/didazeva.fab", // 94
    "graphics/gui/icons/didazevb.fab", // 95
    "graphics/gui/icons/didazevc.fab", // 96
    "graphics/gui/icons/dezuzea.fab", // 97
    "graphics/gui/icons/dezuzeb.fab", // 98
    "graphics/gui/icons/dezuzec.fab", // 99
    "graphics/gui/icons/challengea.fab", // 100
    "graphics/gui/icons/challengeb.fab", // 101
    "graphics/gui/icons/challengec.fab", // 102
    "graphics/gui/icons/challenged.fab", // 103
    "graphics/gui/icons/challengee.fab", // 104
    "graphics/gui/icons/challengef.fab", // 105
    "graphics/gui/icons/challengeg.fab", // 106
    "graphics/gui/icons/challengeh.fab", // 107
    "graphics/gui/icons/challengei.fab", // 108
    "graphics/gui/icons/mp_splitscreen.fab", // 109
    "graphics/gui/icons/mp_system_link.fab", // 110
    "graphics/gui/icons/mp_online.fab", // 111
    "graphics/gui/icons/host_public_game.fab", // 112
    "graphics/gui/icons/host_private_game.fab", // 113
    "graphics/gui/icons/join_game.fab", // 114
    "graphics/gui/unlocked_track/dud-azu.fab", // 115
    "graphics/gui/unlocked_track/dud-azub.fab", // 116
    "graphics/gui/unlocked_track/dud-azuc.fab", // 117
    "graphics/gui/unlocked_track/raridaza.fab", // 118
    "graphics/gui/unlocked_track/raridazb.fab", // 119
    "graphics/gui/unlocked_track/raridazc.fab", // 120
    "graphics/gui/unlocked_track/didazev.fab", // 121
    "graphics/gui/unlocked_track/didazevb.fab", // 122
    "graphics/gui/unlocked_track/didazevc.fab", // 123
    "graphics/gui/unlocked_track/dezuze.fab", // 124
    "graphics/gui/unlocked_track/dezuzeb.fab", // 125
    "graphics/gui/unlocked_track/dezuzec.fab", // 126
    "graphics/gui/unlocked_track/zudo-dezia.fab", // 127
    "graphics/gui/unlocked_track/zudo-dezi.fab", // 128
    "graphics/gui/unlocked_track/zudo-dezic.fab", // 129
    "graphics/gui/unlocked_track/zadudovaz.fab", // 130
    "graphics/gui/unlocked_track/zadudovazb.fab", // 131
    "graphics/gui/unlocked_track/zadudovazc.fab", // 132
    "graphics/gui/unlocked_track/zadudovazd.fab", // 133
    "graphics/gui/unlocked_track/challenge.fab", // 134
    "graphics/gui/unlocked_track/challenge.fab", // 135
    "graphics/gui/unlocked_track/challenge.fab", // 136
    "graphics/gui/unlocked_track/challenge.fab", // 137
    "graphics/gui/unlocked_track/challenge.fab", // 138
    "graphics/gui/unlocked_track/challenge.fab", // 139
    "graphics/gui/unlocked_track/challenge.fab", // 140
    "graphics/gui/unlocked_track/challenge.fab", // 141
    "graphics/gui/unlocked_track/challenge.fab", // 142
    "graphics/gui/medals/gold01.fab", // 143
    "graphics/gui/medals/gold02.fab", // 144
    "graphics/gui/medals/gold03.fab", // 145
    "graphics/gui/medals/gold04.fab", // 146
    "graphics/gui/medals/gold05.fab", // 147
    "graphics/gui/medals/gold06.fab", // 148
    "graphics/gui/medals/gold07.fab", // 149
    "graphics/gui/medals/gold08.fab", // 150
    "graphics/gui/medals/gold09.fab", // 151
    "graphics/gui/medals/gold10.fab", // 152
    "graphics/gui/medals/gold11.fab", // 153
    "graphics/gui/medals/gold12.fab", // 154
    "graphics/gui/medals/silver01.fab", // 155
    "graphics/gui/medals/silver02.fab", // 156
    "graphics/gui/medals/silver03.fab", // 157
    "graphics/gui/medals/silver04.fab", // 158
    "graphics/gui/medals/silver05.fab", // 159
    "graphics/gui/medals/silver06.fab", // 160
    "graphics/gui/medals/silver07.fab", // 161
    "graphics/gui/medals/silver08.fab", // 162
    "graphics/gui/medals/silver09.fab", // 163
    "graphics/gui/medals/silver10.fab", // 164
    "graphics/gui/medals/silver11.fab", // 165
    "graphics/gui/medals/silver12.fab", // 166
    "graphics/gui/medals/bronze01.fab", // 167
    "graphics/gui/medals/bronze02.fab", // 168
    "graphics/gui/medals/bronze03.fab", // 169
    "graphics/gui/medals/bronze04.fab", // 170
    "graphics/gui/medals/bronze05.fab", // 171
    "graphics/gui/medals/bronze06.fab", // 172
    "graphics/gui/medals/bronze07.fab", // 173
    "graphics/gui/medals/bronze08.fab", // 174
    "graphics/gui/medals/bronze09.fab", // 175
    "graphics/gui/medals/bronze10.fab", // 176
    "graphics/gui/medals/bronze11.fab", // 177
    "graphics/gui/medals/bronze12.fab", // 178
    "graphics/gui/hud_detail_0.fab", // 179
    "graphics/gui/hud_detail_1.fab", // 180
    "graphics/gui/hud_detail_2.fab", // 181
    "graphics/gui/hud_detail_3.fab", // 182
    "graphics/gui/camera_1.fab", // 183
    "graphics/gui/camera_2.fab", // 184
    "graphics/gui/camera_3.fab", // 185
    "graphics/gui/camera_4.fab", // 186
    "graphics/gui/config_1.fab", // 187
    "graphics/gui/config_2.fab", // 188
    "graphics/gui/icons/hud_arrow_left.fab", // 189
    "graphics/gui/icons/hud_arrow_right.fab", // 190
    "graphics/gui/pass_0.fab", // 191
};

// Indexed by blade number, in the same order as the first twelve entries of kPreviewFiles: blade 3
// is "verad" here and slot 3 is its setup file there. This order is not that of kPilots, so a
// blade number and a character number must not be exchanged.
const char* const kBlades[kBladePreviewSlots] = {
    "rodevirez", "blue", "radazer", "verad", "vivez", "zavivo", "vezavera", "vedozovoru", "zovozaru", "tiger", "vidiro", "vuvoza",
};

// The characters in order, and the blade each one's loop stands on.
const char* const kPilots[kBladePreviewSlots] = {
    "zizor", "sun", "dodov", "vidod", "zoz", "deror", "ravovir", "dorova", "verire", "vuvuzev", "rivu", "vavezo",
};
// Runs parallel to kPilots and holds blade names, not blade numbers. Character 2 is "dodov" with
// the blade "vuvoza", which is number 11 in kBlades, whereas kBlades[2] is "radazer". The twelve
// blades each appear once, so no two characters share one.
const char* const kPilotBlades[kBladePreviewSlots] = {
    "radazer", "rodevirez", "vuvoza", "tiger", "blue", "vezavera", "vedozovoru", "vidiro", "vivez", "verad", "zovozaru", "zavivo",
};

// Slots 0 to 11 are the blades' setup files in kBlades order; slots 12 to 23 are the characters'
// loop files in kPilots order, each in the folder of the blade that kPilotBlades gives. A
// character's slot is therefore 12 plus its number: character 2 is slot 14,
// "blades/vuvoza/dodov_setup_gui_loop.fab". Swapping two characters means changing kPilots,
// kPilotBlades and this second half together.
const char* const kPreviewFiles[kPreviewSlots] = {
    "blades/rodevirez/rodevirez_setup.fab",
    "blades/blue/blue_setup.fab",
    "blades/radazer/radazer_setup.fab",
    "blades/verad/verad_setup.fab",
    "blades/vivez/vivez_setup.fab",
    "blades/zavivo/zavivo_setup.fab",
    "blades/vezavera/vezavera_setup.fab",
    "blades/vedozovoru/vedozovoru_setup.fab",
    "blades/zovozaru/zovozaru_setup.fab",
    "blades/tiger/tiger_setup.fab",
    "blades/vidiro/vidiro_setup.fab",
    "blades/vuvoza/vuvoza_setup.fab",
    "blades/radazer/zizor_setup_gui_loop.fab",
    "blades/rodevirez/sun_setup_gui_loop.fab",
    "blades/vuvoza/dodov_setup_gui_loop.fab",
    "blades/tiger/vidod_setup_gui_loop.fab",
    "blades/blue/zoz_setup_gui_loop.fab",
    "blades/vezavera/deror_setup_gui_loop.fab",
    "blades/vedozovoru/ravovir_setup_gui_loop.fab",
    "blades/vidiro/dorova_setup_gui_loop.fab",
    "blades/vivez/verire_setup_gui_loop.fab",
    "blades/verad/vuvuzev_setup_gui_loop.fab",
    "blades/zovozaru/rivu_setup_gui_loop.fab",
    "blades/zavivo/vavezo_setup_gui_loop.fab",
};

} // namespace

// Numbers related to each other are not always a fixed distance apart, so a row should be looked
// up in the table and not computed from a name. The "dud-azu" pictures lie 34 rows apart (81 and
// 115) but the "didazev" ones 27 (94 and 121), and "zudo_dezib" at 87 comes before "zudo_dezia" at
// 88. The medals are regular: each metal has twelve rows in order, from 143, 155 and 167, so the
// fifth silver one is 155 + 4 = 159.
const char* GetGuiTexturePath(u32 row)
{
    // A path does not lead back to one number: rows 134 to 142 all return the same challenge
    // picture. The result points at a string literal, so it stays valid for the whole run and must
    // not be freed.
    return row < kGuiTextureCount ? kRows[row] : nullptr;
}

// Takes the combined slot, not a blade or character number: a blade's number serves as it is, but
// a character's needs 12 added, or the call returns a blade's setup file instead.
const char* GetPreviewFileName(u32 slot)
{
    // A slot past the end gives null, so a caller walking the slots has to test the result before
    // using it as a string.
    return slot < kPreviewSlots ? kPreviewFiles[slot] : nullptr;
}

// The name returned is also the folder and file stem of that blade's setup file: blade 9 gives
// "tiger", and slot 9 is "blades/tiger/tiger_setup.fab".
const char* GetPreviewBladeName(u32 blade)
{
    return blade < kBladePreviewSlots ? kBlades[blade] : nullptr;
}

// The character order here differs from that of the character icons in kRows. Character 0,
// "zizor", is at row 68, but character 1, "sun", is at row 71 and not 69, which is "dodov".
const char* GetPreviewPilotName(u32 character)
{
    // The name is the first part of the character's loop file name, so a spelling changed here no
    // longer matches the file in kPreviewFiles.
    return character < kBladePreviewSlots ? kPilots[character] : nullptr;
}

// Takes the same number as GetPreviewPilotName, so the two calls together give a character and the
// blade its loop file is stored under: 7 gives "dorova" and "vidiro", and slot 12 + 7 = 19 is
// their file.
const char* GetPilotPreviewBlade(u32 character)
{
    // Null marks a character number out of range; as the number is unsigned, a negative value
    // converted to it is large and ends here too.
    return character < kBladePreviewSlots ? kPilotBlades[character] : nullptr;
}
