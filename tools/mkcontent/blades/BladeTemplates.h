#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>

class qcBladeSim;

// The twelve blade simulation templates, "blades/<name>/<name>_sim.fab" in
// blade-number order: a qcBladeSim each, with its six statistics and the
// default hull's eight collision points. False when one could not be written
// (the writer reports why).
bool WriteBladeTemplates(const std::string& dir, tContentWriter write);

// A blade's template as its file holds it (the caller destroys it); null
// for a number outside 0 to 11 or when memory runs out.
qcBladeSim* MakeBladeTemplate(unsigned blade);

// The file name of a blade's simulation template, "blades/<name>/<name>_sim.fab";
// empty for a number outside 0 to 11.
std::string BladeTemplateName(unsigned blade);
