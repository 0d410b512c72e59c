#include "sim/catalogue/qcBladeCatalogue.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "sim/blade/qcBladeSim.h"

#include <algorithm>

namespace {

struct sBladeFiles {
    const char* name;
    const char* simulation;
    const char* proxy;
};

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

void qcBladeCatalogue::LoadBladeSimTemplates()
{
    for (u32 blade = 0; blade < kBladeCount; ++blade) {
        if (s_templates[blade] != nullptr) {
            s_templates[blade]->Destroy();
        }
        FiObject* loaded = LoadBinaryObjectFile(kBladeFiles[blade].simulation, qcBladeSim::GetStaticClass());
        s_templates[blade] = CastObject<qcBladeSim>(loaded);
        if (s_templates[blade] == nullptr && loaded != nullptr) {
            loaded->Destroy();
        }
    }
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
    if (source != nullptr && source->collision_points.count >= points &&
        (sim->collision_points.capacity >= points || sim->collision_points.SetCapacity(points))) {
        sim->speed_stat = source->speed_stat;
        sim->armour_stat = source->armour_stat;
        sim->weight_stat = source->weight_stat;
        sim->thrust_stat = source->thrust_stat;
        sim->handling_stat = source->handling_stat;
        sim->skid_stat = source->skid_stat;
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
    static qcBladeCatalogue* catalogue = [] {
        static qcBladeCatalogue instance;
        instance.LoadBladeSimTemplates();
        return &instance;
    }();
    return *catalogue;
}
