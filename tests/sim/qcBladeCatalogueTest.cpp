// The blade catalogue over the generated blade templates: file names by blade
// number, templates loaded once, and blade simulations made from them.
#include "sim/catalogue/qcBladeCatalogue.h"

#include "sim/blade/qcBladeSim.h"
#include "tests/sim/BladeTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(BladeCatalogue, FileNamesByBladeNumber)
{
    struct Case {
        u32 blade;
        const char* simulation;  // null: no such blade
        const char* proxy;
    } cases[] = {
        {0, "blades/radazer/radazer_sim.fab", "blades/radazer/radazer_proxy.fab"},
        {4, "blades/blue/blue_sim.fab", "blades/blue/blue_proxy.fab"},
        {11, "blades/zavivo/zavivo_sim.fab", "blades/zavivo/zavivo_proxy.fab"},
        {12, nullptr, nullptr},
        {0xFFFFFFFFu, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qcBladeCatalogue::IsBladeNumber(c.blade), c.simulation != nullptr) << c.blade;
        const char* simulation = qcBladeCatalogue::GetSimulationFileName(c.blade);
        const char* proxy = qcBladeCatalogue::GetProxyFileName(c.blade);
        if (c.simulation == nullptr) {
            EXPECT_EQ(simulation, nullptr) << c.blade;
            EXPECT_EQ(proxy, nullptr) << c.blade;
        } else {
            EXPECT_STREQ(simulation, c.simulation);
            EXPECT_STREQ(proxy, c.proxy);
        }
    }
}

TEST(BladeCatalogue, TheTemplatesLoadOnceAndGiveTheirStatisticsAndHullToNewBlades)
{
    ScopedContentVolume content(GeneratedContentFolder());
    ASSERT_TRUE(content.Mounted());
    qcBladeCatalogue& catalogue = GetBladeSimTemplates();
    // Some earlier test may have made the catalogue without the content.
    catalogue.LoadBladeSimTemplates();
    const u32 live = qcBladeSim::GetStaticClass()->GetLiveInstances();
    EXPECT_EQ(&GetBladeSimTemplates(), &catalogue);
    EXPECT_EQ(qcBladeSim::GetStaticClass()->GetLiveInstances(), live) << "loaded again";

    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        const qcBladeSim* source = catalogue.GetTemplate(blade);
        ASSERT_NE(source, nullptr) << blade;
        BladePtr made(catalogue.CreateBladeSim(blade));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->speed_stat, source->speed_stat) << blade;
        EXPECT_EQ(made->armour_stat, source->armour_stat) << blade;
        EXPECT_EQ(made->weight_stat, source->weight_stat) << blade;
        EXPECT_EQ(made->thrust_stat, source->thrust_stat) << blade;
        EXPECT_EQ(made->handling_stat, source->handling_stat) << blade;
        EXPECT_EQ(made->skid_stat, source->skid_stat) << blade;
        ASSERT_EQ(made->collision_points.count, qiSim::kHullPoints);
        for (u32 i = 0; i < qiSim::kHullPoints; ++i) {
            EXPECT_EQ(made->collision_points[i], source->collision_points[i]) << blade;
        }
        // Post-loaded: its pads and clearance come from the copied hull.
        EXPECT_GT(made->hover_clearance, 0.0f);
        EXPECT_EQ(made->bounds, source->bounds);
    }
    // The generated zavivo template's statistics.
    BladePtr zavivo(catalogue.CreateBladeSim(11));
    EXPECT_EQ(zavivo->speed_stat, 1.05f);
    EXPECT_EQ(zavivo->armour_stat, 1.05f);
    EXPECT_EQ(zavivo->handling_stat, 1.05f);
    EXPECT_EQ(zavivo->weight_stat, 1.0f);
}

TEST(BladeCatalogue, MissingTemplatesAndNumbersOutsideTheTableGiveDefaultBlades)
{
    ScratchFolder empty("catalogue");
    ScopedContentVolume content(empty.Path());
    qcBladeCatalogue& catalogue = GetBladeSimTemplates();
    catalogue.LoadBladeSimTemplates();
    BladePtr reference(qcBladeSim::Create());
    reference->PostLoad();
    for (u32 blade : {0u, 11u, 12u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(catalogue.GetTemplate(blade), nullptr) << blade;
        BladePtr made(catalogue.CreateBladeSim(blade));
        ASSERT_NE(made, nullptr) << blade;
        EXPECT_EQ(made->speed_stat, 1.0f);
        EXPECT_EQ(made->skid_stat, 1.0f);
        ASSERT_EQ(made->collision_points.count, qiSim::kHullPoints);
        for (u32 i = 0; i < qiSim::kHullPoints; ++i) {
            EXPECT_EQ(made->collision_points[i], reference->collision_points[i]);
        }
        EXPECT_EQ(made->hover_clearance, reference->hover_clearance);
    }
}
