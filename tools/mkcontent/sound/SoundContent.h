#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sound banks, each a sound bank of cues (".xsb") with its wave banks
// (".xwb" streamed from disk, "_im.xwb" held in memory), the waves made here:
//   audio/radio    the pilots' lines: every cue the radio chatter asks for
//                  ("player_<pilot><suffix>" and "<pilot><suffix>"), but
//                  one (kMissingRadioCue), in memory
//   audio/music    the race music, streamed: "<phase>_music" and
//                  "oval_<phase>_music" for the phases prerace, racing and
//                  finish, and "reridaruvavizi_racing_music"
//   audio/gui      the menus: "gui_music" (looping), "gui_move",
//                  "gui_select", "gui_back", in memory
//   audio/effects  "explosion" (streamed), "collision", "engine" (looping,
//                  its pitch follows the variable "rpm"), "wind" (looping,
//                  heard at high speed), "hum" (looping, at low speed)
// False when one could not be written (the reason is on standard error).
bool WriteSoundBanks(const std::string& dir);

// The radio cue that the bank leaves out, so that a missing cue is met.
inline constexpr const char* kMissingRadioCue = "vavezo_you_annoy_me";

// The files WriteSoundBanks writes, relative to the content folder.
std::vector<std::string> SoundBankFileNames();

// The movie "videos/intro" ("xbox/videos/intro.xmv", where the movie device
// looks on the disc): two seconds at 25 frames a second of a square
// crossing the picture over bands of colour, with a chord.
inline constexpr std::uint32_t kClipWidth = 160;
inline constexpr std::uint32_t kClipHeight = 120;
inline constexpr const char* kIntroMovieFile = "xbox/videos/intro.xmv";
bool WriteMovies(const std::string& dir);
