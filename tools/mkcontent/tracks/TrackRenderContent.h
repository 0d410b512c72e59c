#pragma once

#include <string>
#include <vector>

class fcModelXbox;
class fcRenderListXbox;
class fiModelXbox;
class qcCommonTrack;

// The render content of the generated tracks, written after the drawable
// content (it places the models written there):
//   graphics/models/sky_dome.fab   a dome of radius 1 textured from a pale
//                                  horizon to a deep zenith, for the
//                                  background pass (skies scale it)
//   tracks/<track>/<track>_render.fab
//                                  the track's render list: its floor and
//                                  walls, the land under it, pylons and lamp
//                                  posts along the track, a pond of water
//                                  beside the start and a lens flare at the
//                                  top of each lamp
// False when one could not be written (the reason is on standard error).
bool WriteTrackRenderContent(const std::string& dir);

// The files WriteTrackRenderContent writes, relative to the content folder.
std::vector<std::string> TrackRenderContentFileNames();

// The sky dome as its file holds it (the caller destroys it).
fcModelXbox* MakeSkyDome();
// A render list of the track's scenery over its segments; the models are
// held by the list (the caller keeps its own references). Null when out of
// memory.
fcRenderListXbox* MakeTrackRenderList(const qcCommonTrack& track, fiModelXbox* trackModel);
