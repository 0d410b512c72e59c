#include "tools/mkcontent/tracks/RidgewayTrack.h"

#include "sim/ai/qcAIPack.h"
#include "sim/ai/qcAICatchup.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

float Degrees(float d)
{
    return d * kPi / 180.0f;
}

// The pieces of the loop. Two straights (the back straight and the one
// after the banked turn) are sized so that the loop closes: the rest only
// turns through a whole circle, and a straight moves the end along its
// heading whatever comes before it, so their lengths solve a 2 x 2 system.
void AddPieces(TrackLayout& layout, float backStraight, float westStraight)
{
    layout.AddStraight(1700.0f);                                   // main straight
    layout.AddArc(800.0f, Degrees(40.0f), Degrees(7.0f), 120.0f);  // fast sweeper
    layout.AddStraight(300.0f);
    layout.AddArc(50.0f, Degrees(140.0f), 0.0f, 0.0f);  // hairpin
    layout.AddStraight(backStraight);
    layout.AddArc(180.0f, Degrees(-60.0f), Degrees(5.0f), 40.0f);  // esses
    layout.AddArc(180.0f, Degrees(60.0f), Degrees(5.0f), 40.0f);
    layout.AddStraight(400.0f);                                     // the climb
    layout.AddArc(260.0f, Degrees(95.0f), Degrees(16.0f), 200.0f);  // banked turn
    layout.AddStraight(westStraight);
    layout.AddArc(70.0f, Degrees(85.0f), Degrees(6.0f), 50.0f);  // onto the main straight
}

FcVector EndOf(float backStraight, float westStraight)
{
    TrackLayout layout;
    AddPieces(layout, backStraight, westStraight);
    return layout.GetEnd();
}

const AITrackMarkSet kMarks = {
    "ridgeway",
    // Free: the wide pit-like stretch after the start line, and the back
    // straight out of the hairpin, where the field runs abreast.
    {{350.0f, 750.0f}, {2800.0f, 3400.0f}},
    // One mood stretch, at the end of the back straight: power earned on the
    // straights is held round the rest of the lap, for a repair or an attack.
    {{3600.0f, 4100.0f}},
    {0.0f, 0.0f},
    {{1100.0f, 6.0f, 4.0f, 9.0f},
     {1400.0f, 6.0f, -9.0f, -4.0f},
     {2000.0f, 6.0f, -14.0f, -8.0f},
     {3300.0f, 6.0f, -3.0f, 3.0f},
     {3700.0f, 6.0f, 6.0f, 11.0f},
     {5150.0f, 6.0f, 10.0f, 16.0f}},
};

// The packs of the default chain all held right behind the one before, so
// that the field runs together: blades side by side and nose to tail are
// what the tactics and the power moves act on.
void HoldThePacksTogether(qcAICatchup& catchup)
{
    for (qcAIPack* pack = catchup.p_field; pack != nullptr; pack = pack->p_next) {
        pack->next_seperation_distance = 0.0f;
    }
}

}  // namespace

void MakeRidgewayDesign(TrackDesign& design)
{
    design = TrackDesign{};
    design.name = "ridgeway";
    const FcVector fixed = EndOf(0.0f, 0.0f);
    const FcVector back = EndOf(1.0f, 0.0f) - fixed;
    const FcVector west = EndOf(0.0f, 1.0f) - fixed;
    const float det = back.x * west.z - west.x * back.z;
    const float backStraight = (-fixed.x * west.z + fixed.z * west.x) / det;
    const float westStraight = (-back.x * fixed.z + back.z * fixed.x) / det;
    AddPieces(design.layout, backStraight, westStraight);

    design.layout.AddHill(800.0f, 600.0f, 6.0f);     // a crest on the main straight
    design.layout.AddHill(3000.0f, 800.0f, -18.0f);  // the dip on the back straight
    design.layout.AddHill(4200.0f, 1150.0f, 28.0f);  // up through the esses, over the banked turn
    design.startFinish = 250.0f;
    // Where a turn's heading passes along an axis the floor is kept within
    // 40 units: wider, a row across it quantised one step askew is a
    // triangle too thin for the contact grid, which then tests it always.
    design.widths = {
        {0.0f, 30.0f},    {300.0f, 30.0f},  {400.0f, 44.0f},  {700.0f, 44.0f},  {850.0f, 30.0f},
        {1800.0f, 30.0f}, {2000.0f, 52.0f}, {2250.0f, 52.0f}, {2480.0f, 16.0f}, {2750.0f, 16.0f},
        {3000.0f, 26.0f}, {3900.0f, 36.0f}, {4150.0f, 18.0f}, {4550.0f, 18.0f}, {4800.0f, 26.0f},
        {5000.0f, 40.0f}, {5250.0f, 40.0f}, {5450.0f, 20.0f},
    };
    // Segments of two sections: the lap has over 250 of them, and the
    // finest detail still keeps its vertices within 16-bit indices.
    design.sectionsPerSegment = 2;
    design.tuneCatchup = HoldThePacksTogether;
}

const AITrackMarkSet& RidgewayMarks()
{
    return kMarks;
}
