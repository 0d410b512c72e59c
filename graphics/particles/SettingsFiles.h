#pragma once

#include "core/string/FcString.h"

class FiClass;
class FiObject;

// Settings objects named by content (emitter, field and renderable
// settings) are loaded by name: the name without its extension, '\' turned
// into '/', upper case into lower case, plus ".fab".

// The file name of the settings of that name, with the extension given.
FcString SettingsFileName(const FcString& name, const char* extension = ".fab");

// The settings object of class c read from the binary object file of that
// name (text when asked), or null when no volume has the file or it holds
// no object of class c. The object and all that its file made belong to the
// caller alone, also while another file is being loaded (an item that loads
// its settings from its PostLoad): they live and die with their owner.
FiObject* LoadSettingsObject(const FcString& name, FiClass* c);
FiObject* LoadTextSettingsObject(const FcString& name, FiClass* c);
