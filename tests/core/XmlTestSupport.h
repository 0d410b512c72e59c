#pragma once

// Checks of the text object file tests over the shared test classes.
#include "tests/support/XmlTestObjects.h"

// Field-by-field equality of the reflected values (references compared by
// the names of the objects they point to).
void ExpectSameThing(const tXmlThing& a, const tXmlThing& b);
