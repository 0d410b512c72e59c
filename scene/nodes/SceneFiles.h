#pragma once

#include "core/CoreTypes.h"

class FcObjectLoadScope;
class FcString;
class FiInputFile;
class FiSceneNode;

// Scenes from files. A file's links are object references that nothing in
// the object readers checks, so a scene read from one is accepted only when
// it is a tree that owns exactly what the load made: a top node without
// parent or siblings; every child names its node as its parent and every
// item its node as its node; no node, item or expression is reached twice
// (which includes every cycle); and no object of the load is left outside
// the tree (a field given twice in a text file, say), where nothing would
// ever free it. A refused file leaves nothing behind.

// Checks the tree below root as above; made is the number of objects the
// load made, which also bounds the walk (a list or expression tree that runs
// in a cycle never ends). The models that the tree's model items hold are
// shared, not linked: those that load (the scope that made the objects)
// holds count once each, however many items hold them; others (models
// loaded before) are not the load's. False with the reason otherwise.
bool ValidateSceneTree(const FiSceneNode* root, u32 made, FcString& reason, const FcObjectLoadScope* load = nullptr);

// Loads a scene through the file volumes: the text form for a name ending
// in ".xml", the binary form otherwise. The root node, or null with the
// error naming the file.
FiSceneNode* LoadSceneFile(const char* name, FcString& error);

// The same from a stream holding either form (binary when it starts with the
// binary magic); name names it in the error.
FiSceneNode* ReadSceneFile(FiInputFile* file, const char* name, FcString& error);
