/*
 * Loads one simulation template per blade, checks it, and builds new blade simulations from the
 * accepted ones. The templates and the load problems sit in file-level tables indexed by blade
 * number, so all catalogue objects share them. A load fills either the template slot or the
 * problem slot of a blade. GetBladeSimTemplates runs the first load before it hands out the
 * catalogue, and CreateBladeSim falls back to a default simulation where the slot is null.
 */
#include "sim/catalogue/qcBladeCatalogue.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "sim/blade/qcBladeSim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct sBladeFiles {
    const char* name;
    const char* simulation;
    const char* proxy;
};

// The row index is the blade number, so moving a row changes which blade a number loads.
const sBladeFiles kBladeFiles[qcBladeCatalogue::kBladeCount] = {
    {"radazer", "blades/radazer/radazer_sim.fab", "blades/radazer/radazer_proxy.fab"},
    {"rodevirez", "blades/rodevirez/rodevirez_sim.fab", "blades/rodevirez/rodevirez_proxy.fab"},
    {"vuvoza", "blades/vuvoza/vuvoza_sim.fab", "blades/vuvoza/vuvoza_proxy.fab"},
    {"tiger", "blades/tiger/tiger_sim.fab", "blades/tiger/tiger_proxy.fab"},
    {"blue", "blades/blue/blue_sim.fab", "blades/blue/blue_proxy.fab"},
    {"vezavera", "blades/vezavera/vezavera_sim.fab", "blades/vezavera/vezavera_proxy.fab"},
    {"vedozovoru", "blades/vedozovoru/vedozovoru_sim.fab", "blades/vedozovoru/vedozovoru_proxy.fab"},
    {"vidiro", "blades/vidiro/vidiro_sim.fab", "blades/vidiro/vidiro_proxy.fab"},
    {"vivez", "blades/vivez/vivez_sim.fab", "blades/vivez/vivez_proxy.fab"},
    {"verad", "blades/verad/verad_sim.fab", "blades/verad/verad_proxy.fab"},
    {"zovozaru", "blades/zovozaru/zovozaru_sim.fab", "blades/zovozaru/zovozaru_proxy.fab"},
    {"zavivo", "blades/zavivo/zavivo_sim.fab", "blades/zavivo/zavivo_proxy.fab"},
};

// The templates of the run; they live until the program ends.
qcBladeSim* s_templates[qcBladeCatalogue::kBladeCount] = {};
FcString s_problems[qcBladeCatalogue::kBladeCount];

// Both limits are allowed: a statistic of exactly 0 or 100 passes.
bool InRange(float value, float lowest, float highest)
{
    return std::isfinite(value) && value >= lowest && value <= highest;
}

// Returns false so that a check can write its reason and fail in one statement. The format may use
// at most two conversions, both for doubles; text beyond 159 characters is cut off.
bool Refuse(FcString& reason, const char* format, double a = 0, double b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    reason = text;
    return false;
}

}  // namespace

const char* qcBladeCatalogue::GetBladeName(u32 blade)
{
    return IsBladeNumber(blade) ? kBladeFiles[blade].name : nullptr;
}

const char* qcBladeCatalogue::GetSimulationFileName(u32 blade)
{
    return IsBladeNumber(blade) ? kBladeFiles[blade].simulation : nullptr;
}

const char* qcBladeCatalogue::GetProxyFileName(u32 blade)
{
    return IsBladeNumber(blade) ? kBladeFiles[blade].proxy : nullptr;
}

bool qcBladeCatalogue::ValidateTemplate(const qcBladeSim& blade, FcString& reason)
{
    const struct {
        const char* name;
        float value;
    } stats[] = {
        {"speed_stat", blade.speed_stat},     {"armour_stat", blade.armour_stat},
        {"weight_stat", blade.weight_stat},   {"thrust_stat", blade.thrust_stat},
        {"handling_stat", blade.handling_stat}, {"skid_stat", blade.skid_stat},
    };
    for (const auto& stat : stats) {
        if (!InRange(stat.value, kMinStat, kMaxStat)) {
            char format[96];
            // The message is formatted twice, as Refuse passes only two numbers. This pass fills
            // in the name and the upper limit and turns %%g into %g; Refuse fills in the rest, so
            // a speed_stat of 120 reads "speed_stat is 120, not a number from 0 to 100".
            std::snprintf(format, sizeof format, "%s is %%g, not a number from %%g to %g", stat.name,
                          static_cast<double>(kMaxStat));
            return Refuse(reason, format, static_cast<double>(stat.value), static_cast<double>(kMinStat));
        }
    }
    if (blade.collision_points.count < qiSim::kHullPoints) {
        // The counts become doubles through Refuse's parameters, hence %g for whole numbers.
        return Refuse(reason, "collision_points holds %g points, fewer than %g", blade.collision_points.count,
                      qiSim::kHullPoints);
    }
    // Every point is checked, also those past the eight that CreateBladeSim copies, so one bad
    // extra point refuses the template.
    for (u32 i = 0; i < blade.collision_points.count; ++i) {
        const FcVector& p = blade.collision_points[i];
        const float coordinates[3] = {p.x, p.y, p.z};
        for (u32 axis = 0; axis < 3; ++axis) {
            if (!InRange(coordinates[axis], -kMaxHullCoordinate, kMaxHullCoordinate)) {
                char format[96];
                std::snprintf(format, sizeof format, "collision_points[%u].%c is %%g, not a number within %%g", i,
                              "xyz"[axis]);
                return Refuse(reason, format, static_cast<double>(coordinates[axis]),
                              static_cast<double>(kMaxHullCoordinate));
            }
        }
    }
    return true;
}

void qcBladeCatalogue::LoadBladeSimTemplates()
{
    for (u32 blade = 0; blade < kBladeCount; ++blade) {
        // The slot is emptied before the load, so a failed reload leaves null and not a pointer to
        // the destroyed template.
        if (s_templates[blade] != nullptr) {
            s_templates[blade]->Destroy();
            s_templates[blade] = nullptr;
        }
        const FcString fileName(kBladeFiles[blade].simulation);
        FsObjectLoadReport report;
        FiObject* loaded = LoadBinaryObjectFile(fileName, qcBladeSim::GetStaticClass(), report);
        qcBladeSim* sim = CastObject<qcBladeSim>(loaded);
        FcString reason;
        if (sim != nullptr && ValidateTemplate(*sim, reason)) {
            s_templates[blade] = sim;
            s_problems[blade].Clear();
            continue;
        }
        // Destroys through loaded, not sim, so that an object of another class is released as well
        // as a blade that failed its checks.
        if (loaded != nullptr) {
            loaded->Destroy();
        }
        // After the Destroy above, sim only tells which case applies and must not be dereferenced.
        // Non-null means that ValidateTemplate refused the blade and set reason.
        if (sim != nullptr) {
            s_problems[blade] = fileName + ": " + reason;
        } else if (report.status == FsObjectLoadReport::kNotFound) {
            s_problems[blade] = fileName + ": no such file";
        } else if (report.status == FsObjectLoadReport::kLoaded) {
            // Read, but no blade: the file holds something else.
            s_problems[blade] =
                fileName + ": " + (report.message.IsEmpty() ? FcString("the file holds no object") : report.message);
        } else {
            s_problems[blade] = report.message;
        }
    }
}

const FcString& qcBladeCatalogue::GetLoadProblem(u32 blade) const
{
    return IsBladeNumber(blade) ? s_problems[blade] : FcString::GetEmpty();
}

const qcBladeSim* qcBladeCatalogue::GetTemplate(u32 blade) const
{
    return IsBladeNumber(blade) ? s_templates[blade] : nullptr;
}

qcBladeSim* qcBladeCatalogue::CreateBladeSim(u32 blade) const
{
    qcBladeSim* sim = qcBladeSim::Create();
    if (sim == nullptr) {
        return nullptr;
    }
    const qcBladeSim* source = GetTemplate(blade);
    constexpr u32 points = qiSim::kHullPoints;
    // Room for the points is secured before anything is copied. If that fails, the statistics are
    // skipped too, so the simulation is wholly default and never has a template's statistics on a
    // default hull.
    if (source != nullptr && source->collision_points.count >= points &&
        (sim->collision_points.capacity >= points || sim->collision_points.SetCapacity(points))) {
        sim->speed_stat = source->speed_stat;
        sim->armour_stat = source->armour_stat;
        sim->weight_stat = source->weight_stat;
        sim->thrust_stat = source->thrust_stat;
        sim->handling_stat = source->handling_stat;
        sim->skid_stat = source->skid_stat;
        // The count is raised first so that the eight elements written by the copy belong to the
        // array.
        sim->collision_points.count = points;
        std::copy(source->collision_points.begin(), source->collision_points.begin() + points,
                  sim->collision_points.begin());
    }
    // Derives the bounds, pads and hover clearance from what was copied (or
    // from the defaults).
    sim->PostLoad();
    return sim;
}

qcBladeCatalogue& GetBladeSimTemplates()
{
    // The initialiser runs once, and other threads calling meanwhile wait until the templates are
    // loaded. Nothing reached from LoadBladeSimTemplates may call this function, since re-entering
    // the initialiser of a static is undefined.
    static qcBladeCatalogue* catalogue = [] {
        static qcBladeCatalogue instance;
        instance.LoadBladeSimTemplates();
        return &instance;
    }();
    return *catalogue;
}
