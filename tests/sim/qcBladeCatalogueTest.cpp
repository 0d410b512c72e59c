// The blade catalogue over the generated blade templates: file names by blade
// number, templates loaded once, and blade simulations made from them.
#include "sim/catalogue/qcBladeCatalogue.h"

#include "sim/blade/qcBladeSim.h"
#include "tests/sim/BladeTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Ties three static lookups together: for a given number, IsBladeNumber and both file name lookups
// must agree on whether the blade exists. The rows pin the edge of the table: 11 still has files
// and 12 has none.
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
    // The row 0xFFFFFFFF guards the bounds check itself: read as a signed int it is -1, which
    // would pass a bare "less than the count" test and index before the table.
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
    // Taken after the explicit load, so the templates are already counted and a rise can come only
    // from blades made by the next call.
    const u32 live = qcBladeSim::GetStaticClass()->GetLiveInstances();
    EXPECT_EQ(&GetBladeSimTemplates(), &catalogue);
    EXPECT_EQ(qcBladeSim::GetStaticClass()->GetLiveInstances(), live) << "loaded again";

    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        const qcBladeSim* source = catalogue.GetTemplate(blade);
        // ASSERT rather than EXPECT, because source is dereferenced below and a null one would
        // crash the run instead of failing the test.
        ASSERT_NE(source, nullptr) << blade;
        BladePtr made(catalogue.CreateBladeSim(blade));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->speed_stat, source->speed_stat) << blade;
        EXPECT_EQ(made->armour_stat, source->armour_stat) << blade;
        EXPECT_EQ(made->weight_stat, source->weight_stat) << blade;
        EXPECT_EQ(made->thrust_stat, source->thrust_stat) << blade;
        EXPECT_EQ(made->handling_stat, source->handling_stat) << blade;
        EXPECT_EQ(made->skid_stat, source->skid_stat) << blade;
        // The count is asserted before the loop indexes up to kHullPoints, so a short hull ends
        // the test instead of being read past its end.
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
    // Exact comparison is right here: 1.05 has no exact float, but the statistic is carried over
    // and not computed, so the same nearest float must come back.
    EXPECT_EQ(zavivo->speed_stat, 1.05f);
    EXPECT_EQ(zavivo->armour_stat, 1.05f);
    EXPECT_EQ(zavivo->handling_stat, 1.05f);
    EXPECT_EQ(zavivo->weight_stat, 1.0f);
}

// A load from an empty folder must also drop what an earlier load took. The catalogue is shared
// between the tests, so numbers 0 and 11 may have had templates before this one ran.
TEST(BladeCatalogue, MissingTemplatesAndNumbersOutsideTheTableGiveDefaultBlades)
{
    // Declared before the volume that mounts it, so it is destroyed after it and outlives the
    // mount.
    ScratchFolder empty("catalogue");
    ScopedContentVolume content(empty.Path());
    qcBladeCatalogue& catalogue = GetBladeSimTemplates();
    catalogue.LoadBladeSimTemplates();
    // Made straight from the class and post-loaded by hand, without the catalogue, so it shows
    // what a blade with no template has to look like.
    BladePtr reference(qcBladeSim::Create());
    reference->PostLoad();
    // 0 and 11 are in the table but have no file here; 12 and above are outside it. Both kinds
    // must give a null template and yet a usable blade.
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

namespace {

// The generated template of a blade with one of its values written as the
// text form has it replaced by text, made binary again as objfile convert
// would.
std::vector<u8> TemplateWithText(u32 blade, const std::string& element, const std::string& text)
{
    // The blade must be a number in the table: for another one the file name is null, which must
    // not be appended to a string.
    const std::string path = GeneratedContentFolder() + "/" + qcBladeCatalogue::GetSimulationFileName(blade);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FcObjectLoadScope loaded;
    FcMemoryInputFile binary(bytes.data(), static_cast<u32>(bytes.size()));
    FiObject* sim = ReadBinaryObject(&binary, nullptr);
    FcMemoryOutputFile xml;
    // A failed read leaves sim null; the && then skips the write, and the expectation reports it.
    EXPECT_TRUE(sim != nullptr && WriteXmlObject(&xml, sim, nullptr));
    std::string form(reinterpret_cast<const char*>(xml.GetData()), xml.GetSize());
    // The tag must match the XML writer's output to the character, spaces round the equals sign
    // included. The first match is taken, which is why "_" lands on the x of the first hull point.
    const std::string open = "<" + element + " type = \"FtFloat32\">";
    const size_t start = form.find(open);
    const size_t end = form.find('<', start + open.size());
    EXPECT_NE(start, std::string::npos) << element;
    // The value runs from just after the opening tag to the next '<', so the new text may be
    // longer or shorter than the old.
    form.replace(start + open.size(), end - start - open.size(), text);
    FcMemoryInputFile textFile(form.data(), static_cast<u32>(form.size()));
    FsXmlLoadReport report;
    FiObject* back = ReadXmlObject(nullptr, &textFile, report, "template.xml");
    EXPECT_NE(back, nullptr) << text << ": " << report.message.GetChars();
    FcMemoryOutputFile out;
    EXPECT_TRUE(back != nullptr && WriteBinaryObject(&out, back, nullptr));
    // The bytes are copied out because the memory file that holds them ends with this function.
    return std::vector<u8>(out.GetData(), out.GetData() + out.GetSize());
}

} // namespace

// A template is checked before it is taken: a statistic that is no number,
// or one beyond reach however it was written in a text file (which limits a
// finite value to the largest float), is refused with the file and field
// named, and so are a missing file and a file of another kind.
TEST(BladeCatalogue, TemplatesWithValuesOutOfRangeAreRefusedNamingFileAndField)
{
    // The number has to match the vivez path that the expected messages below begin with.
    const u32 vivez = 8;
    // 1e39 fits a double but not a float, the 42-digit row is about 3.4e41 without an exponent,
    // and 1e400 is past even a double, yet the three must be reported as the same largest float.
    // Infinity and NaN are not limited and are refused as themselves. Hull coordinates have their
    // own limit of 1000.
    struct Case {
        std::string element;
        std::string text;
        std::string says;
    } cases[] = {
        {"speed_stat", "1e39", "speed_stat is 3.40282e+38, not a number from 0 to 100"},
        {"speed_stat", "340282366920938463463374607431768211456000", "speed_stat is 3.40282e+38, not a number from 0 to 100"},
        {"speed_stat", "1e400", "speed_stat is 3.40282e+38, not a number from 0 to 100"},
        {"thrust_stat", "inf", "thrust_stat is inf, not a number from 0 to 100"},
        {"skid_stat", "nan", "skid_stat is nan, not a number from 0 to 100"},
        {"armour_stat", "-1", "armour_stat is -1, not a number from 0 to 100"},
        {"_", "1e39", "collision_points[0].x is 3.40282e+38, not a number within 1000"},
    };
    for (const Case& c : cases) {
        // A new folder in each pass holds just the one altered template, so no earlier case can
        // supply the file that is loaded.
        ScratchFolder scratch("catalogue-checks");
        const std::vector<u8> bytes = TemplateWithText(vivez, c.element, c.text);
        scratch.Write(qcBladeCatalogue::GetSimulationFileName(vivez), bytes.data(), bytes.size());
        ScopedContentVolume content(scratch.Path());
        qcBladeCatalogue& catalogue = GetBladeSimTemplates();
        catalogue.LoadBladeSimTemplates();
        EXPECT_EQ(catalogue.GetTemplate(vivez), nullptr) << c.text;
        // The problem text is the path inside the volume, a colon and the reason; the table holds
        // the reason alone.
        EXPECT_EQ(std::string(catalogue.GetLoadProblem(vivez).GetChars()), "blades/vivez/vivez_sim.fab: " + c.says);
    }

    // One load now meets three different failures: blade 0 gets bytes that are no object file,
    // blade 1 a sound file of another class, and blade 2 no file. Each must keep its own message.
    ScratchFolder scratch("catalogue-checks");
    const std::string text(64, 'x');
    const std::vector<u8> garbage(text.begin(), text.end());
    scratch.Write(qcBladeCatalogue::GetSimulationFileName(0), garbage.data(), garbage.size());
    // A track gets past the magic check that stops the garbage, so it reaches the check of the
    // object's class.
    std::ifstream track(GeneratedContentFolder() + "/tracks/strip/strip.fab", std::ios::binary);
    const std::vector<u8> trackBytes((std::istreambuf_iterator<char>(track)), std::istreambuf_iterator<char>());
    scratch.Write(qcBladeCatalogue::GetSimulationFileName(1), trackBytes.data(), trackBytes.size());
    ScopedContentVolume content(scratch.Path());
    qcBladeCatalogue& catalogue = GetBladeSimTemplates();
    catalogue.LoadBladeSimTemplates();
    EXPECT_STREQ(catalogue.GetLoadProblem(0).GetChars(),
                 "blades/radazer/radazer_sim.fab: not a binary object file (bad magic)");
    EXPECT_STREQ(catalogue.GetLoadProblem(1).GetChars(),
                 "blades/rodevirez/rodevirez_sim.fab: the file holds a qcTrackContainer where a qcBladeSim is "
                 "expected");
    EXPECT_STREQ(catalogue.GetLoadProblem(2).GetChars(), "blades/vuvoza/vuvoza_sim.fab: no such file");
    // A number outside the table has no file to fail on, so its problem is an empty string;
    // EXPECT_STREQ would fail if it were null.
    EXPECT_STREQ(catalogue.GetLoadProblem(12).GetChars(), "");
}
