#pragma once

#include <string>

// The boot road's films under xbox/videos/ in the movie format: the legal
// notices, logo films and intros of both regions and the title screen's and
// menus' background films ("loop", "options", "us_gallery", "eu_gallery",
// "multiplay"). Each is a short card naming the film over a moving band of
// its own colour, with a tone. False when one could not be written.
bool WriteFilms(const std::string& dir);
// icon/championship.ico: the saves' icon, a 16 x 16 picture in the icon
// file format (a blade's silhouette in gold). False when it cannot be written.
bool WriteSaveIcon(const std::string& dir);
