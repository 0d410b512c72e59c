#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>
#include <vector>

// The twelve characters' blade proxy files, "blades/<name>/<name>_proxy.fab":
// a blade proxy whose avatar scene holds the hull model, the engine's lens
// flare and the cameras the blade carries (head, cockpit places and the
// chase view), each on a node of its own. False when one could not be made
// or written.
bool WriteBladeProxies(const std::string& dir, tContentWriter write);

// The file names WriteBladeProxies writes, in blade order.
std::vector<std::string> BladeProxyFileNames();
