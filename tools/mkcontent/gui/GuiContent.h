#pragma once

#include "core/CoreTypes.h"

#include <string>
#include <vector>

// The GUI's pictures and preview scenes:
//   the 192 rows of the GUI texture table (icons, medals in their twelve
//   frames, selection and split pictures, option pictures; row 0 the
//   fallback), the widgets' panel textures under graphics/gui/, and the 24
//   preview scenes: blades/<blade>/<blade>_setup.fab and each pilot's
//   blades/<blade>/<pilot>_setup_gui_loop.fab; and the menus' movies
//   xbox/videos/menu_loop.xmv and xbox/videos/gallery.xmv.
// False when one could not be written (the reason is on standard error).
bool WriteGuiContent(const std::string& dir);
// A film in our movie format of the frames (ARGB rows from the top, 25
// frames a second) as dir/name; false, with the reason on standard error,
// when it cannot be written.
bool WriteFilm(const std::string& dir, const char* name, u32 width, u32 height,
               const std::vector<std::vector<u32>>& pictures);

class qcGUIResourceSet;

// The three effect shaders the GUI's resource set carries for the track
// effects (smoke trail, engine cone, air streaks), in that order, appended
// to the set's shaders. False when memory ran out.
bool AddGuiEffectShaders(qcGUIResourceSet& set);
