#pragma once

// The serialisation interface: both sides. Every record type T has the pair
//   FiOutputArchive& Write(FiOutputArchive&, const T&);
//   FiInputArchive& Read(FiInputArchive&, T&);
// Write: BeginBlock(type name), members in declaration order, EndBlock.
// Read: BeginBlock(type name) and return unchanged when it answers false;
// otherwise FieldName(member name) before each member, then EndBlock.
#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"
