// The soak program of the system-link devices (tools/netsoak): its help, its
// refusals (the soak itself is a test of its own).
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A failed start is reported here, and the outcome is still returned, so the caller's own checks
// run as well.
tCommandOutcome RunNetsoak(const std::string& arguments)
{
    const tCommandOutcome outcome = RunCommand(std::string(QV_BINARY_DIR) + "/bin/netsoak " + arguments);
    if (!outcome.started) {
        ADD_FAILURE() << "cannot run netsoak";
    }
    return outcome;
}

} // namespace

TEST(NetsoakTool, AnswersHelpAndRefusesBadArguments)
{
    const tCommandOutcome help = RunNetsoak("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--time-scale"), std::string::npos);
    struct Case {
        const char* arguments;
        const char* named;
    };
    // Each refusal has to quote the offending value, together with its option where there is one.
    const Case cases[] = {
        {"--loss 60", "--loss '60'"},
        {"--subnet 10.0.0", "--subnet '10.0.0'"},
        {"--role server", "--role 'server'"},
        {"--messages 0", "--messages '0'"},
        {"extra", "'extra'"},
    };
    for (const Case& c : cases) {
        // The redirection joins standard error to standard output, so the message is found
        // whichever of the two the tool writes it to.
        const tCommandOutcome refused = RunNetsoak(std::string(c.arguments) + " 2>&1");
        // Status 2 marks refused arguments, as against 0 for the help.
        EXPECT_EQ(refused.status, 2) << c.arguments;
        EXPECT_NE(refused.output.find(c.named), std::string::npos) << refused.output;
    }
}
