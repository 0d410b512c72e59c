/*
 * Turns a table of statistics into one qcBladeSim per blade and writes each to its own file. The
 * row index is the blade number throughout, and the row's name gives the path. MakeBladeTemplate
 * hands ownership to its caller, so the writing loop destroys each object once it is written.
 */
#include "tools/mkcontent/blades/BladeTemplates.h"

#include "sim/blade/qcBladeSim.h"

#include <cstdio>

namespace {

// Statistics round 1.0: each blade trades a little of one thing for another.
struct sBladeTemplate {
    const char* name;
    float speed;
    float armour;
    float weight;
    float thrust;
    float handling;
    float skid;
};

// Row order is the blade numbering, so moving a row renumbers blades. The third row, all 1.00, is
// the neutral one.
const sBladeTemplate kTemplates[] = {
    {"radazer", 1.05f, 0.95f, 0.95f, 1.05f, 1.00f, 1.00f},
    {"rodevirez", 0.95f, 1.10f, 1.10f, 1.00f, 0.90f, 0.90f},
    {"vuvoza", 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f},
    {"tiger", 1.10f, 0.85f, 0.90f, 1.05f, 1.05f, 1.10f},
    {"blue", 0.90f, 1.15f, 1.15f, 0.95f, 0.90f, 0.85f},
    {"vezavera", 1.00f, 0.90f, 0.90f, 1.10f, 1.10f, 1.05f},
    {"vedozovoru", 0.95f, 1.05f, 1.05f, 1.05f, 0.95f, 0.95f},
    {"vidiro", 1.05f, 1.00f, 0.95f, 0.95f, 1.15f, 1.00f},
    {"vivez", 1.00f, 0.95f, 1.00f, 1.10f, 0.95f, 1.15f},
    {"verad", 1.10f, 0.90f, 0.95f, 1.00f, 1.00f, 0.90f},
    {"zovozaru", 0.90f, 1.20f, 1.20f, 1.00f, 0.85f, 0.80f},
    {"zavivo", 1.05f, 1.05f, 1.00f, 1.00f, 1.05f, 1.00f},
};

// Taken from the table, so the range checks and the loop follow when a row is added.
constexpr unsigned kBlades = sizeof(kTemplates) / sizeof(kTemplates[0]);

}  // namespace

std::string BladeTemplateName(unsigned blade)
{
    if (blade >= kBlades) {
        return {};
    }
    const std::string name = kTemplates[blade].name;
    // The name appears as folder and as file prefix: blade 3 gives "blades/tiger/tiger_sim.fab".
    return "blades/" + name + "/" + name + "_sim.fab";
}

qcBladeSim* MakeBladeTemplate(unsigned blade)
{
    if (blade >= kBlades) {
        return nullptr;
    }
    const sBladeTemplate& t = kTemplates[blade];
    qcBladeSim* sim = qcBladeSim::Create();
    if (sim == nullptr) {
        return nullptr;
    }
    sim->UseDefaultHull();
    sim->speed_stat = t.speed;
    sim->armour_stat = t.armour;
    sim->weight_stat = t.weight;
    sim->thrust_stat = t.thrust;
    sim->handling_stat = t.handling;
    sim->skid_stat = t.skid;
    return sim;
}

bool WriteBladeTemplates(const std::string& dir, tContentWriter write)
{
    bool ok = true;
    for (unsigned blade = 0; blade < kBlades; ++blade) {
        qcBladeSim* sim = MakeBladeTemplate(blade);
        if (sim == nullptr) {
            std::fprintf(stderr, "mkcontent: %s: out of memory\n", BladeTemplateName(blade).c_str());
            // Running out of memory ends the run at once, whereas a failed write below only marks
            // the result and lets the next blade go on.
            return false;
        }
        ok = write(dir, BladeTemplateName(blade), sim) && ok;
        sim->Destroy();
    }
    return ok;
}
