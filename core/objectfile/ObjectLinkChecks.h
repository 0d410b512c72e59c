#pragma once

#include "core/CoreTypes.h"

class FcObjectReadList;
class FcString;
class FiClass;
class FiObject;

// Checks of an object's own links (references that later code walks: lists,
// parents), run on every object a reader made once the whole file is read and
// before any PostLoad. A file whose links would send a walk round in a circle
// (a node that is its own ancestor, a list that never ends) fails to read, so
// that no PostLoad, check or destructor ever walks it.

// object is of the class the check was registered for; limit is the number
// of objects the read met, which bounds every walk. False with the reason to
// refuse the file.
using tObjectLinkCheck = bool (*)(const FiObject& object, u32 limit, FcString& reason);

// Registers check for the objects of the class that staticClass returns and
// of the classes derived from it (from a static initialiser). Always true.
bool RegisterObjectLinkCheck(FiClass* (*staticClass)(), tObjectLinkCheck check);

// True when a registered check applies to objects of class c (null: none
// does). Readers ask it as they make each object, while the object is fresh,
// so that the pass after the read touches only the objects it checks.
bool HasObjectLinkChecks(const FiClass* c);

// Runs the checks on every object the reader made whose class has one (the
// list's link-checked entries); false with the object's number (the one back
// references use, in either form), its class and the reason when one refuses.
bool CheckReadLinks(const FcObjectReadList& objects, FcString& reason);
