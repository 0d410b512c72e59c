// Runs the runner's test program (tools/apprunner_fixture) and checks what a
// real program entry does: which application runs, with which arguments, and
// the exit status.
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Outcome = tCommandOutcome;

// The arguments go into the command line as they are, so the shell still splits them and acts on
// what they hold: 'two words' stays one argument and 2>&1 redirects. A command that cannot start
// is a non-fatal failure, and the outcome still goes back for the caller's own checks.
Outcome RunFixture(const std::string& arguments)
{
    const std::string command = std::string(QV_BINARY_DIR) + "/test-bin/apprunner_fixture " + arguments;
    const Outcome outcome = RunCommand(command);
    if (!outcome.started) {
        ADD_FAILURE() << "cannot run " << command;
    }
    return outcome;
}

TEST(AppRunnerProgramTest, RunsTheClaimingApplicationWithTheLaunchArguments)
{
    // The whole output is compared, so the order counts too: the server application is gone before
    // the game one is made, and one is live during the run. Five arguments go with status 5; the
    // tests below pair two with 2 and none with 0.
    const Outcome outcome = RunFixture("connect server demo fullscreen 'two words'");
    EXPECT_EQ(outcome.output, "fxServerApp: made\n"
                              "fxServerApp: asked\n"
                              "fxServerApp: gone\n"
                              "fxGameApp: made\n"
                              "fxGameApp: asked\n"
                              "fxGameApp: run, 1 live\n"
                              "fxGameApp: argument [connect]\n"
                              "fxGameApp: argument [server]\n"
                              "fxGameApp: argument [demo]\n"
                              "fxGameApp: argument [fullscreen]\n"
                              "fxGameApp: argument [two words]\n"
                              "fxGameApp: gone\n");
    // The application's result is the exit status.
    EXPECT_EQ(outcome.status, 5);
}

TEST(AppRunnerProgramTest, PlatformOptionsAreTakenBeforeTheApplication)
{
    // One option stands before the first argument and one between the two, and both leave together
    // with their values. Status 2 here goes with the two arguments left, demo and server.
    const Outcome outcome = RunFixture("--language french demo --content-dir /tmp/content server");
    EXPECT_NE(outcome.output.find("fxGameApp: argument [demo]\n"
                                  "fxGameApp: argument [server]\n"
                                  "fxGameApp: gone\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.output.find("language"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.status, 2);

    // The option comes last and so has no value: the shell takes 2>&1 for itself, which also
    // brings the error text into the output.
    const Outcome missing = RunFixture("--save-dir 2>&1");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("--save-dir"), std::string::npos) << missing.output;

    // One spelling: the value is the next argument. The application's own
    // options pass through as they are.
    const Outcome joined = RunFixture("--language=fr 2>&1");
    EXPECT_EQ(joined.status, 2);
    EXPECT_NE(joined.output.find("'--language=fr': the value of an option is the next argument (--language NAME)"),
              std::string::npos)
        << joined.output;
    EXPECT_EQ(joined.output.find("fxGameApp"), std::string::npos) << joined.output;
    // This has the same joined form as --language=fr above, but the name is not one of the
    // platform's, so it must arrive unchanged.
    const Outcome own = RunFixture("--level=3 -x");
    EXPECT_NE(own.output.find("fxGameApp: argument [--level=3]\nfxGameApp: argument [-x]\n"), std::string::npos)
        << own.output;
}

TEST(AppRunnerProgramTest, NoArgumentsAndHelp)
{
    const Outcome plain = RunFixture("");
    EXPECT_EQ(plain.status, 0);
    // The two lines must touch: an argument line between them would break the match.
    EXPECT_NE(plain.output.find("fxGameApp: run, 1 live\nfxGameApp: gone\n"), std::string::npos) << plain.output;

    for (const char* ask : {"--help", "-h", "demo -h"}) {
        const Outcome help = RunFixture(ask);
        EXPECT_EQ(help.status, 0);
        // Searching backwards from position 0 can match only at the very start, so the usage text
        // must come before all other output.
        EXPECT_EQ(help.output.rfind("usage: apprunner_fixture", 0), 0u) << help.output;
        EXPECT_NE(help.output.find("--content-dir DIR"), std::string::npos) << help.output;
        EXPECT_EQ(help.output.find("fxGameApp"), std::string::npos) << help.output;
    }
}

} // namespace
