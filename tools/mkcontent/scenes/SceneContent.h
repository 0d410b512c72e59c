#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>
#include <vector>

// The small demo scenes, "scenes/<name>.fab", each a scene root node:
//   transform_tree  nested, rotated and scaled nodes and a chain of velocity
//                   nodes, with bookmarks
//   channels        two nested channels items whose channels are expression
//                   trees over driver values and the game time, and an
//                   animation node that one of them drives
//   animation       the three animation nodes (phase, real time, triggered)
//                   driven by the channels of the root's channels item
//   camera          two cameras (the first disabled) and a bookmarked target
// False when one could not be made or written (the reason is reported).
bool WriteScenes(const std::string& dir, tContentWriter write);

// The file names WriteScenes writes, in that order.
std::vector<std::string> SceneFileNames();
