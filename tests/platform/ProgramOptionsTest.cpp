// The one command-line grammar of every program: options, flags, operands,
// the platform's settings, the help, and what is refused.
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using platform::PlatformSettings;
using platform::ProgramOptions;

namespace {

// A program with a number option and a flag; value and flag land here.
struct Program {
    // The takers added here write straight into this object's count and verbose, so tests use a
    // Program in place and do not copy it. The body runs after both members have their defaults.
    Program()
    {
        options.AddValue("count", "N", "how many, 1 to 9", ProgramOptions::WholeNumber(1, 9, count));
        options.AddFlag("verbose", "say more", verbose);
    }
    ProgramOptions options{"prog", "usage: prog [option...] FILE", "Does things."};
    std::uint64_t count = 0;
    bool verbose = false;
};

// Values set by option go again, so later tests see only their own.
class ProgramOptionsTest : public ::testing::Test {
protected:
    // Option values land in the shared PlatformSettings instance and outlive the Program that
    // parsed them. Only these two names are cleared here; a test that sets another one has to
    // unset it itself.
    void TearDown() override
    {
        PlatformSettings::Instance().Unset("content-dir");
        PlatformSettings::Instance().Unset("language");
    }
};

} // namespace

TEST_F(ProgramOptionsTest, OptionsFlagsAndOperandsInAnyOrder)
{
    Program p;
    // "--count" takes "7", and "--" ends the options, so the later "--count" and "-h" stay
    // operands and no help is printed.
    ASSERT_TRUE(p.options.Parse({"a.fab", "--count", "7", "--verbose", "b.fab", "--", "--count", "-h"}));
    EXPECT_EQ(p.count, 7u);
    EXPECT_TRUE(p.verbose);
    EXPECT_EQ(p.options.Operands(), (std::vector<std::string>{"a.fab", "b.fab", "--count", "-h"}));

    // A value is the next argument whatever it looks like.
    Program q;
    // "--verbose" goes to the 1 to 9 check as the value of "--count" and fails there, so the flag
    // is never set.
    EXPECT_FALSE(q.options.Parse({"--count", "--verbose"}));
    EXPECT_EQ(q.options.ExitStatus(), 2);
    EXPECT_FALSE(q.verbose);
}

TEST_F(ProgramOptionsTest, BadCommandLinesExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--count"},            // no value
        {"--count", "10"},      // out of range
        {"--count", "x"},       // not a number
        {"--count=3"},          // the one spelling is "--count 3"
        {"--verbose=yes"},      // a flag takes no value
        {"--colour", "red"},    // unknown
        {"-v"},                 // unknown short option
        {"--content-dir", "x"}, // a platform setting this program does not take
    };
    // A new Program for each row keeps the exit status of one refusal from showing up in the next.
    for (const auto& args : cases) {
        Program p;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(p.options.Parse(args)) << args[0];
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.options.ExitStatus(), 2) << args[0];
        // rfind with position 0 matches only at the start, so the message has to begin with the
        // program's name.
        EXPECT_EQ(said.rfind("prog: ", 0), 0u) << said;
        // The message must name the option without its "=value" part: "--count=3" is looked up as
        // "--count". Without an "=", find gives npos and substr keeps the whole argument.
        EXPECT_NE(said.find(args[0].substr(0, args[0].find('='))), std::string::npos) << said;
    }
    Program p;
    testing::internal::CaptureStderr();
    p.options.Parse({"--count=3"});
    // For the "=" spelling the message also shows the accepted one, with the value name given to
    // AddValue.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(--count N)"), std::string::npos);
}

TEST_F(ProgramOptionsTest, HelpListsEveryOptionAndEndsTheProgram)
{
    for (const char* ask : {"-h", "--help"}) {
        Program p;
        testing::internal::CaptureStdout();
        // Parse answers false for help as well, so a caller tells it from a bad command line by
        // the exit status, 0 against 2. The unknown "--bogus" after the request does not turn it
        // into an error.
        EXPECT_FALSE(p.options.Parse({"--count", "3", ask, "--bogus"}));
        const std::string help = testing::internal::GetCapturedStdout();
        EXPECT_EQ(p.options.ExitStatus(), 0);
        EXPECT_EQ(help, p.options.Help());
    }
    Program p;
    p.options.SetEpilogue("The end.\n");
    // The descriptions line up two spaces after the longest entry: "-h, --help" has 10 characters
    // and gets 2 spaces, "--count N" has 9 and gets 3.
    EXPECT_EQ(p.options.Help(), "usage: prog [option...] FILE\n"
                                "Does things.\n"
                                "\n"
                                "options:\n"
                                "  --count N   how many, 1 to 9\n"
                                "  --verbose   say more\n"
                                "  -h, --help  this text\n"
                                "\n"
                                "The end.\n");
    // The platform's settings in a section of their own, after the program's.
    p.options.AcceptPlatformSettings();
    const std::string help = p.options.Help();
    // The leading newline ties the match to the start of a line. The position found then serves as
    // the border between the program's own options and the platform's.
    const size_t section = help.find("\nplatform settings (an option, else the environment variable QV_<NAME>");
    ASSERT_NE(section, std::string::npos) << help;
    EXPECT_GT(section, help.find("-h, --help"));
    for (const char* line : {"  --content-dir DIR ", "  --language NAME ", "  --save-dir DIR "}) {
        EXPECT_GT(help.find(line), section) << line;
    }
    EXPECT_LT(help.find("  --count N "), section);
}

TEST_F(ProgramOptionsTest, PlatformSettingsAreOptionsOfThoseThatTakeThem)
{
    unsetenv("QV_CONTENT_DIR");
    Program p;
    p.options.AcceptPlatformSettings();
    ASSERT_TRUE(p.options.Parse({"--content-dir", "/data/content", "x", "--language", "french"}));
    EXPECT_EQ(PlatformSettings::Instance().Get("content-dir", ""), "/data/content");
    EXPECT_EQ(PlatformSettings::Instance().Get("language", ""), "french");
    // The values of the two settings are used up by their options, so only "x" is left as an
    // operand.
    EXPECT_EQ(p.options.Operands(), std::vector<std::string>{"x"});

    Program empty;
    empty.options.AcceptPlatformSettings();
    testing::internal::CaptureStderr();
    // An empty value is refused although an argument does follow the option; the message quotes it
    // as ''.
    EXPECT_FALSE(empty.options.Parse({"--content-dir", ""}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--content-dir '': an empty value"), std::string::npos);
}

// A program takes, and lists, only the settings of the concerns it uses.
TEST_F(ProgramOptionsTest, AProgramTakesOnlyTheSettingGroupsItUses)
{
    Program p;
    // The groups are bit flags, so a program joins the ones it uses with "|".
    p.options.AcceptPlatformSettings(ProgramOptions::kFileSettings | ProgramOptions::kNetSettings);
    const std::string help = p.options.Help();
    for (const char* line : {"  --content-dir DIR ", "  --net-port PORT ", "  --net-discovery TARGETS "}) {
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
    }
    for (const char* line : {"  --graphics ", "  --audio ", "  --pads ", "  --language ", "  --keyboard-pads "}) {
        EXPECT_EQ(help.find(line), std::string::npos) << line << "\n" << help;
    }
    testing::internal::CaptureStderr();
    // A setting outside the chosen groups is not merely left out of the help: on the command line
    // it is as unknown as a misspelt option.
    EXPECT_FALSE(p.options.Parse({"--graphics", "headless"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown option '--graphics'"), std::string::npos);

    // A setting of no platform group is the program's own: listed with its
    // options, before the platform's.
    PlatformSettings::Instance().Register("own-thing", "a setting the program registered", "N");
    Program own;
    own.options.AcceptPlatformSettings(ProgramOptions::kFileSettings);
    const std::string ownHelp = own.options.Help();
    EXPECT_LT(ownHelp.find("  --own-thing N "), ownHelp.find("-h, --help")) << ownHelp;
    EXPECT_LT(ownHelp.find("-h, --help"), ownHelp.find("  --content-dir DIR ")) << ownHelp;
}

TEST_F(ProgramOptionsTest, AnApplicationGetsWhatThePlatformDoesNotTake)
{
    ProgramOptions options("game", "usage: game", "");
    options.AcceptPlatformSettings();
    // From here on an option the platform does not know is handed on as an operand instead of
    // refused.
    options.PassUnknownOptions();
    // "--save-dir" is a platform setting and takes "/s" with it. The others keep their order, and
    // "--level=3" is passed on whole, though the "=" form is refused for a program's own options.
    ASSERT_TRUE(options.Parse({"demo", "--fullscreen", "--save-dir", "/s", "-x", "--level=3"}));
    EXPECT_EQ(options.Operands(), (std::vector<std::string>{"demo", "--fullscreen", "-x", "--level=3"}));
    EXPECT_EQ(PlatformSettings::Instance().Get("save-dir", ""), "/s");
    // TearDown does not cover this name, so the test removes it.
    PlatformSettings::Instance().Unset("save-dir");
}

TEST_F(ProgramOptionsTest, OperandChecksTakeTheOperandOrRefuseTheCommandLine)
{
    // Ends the messages of both operand checks below, after the program name and the reason.
    const std::string help = "\n(prog --help lists the options)\n";
    // One row holds the operands and what both checks make of them; the messages leave out the
    // "prog: " prefix and the closing hint. With too many operands, the first one beyond the
    // allowed number is named: for "out", "b", "c" that is "b" when one is allowed and "out" when
    // none is. An extra operand is reported ahead of an empty first one, as the last row shows.
    const struct Case {
        std::vector<std::string> operands;
        bool takesOne;
        const char* oneSaid;
        bool takesNone;
        const char* noneSaid;
    } cases[] = {
        {{}, false, "no output folder given", true, ""},
        {{"out"}, true, "", false, "unexpected argument 'out'"},
        {{"out", "extra"}, false, "unexpected argument 'extra'", false, "unexpected argument 'out'"},
        {{"out", "b", "c"}, false, "unexpected argument 'b'", false, "unexpected argument 'out'"},
        {{""}, false, "no output folder given", false, "unexpected argument ''"},
        {{"", "b"}, false, "unexpected argument 'b'", false, "unexpected argument ''"},
    };
    for (const Case& c : cases) {
        // "--" makes sure that the row's strings arrive as operands, and "--verbose" shows that an
        // option is not counted as one.
        std::vector<std::string> args = {"--verbose", "--"};
        args.insert(args.end(), c.operands.begin(), c.operands.end());
        // An empty list has no first or last element to read, so it gets a label of its own.
        const std::string label = c.operands.empty() ? "(none)" : c.operands[0] + " ... " + c.operands.back();

        Program one;
        ASSERT_TRUE(one.options.Parse(args)) << label;
        // A marker value: a refusal must leave the caller's string untouched.
        std::string out = "kept";
        testing::internal::CaptureStderr();
        // Parse has succeeded by now, so an exit status of 2 below can only come from this check.
        EXPECT_EQ(one.options.TakeOneOperand("output folder", out), c.takesOne) << label;
        std::string said = testing::internal::GetCapturedStderr();
        if (c.takesOne) {
            EXPECT_EQ(out, c.operands[0]);
            EXPECT_EQ(said, "");
            EXPECT_EQ(one.options.ExitStatus(), 0);
        } else {
            EXPECT_EQ(out, "kept") << label;
            EXPECT_EQ(said, "prog: " + std::string(c.oneSaid) + help) << label;
            EXPECT_EQ(one.options.ExitStatus(), 2) << label;
        }

        // The second check needs its own Program, because the first may already have set an exit
        // status of 2.
        Program none;
        ASSERT_TRUE(none.options.Parse(args)) << label;
        testing::internal::CaptureStderr();
        EXPECT_EQ(none.options.TakeNoOperands(), c.takesNone) << label;
        said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.takesNone ? std::string() : "prog: " + std::string(c.noneSaid) + help) << label;
        EXPECT_EQ(none.options.ExitStatus(), c.takesNone ? 0 : 2) << label;
    }
    // What is missing is named as the program names it.
    Program p;
    ASSERT_TRUE(p.options.Parse({}));
    std::string out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.options.TakeOneOperand("output file", out));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: no output file given" + help);
}

TEST_F(ProgramOptionsTest, TheOutputFolderIsMadeOrTheProgramFails)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::string root = std::string(tmp != nullptr ? tmp : "/tmp") + "/options-" + std::to_string(getpid());
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(root);
    Program p;
    ASSERT_TRUE(p.options.Parse({}));
    // Made with the folders above it, and made again without complaint.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass finds the folder in place and must still succeed without a message.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(p.options.MakeOutputFolder(root + "/a/b"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));
        EXPECT_EQ(p.options.ExitStatus(), 0);
    }
    // A file in the way: a failure (1), not a bad command line (2).
    std::ofstream(root + "/file") << "x";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.options.MakeOutputFolder(root + "/file/c"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: " + root + "/file/c: cannot create the folder\n");
    EXPECT_EQ(p.options.ExitStatus(), 1);
    std::filesystem::remove_all(root);
}

TEST(ProgramOptionsNumbers, WholeAndFiniteNumbers)
{
    std::uint64_t whole = 0;
    // Both bounds are inclusive: 4294967295 passes as the upper one, while 4294967296 is among the
    // refused values below.
    EXPECT_TRUE(ProgramOptions::ParseWholeNumber("4294967295", 0, 4294967295u, whole));
    EXPECT_EQ(whole, 4294967295u);
    // Only plain digits count, so signs, spaces, hexadecimal and exponents are refused. The last
    // value does not fit into 64 bits and must be refused, not wrapped into the range.
    for (const char* bad : {"", "-1", "+1", " 1", "1 ", "0x10", "1e3", "4294967296", "99999999999999999999999"}) {
        EXPECT_FALSE(ProgramOptions::ParseWholeNumber(bad, 0, 4294967295u, whole)) << bad;
    }
    double number = 0.0;
    // 1e-50 is too small for a float and would turn into 0 there, so the comparison shows that the
    // value stays a double throughout.
    EXPECT_TRUE(ProgramOptions::ParseFiniteNumber("1e-50", number));
    EXPECT_EQ(number, 1e-50);
    EXPECT_TRUE(ProgramOptions::ParseFiniteNumber("0.0166666667", number));
    // "1e999" is spelled correctly but exceeds the range of a double, so it counts as not finite.
    for (const char* bad : {"", "nan", "inf", "-inf", "1e999", "1.5s", " 2"}) {
        EXPECT_FALSE(ProgramOptions::ParseFiniteNumber(bad, number)) << bad;
    }
}

TEST(ProgramOptionsTakers, WholeNumbersAndNamesTakeTheValueOrSayWhatIsWanted)
{
    std::uint8_t small = 7;
    // The taker keeps writing to small on later calls, so small must outlive it. The upper bound
    // 255 is the largest value that fits its type.
    const ProgramOptions::Taker number = ProgramOptions::WholeNumber(1, 255, small);
    std::string path = "kept";
    // The first argument is the wording that the refusal repeats: "a file name is wanted".
    const ProgramOptions::Taker name = ProgramOptions::NonEmpty("a file name", path);
    const struct Case {
        const ProgramOptions::Taker* take;
        const char* value;
        bool taken;
        const char* why;
    } cases[] = {
        {&number, "255", true, ""},
        {&number, "1", true, ""},
        {&number, "0", false, "a whole number from 1 to 255 is wanted"},
        {&number, "256", false, "a whole number from 1 to 255 is wanted"},
        {&number, "x", false, "a whole number from 1 to 255 is wanted"},
        {&name, "out.png", true, ""},
        {&name, "", false, "a file name is wanted"},
    };
    for (const Case& c : cases) {
        // The values carry over from row to row. After the row "1", small is 1, and "0", "256" and
        // "x" must leave it so; 256 must not wrap to 0.
        const std::uint8_t smallBefore = small;
        const std::string pathBefore = path;
        std::string why;
        EXPECT_EQ((*c.take)(c.value, why), c.taken) << c.value;
        EXPECT_EQ(why, c.why) << c.value;
        // The pointer tells which taker the row used, and with it which variable to check.
        // to_string prints the 8-bit value as a number, not as a character.
        if (c.taken && c.take == &number) {
            EXPECT_EQ(std::to_string(small), c.value);
        } else if (c.taken) {
            EXPECT_EQ(path, c.value);
        } else {
            // A refused value leaves what was there.
            EXPECT_EQ(small, smallBefore) << c.value;
            EXPECT_EQ(path, pathBefore) << c.value;
        }
    }
}

// A setting of a fixed form is checked wherever its value comes from: a bad
// value on the command line or in the environment refuses the command line
// (exit 2) with the value named, and the command line's value wins over the
// environment's.
TEST_F(ProgramOptionsTest, SettingsAreCheckedFromTheCommandLineAndTheEnvironment)
{
    struct Case {
        const char* name;
        const char* bad;
        const char* good;
    };
    // "language" appears twice because it takes a name or a number, "french" or "4"; a path is
    // refused as a language.
    const Case cases[] = {
        {"graphics", "bogus", "recording"},      {"audio", "loud", "none"},
        {"pads", "bogus", "none"},               {"keyboard-pads", "3", "2"},
        {"video-standard", "xyz", "pal"},        {"language", "../../etc/passwd", "french"},
        {"language", "fr", "4"},
    };
    for (const Case& c : cases) {
        const std::string variable = PlatformSettings::EnvironmentName(c.name);
        const std::string option = std::string("--") + c.name;
        // With the variable gone, the refusal that follows can only be caused by the option.
        unsetenv(variable.c_str());
        {
            Program p;
            p.options.AcceptPlatformSettings();
            testing::internal::CaptureStderr();
            EXPECT_FALSE(p.options.Parse({option, c.bad})) << c.name;
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(p.options.ExitStatus(), 2) << c.name;
            EXPECT_NE(said.find(option + " '" + c.bad + "': "), std::string::npos) << said;
        }
        // The bad value stays in the environment until the unsetenv at the end of the loop body.
        setenv(variable.c_str(), c.bad, 1);
        {
            Program p;
            p.options.AcceptPlatformSettings();
            testing::internal::CaptureStderr();
            // No option is given here, so the message must name the variable as the source of the
            // bad value.
            EXPECT_FALSE(p.options.Parse({"x"})) << c.name;
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(p.options.ExitStatus(), 2) << c.name;
            EXPECT_NE(said.find(variable + "='" + c.bad + "' (the environment): "), std::string::npos) << said;
        }
        {
            Program p;
            p.options.AcceptPlatformSettings();
            // The variable still holds the bad value; a good one on the command line keeps it from
            // being judged.
            EXPECT_TRUE(p.options.Parse({option, c.good})) << c.name;
            EXPECT_EQ(PlatformSettings::Instance().Get(c.name, ""), c.good);
        }
        // A program that does not take the setting does not judge it.
        {
            Program p;
            p.options.AcceptPlatformSettings(ProgramOptions::kFileSettings);
            EXPECT_TRUE(p.options.Parse({"x"})) << c.name;
        }
        unsetenv(variable.c_str());
        // The next row must start without a stored value. Otherwise "french" from the first
        // language row could win over the environment and hide the bad "fr" of the second.
        PlatformSettings::Instance().Unset(c.name);
    }
}
