#pragma once

#include "core/string/FcString.h"

class FiInputFile;
class qcBladeProxy;

// Reading a blade's proxy file ("blades/<name>/<name>_proxy.fab", or its
// text form): the proxy with its avatar scene and pilot. The references are
// checked before the proxy is handed over: a proxy file names no track, its
// avatar is a sound scene tree and its pilot either hangs in that tree or
// stands apart from it. A refused file names the file and the field and
// leaves nothing behind.
qcBladeProxy* ReadBladeProxyFile(FiInputFile* file, const char* name, FcString& error);
// The same through the file volumes; the form follows the name's extension.
qcBladeProxy* LoadBladeProxyFile(const char* name, FcString& error);
