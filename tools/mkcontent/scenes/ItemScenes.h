#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>
#include <vector>

// The demo scenes of the items that draw and sound, "scenes/<name>.fab":
//   models    a glowing beacon model item driven by a channel, and a stand
//             of level-of-detail items that share the decision of one
//             control item, beside one that decides for itself (the model
//             references stay empty: no model files exist yet)
//   skeleton  a skeleton node with a chain of three bones (slots 0 to 2,
//             each with its rest and inverse rest placement), two morph
//             targets whose envelopes run on a channel of the game time,
//             and a model item at the skeleton's node
//   lights    a sun and two lamps (light items), and lens flares with
//             intensity envelopes, a centre flare among them
//   sounds    an engine loop that plays with the throttle and feeds the
//             cue variable "rpm", an ambient loop that always plays, an
//             impact sound on a rising channel, and a three-part boost
//             sound (attack, sustain, decay, early out) steered by a
//             command channel; all of the bank "audio/effects"
// False when one could not be made or written (the reason is reported).
bool WriteItemScenes(const std::string& dir, tContentWriter write);

// The file names WriteItemScenes writes, in that order.
std::vector<std::string> ItemSceneFileNames();
