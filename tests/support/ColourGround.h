#pragma once

// A flat model for the pictures of the tests. Free of any test framework.
#include "core/maths/FcColour.h"

class fcModelXbox;

// A flat square of half-size h on y = 0, facing up, lit by program 6 in one
// colour, both sides drawn; receivesProjectors marks it for the projector
// pass. The caller holds the one reference.
fcModelXbox* MakeColourGround(float h, const FcColour& colour, bool receivesProjectors = false);
