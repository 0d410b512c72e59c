// Every program of the build answers -h and --help the same way, and a
// failed write to its standard output (a full disk) is a failure.
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Program {
    const char* name;
    std::string writes;  // arguments of a run that writes to standard output
};

std::string PathOf(const char* name)
{
    return std::string(QV_BINARY_DIR) + "/bin/" + name;
}

const Program kPrograms[] = {
    {"mkcontent", "--help"},
    {"objfile", "dump " + std::string(QV_BINARY_DIR) + "/content/tracks/strip/strip.fab"},
    {"racesim", "--seconds 1 --blades 1"},
    {"apprunner_fixture", "one two"},
};

} // namespace

TEST(ProgramCommandLine, EveryProgramAnswersHelp)
{
    for (const Program& program : kPrograms) {
        const tCommandOutcome longForm = RunCommand(PathOf(program.name) + " --help 2>&1");
        EXPECT_EQ(longForm.status, 0) << program.name;
        EXPECT_EQ(longForm.output.rfind(std::string("usage: ") + program.name, 0), 0u) << longForm.output;
        EXPECT_NE(longForm.output.find("-h, --help"), std::string::npos) << longForm.output;
        const tCommandOutcome shortForm = RunCommand(PathOf(program.name) + " -h 2>&1");
        EXPECT_EQ(shortForm.status, 0) << program.name;
        EXPECT_EQ(shortForm.output, longForm.output) << program.name;
    }
}

TEST(ProgramCommandLine, AFullStandardOutputFailsEveryProgram)
{
    for (const Program& program : kPrograms) {
        for (const std::string& arguments : {std::string("--help"), program.writes}) {
            const tCommandOutcome full = RunCommand(PathOf(program.name) + " " + arguments + " 2>&1 >/dev/full");
            EXPECT_NE(full.status, 0) << program.name << " " << arguments;
            EXPECT_NE(full.output.find(std::string(program.name) + ": cannot write standard output"),
                      std::string::npos)
                << program.name << " " << arguments << ": " << full.output;
        }
    }
}
