/*
 * Pairs each track name with a function that fills a TrackDesign and tells which tracks have a
 * preview. Most variants let a base design fill the whole structure and then overwrite a few
 * fields, so their changes must follow that call. The table is built on the first call of
 * TrackCatalogue and shared by reference after that.
 */
#include "tools/mkcontent/tracks/TrackCatalogue.h"

#include "tools/mkcontent/tracks/RidgewayTrack.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The oval as the first championship track, and a narrower one.
void MakeDudAzuDesign(TrackDesign& design)
{
    MakeOvalDesign(design);
    design.name = "dud-azu";
    design.marks = "oval";
}

void MakeDudAzubDesign(TrackDesign& design)
{
    MakeOvalDesign(design);
    design.name = "dud-azub";
    design.marks = "oval";
    design.width = 15.0f;
}

// The ridgeway circuit, and a narrower one.
void MakeRaridazaDesign(TrackDesign& design)
{
    MakeRidgewayDesign(design);
    design.name = "raridaza";
    design.marks = "ridgeway";
}

void MakeRaridazbDesign(TrackDesign& design)
{
    MakeRidgewayDesign(design);
    design.name = "raridazb";
    design.marks = "ridgeway";
    // Scaling the keys alike keeps the circuit's proportions: a key of 20 units becomes 16.
    for (TrackDesign::WidthKey& key : design.widths) {
        key.width *= 0.8f;
    }
}

// A longer oval: straights of 1000 units and a steeper hill.
void MakeDidazevDesign(TrackDesign& design)
{
    design = TrackDesign{};
    design.name = "didazev";
    const float straight = 1000.0f;
    const float radius = 240.0f;
    const float bank = 12.0f * kPi / 180.0f;
    design.layout.AddStraight(straight);
    design.layout.AddArc(radius, kPi, bank, 80.0f);
    design.layout.AddStraight(straight);
    design.layout.AddArc(radius, kPi, bank, 80.0f);
    // The second straight runs from about 1754 (1000 + 240 * pi) to 2754, so this hill lies wholly
    // on it, from 1804 to 2604.
    design.layout.AddHill(straight + radius * kPi + 50.0f, 800.0f, 16.0f);
    design.startFinish = 150.0f;
}

}  // namespace

const std::vector<CatalogueTrack>& TrackCatalogue()
{
    static const std::vector<CatalogueTrack> tracks = {
        {"oval", MakeOvalDesign, true},         {"strip", MakeStripDesign, false},
        {"ridgeway", MakeRidgewayDesign, true}, {"dud-azu", MakeDudAzuDesign, true},
        {"dud-azub", MakeDudAzubDesign, true},   {"raridaza", MakeRaridazaDesign, true},
        {"raridazb", MakeRaridazbDesign, true},  {"didazev", MakeDidazevDesign, true},
    };
    return tracks;
}
