#pragma once

#include "tools/mkcontent/tracks/AITrackMarks.h"
#include "tools/mkcontent/tracks/TrackBuilder.h"

// "ridgeway": a circuit of about 5.8 km with a race's whole range of
// corners. A 1700-unit main straight (the start line 250 units in, then a
// wide pit-like stretch of free sections), a fast banked sweeper on a wide
// floor, a narrow hairpin, a back straight of 1500 units through a dip,
// narrow esses, a climb into a steeply banked wide turn, and a tight corner
// back onto the main straight. The floor runs from 16 units wide (the
// hairpin) to 52 (the sweeper), so that the walls close in on the field in
// places and leave it room in others; the straights are long enough for
// blades to pass 700 mph and charge their power.
void MakeRidgewayDesign(TrackDesign& design);

// Its AI marks: two free stretches, a mood stretch at the end of the back
// straight and obstacle boxes on the straights and in the turns. Its
// catch-up holds the AI's packs right behind each other.
const AITrackMarkSet& RidgewayMarks();
