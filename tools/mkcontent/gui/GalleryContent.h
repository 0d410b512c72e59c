#pragma once

#include <string>

// The gallery's content: the pictures under gallery/images/ (the tracks
// seen from above, two blades in profile, the poster of 1024 x 1024 and an
// emblem), their thumbnails and the folders' and hub's under
// gallery/thumbnails/, graphics/gui/icons/credits.fab, the short films under
// xbox/gallery/movies/, the championship tracks' preview films
// (xbox/videos/<name>.xmv: the track from above, a light running a lap of
// it), and one credits file a language
// (text/credits_<language>.txt). False when one could not be written.
bool WriteGalleryContent(const std::string& dir);

// The credits of a language ("english" ...): ASCII, each line ended by a
// carriage return; "*" marks a heading, "<img>" a picture.
std::string CreditsText(const std::string& language);
