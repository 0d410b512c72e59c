// Runs the object-file tool (tools/objfile) on small files: what it prints,
// what it writes and how it fails.
#include "tests/support/CommandRun.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// The tool's output with its standard error joined in.
using Outcome = tCommandOutcome;

// Gives each test a scratch folder, made before it and deleted after it, and the means to run the
// tool on files in it. Write puts an input there and returns its full path, which goes into the
// argument text for Run; ReadBack then fetches what the tool wrote. Many steps feed the next one,
// a converted file being the input of the following conversion, so their order within a test
// matters. The process id in the folder's name keeps test processes running side by side apart.
class ObjfileToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        m_root = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("objfile-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string Path(const std::string& name) const { return (m_root / name).string(); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

    std::string ReadBack(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Passes the arguments through the shell command as they stand, so one text can hold several.
    // A command that does not start is recorded as a failure here, but the outcome is still
    // returned and the test goes on.
    static Outcome Run(const std::string& arguments)
    {
        const std::string command = std::string(QV_BINARY_DIR) + "/bin/objfile " + arguments + " 2>&1";
        const Outcome outcome = RunCommand(command);
        if (!outcome.started) {
            ADD_FAILURE() << "cannot run " << command;
        }
        return outcome;
    }

    std::filesystem::path m_root;
};

} // namespace

TEST_F(ObjfileToolTest, DumpsAndConverts)
{
    // The exact form convert writes: spaces around the equals signs, an empty name added, the
    // empty element closed in place, and no XML declaration or final newline. The input below says
    // fcore, yet FCore is expected back.
    const std::string text =
        "<p_root type = \"FiObject*\" index = \"1\" module = \"FCore\" class = \"FcClass\" name = \"\"/>";
    const std::string in = Write("in.xml", "<?xml version=\"1.0\"?>\n<p_root type=\"FiObject*\" index=\"1\" "
                                           "module=\"fcore\" class=\"FcClass\"></p_root>\n");
    const Outcome dump = Run("dump " + in);
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(dump.output, "root: #1 FcClass (module FCore)\n");

    const Outcome convert = Run("convert " + in + " " + Path("out.xml"));
    EXPECT_EQ(convert.status, 0) << convert.output;
    EXPECT_EQ(ReadBack("out.xml"), text);

    // Text to binary and back; the binary file dumps the same.
    const Outcome toBinary = Run("convert " + Path("out.xml") + " " + Path("out.fab"));
    EXPECT_EQ(toBinary.status, 0) << toBinary.output;
    EXPECT_EQ(ReadBack("out.fab").substr(0, 4), "FAR4");
    EXPECT_EQ(Run("dump " + Path("out.fab")).output, dump.output);
    const Outcome toText = Run("convert " + Path("out.fab") + " " + Path("again.xml"));
    EXPECT_EQ(toText.status, 0) << toText.output;
    EXPECT_EQ(ReadBack("again.xml"), text);

    // Included files are found below the file's folder, or below the
    // content-dir setting (option, else environment).
    std::filesystem::create_directories(m_root / "parts");
    Write("parts/inner.xml", "<p_root type=\"FiObject*\" index=\"1\" module=\"FCore\" class=\"FcClass\"/>");
    const std::string outer = Write("outer.xml", "<p_root type=\"FiObject*\" index=\"1\" module=\"FCore\" "
                                                 "class=\"FcClass\" include=\"parts/inner.xml\"/>");
    const Outcome included = Run("dump " + outer);
    EXPECT_EQ(included.status, 0) << included.output;
    EXPECT_EQ(included.output, "root: #1 FcClass (module FCore)\n");
    // The option replaces the file's own folder rather than adding to it. With parts as the
    // content folder the include is sought at parts/parts/inner.xml, which does not exist,
    // although parts/inner.xml lies right beside outer.xml.
    const Outcome elsewhere = Run("--content-dir " + Path("parts") + " dump " + outer);
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_NE(elsewhere.output.find("include 'parts/inner.xml' not found"), std::string::npos) << elsewhere.output;
    // Run puts its arguments after the program, so the variable, which must stand before it, needs
    // a command of its own. The same text as with the option shows that both settings lead to the
    // same search.
    const Outcome fromEnvironment = RunCommand("QV_CONTENT_DIR=" + Path("parts") + " " + std::string(QV_BINARY_DIR) +
                                               "/bin/objfile dump " + outer + " 2>&1");
    EXPECT_EQ(fromEnvironment.status, 1);
    EXPECT_EQ(fromEnvironment.output, elsewhere.output);

    // A folder of the content that is a link to somewhere else is not
    // followed: what it includes there is never read.
    std::filesystem::create_directories(m_root / "elsewhere");
    Write("elsewhere/inner.xml", "<p_root type=\"FiObject*\" index=\"1\" module=\"FCore\" class=\"FcClass\"/>");
    std::filesystem::create_directories(m_root / "content");
    // The included file does exist behind the link, so "not found" can only mean that the link was
    // not followed.
    std::filesystem::create_symlink(m_root / "elsewhere", m_root / "content" / "parts");
    const Outcome linked = Run("--content-dir " + Path("content") + " dump " + outer);
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.output.find("include 'parts/inner.xml' not found"), std::string::npos) << linked.output;

    // Index 0 stands for no object: a null root is a sound file and not an error, hence status 0.
    const Outcome null = Run("dump " + Write("null.xml", "<p_root type=\"FiObject*\" index=\"0\"/>"));
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.output, "root = null\n");
}

// Holds the tool to its two failure codes: 2 when the command line itself is wrong, 1 when the
// command is understood but a file cannot be used.
TEST_F(ObjfileToolTest, HelpAndFailures)
{
    const Outcome help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: objfile [option...] dump FILE\n", 0), 0u) << help.output;

    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::string bad = Write("bad.xml", "<p_root type=\"FiObject*\" index=\"1\" module=\"FCore\" "
                                             "class=\"FcClass\">\n</p_rot>");
    const std::string unknown =
        Write("unknown.xml", "<p_root type=\"FiObject*\" index=\"1\" module=\"FCore\" class=\"NoSuchClass\"/>");
    const Case cases[] = {
        {"", 2, "objfile: no command given\n"},
        {"dump", 2, "objfile: dump takes one file\n"},
        {"--fast dump " + bad, 2, "objfile: unknown option '--fast'\n"},
        {"shrink " + bad, 2, "objfile: unknown command 'shrink'\n"},
        {"dump " + Path("missing.xml"), 1, "objfile: " + Path("missing.xml") + ": cannot open the file\n"},
        {"dump " + Write("file.txt", "plain words"), 1,
         "objfile: " + Path("file.txt") + ": neither a text object file (it would open with '<') nor a binary one"},
        {"dump " + bad, 1, "objfile: " + bad + ": line 2: </p_rot> closes <p_root>\n"},
        {"dump " + unknown, 1, "objfile: " + unknown + ": line 1: the root object's class NoSuchClass is not known\n"},
        {"convert " + bad + " " + Path("x.fab"), 1, "objfile: " + bad + ": line 2: </p_rot> closes <p_root>\n"},
        {"dump " + Write("bad.fab", "FAR4 and then nothing sound"), 1, "objfile: " + Path("bad.fab") + ": "},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        // Only the start is compared, so a case may leave out the end of a message; for bad.fab
        // just the file name is fixed, not the reason. Output shorter than the message is taken
        // whole and simply does not match.
        EXPECT_EQ(outcome.output.substr(0, c.message.size()), c.message) << c.arguments;
    }
}

// The AI's ".pai" files (personalities, catch-up) are known by their bytes:
// they dump, and convert to the other form and back byte for byte; written
// under such a name a file keeps the form of the one it came from.
TEST_F(ObjfileToolTest, TheAIsPaiFilesAreKnownByTheirBytes)
{
    // Each file goes from its original to ai.fab, then back.pai, then ai.xml. The .fab name asks
    // for the binary form, .pai asks for none, so back.pai must still begin with FAR4 because its
    // source did, and .xml brings the text back. The last file must equal the original, so nothing
    // may be lost on the way through either form.
    for (const char* name : {"personality", "oval_catchup"}) {
        SCOPED_TRACE(name);
        const std::string original = std::string(QV_BINARY_DIR) + "/content/ai/" + name + ".pai";
        const Outcome dump = Run("dump " + original);
        EXPECT_EQ(dump.status, 0) << dump.output;
        EXPECT_FALSE(dump.output.empty());
        ASSERT_EQ(Run("convert " + original + " " + Path("ai.fab")).status, 0);
        EXPECT_EQ(ReadBack("ai.fab").substr(0, 4), "FAR4");
        ASSERT_EQ(Run("convert " + Path("ai.fab") + " " + Path("back.pai")).status, 0);
        EXPECT_EQ(ReadBack("back.pai").substr(0, 4), "FAR4");
        ASSERT_EQ(Run("convert " + Path("back.pai") + " " + Path("ai.xml")).status, 0);
        std::ifstream in(original, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(ReadBack("ai.xml"), bytes);
    }
}

// A binary file whose root class name is damaged gives nothing: an error,
// as in the text form, and convert writes no file.
TEST_F(ObjfileToolTest, AnUnknownRootClassIsAnErrorInBothForms)
{
    const std::string text = Write("root.xml", "<p_root type=\"FiObject*\" index=\"1\" module=\"FCore\" "
                                               "class=\"FcClass\"/>");
    ASSERT_EQ(Run("convert " + text + " " + Path("root.fab")).status, 0);
    std::string bytes = ReadBack("root.fab");
    const size_t name = bytes.find("FcClass");
    ASSERT_NE(name, std::string::npos);
    // Offset 6 is the last letter, so FcClass becomes FcClasz. The length stays the same and
    // nothing after the name moves, which leaves the unknown class as the only damage.
    bytes[name + 6] = 'z';
    const std::string damaged = Write("damaged.fab", bytes);
    const Outcome dump = Run("dump " + damaged);
    EXPECT_EQ(dump.status, 1);
    EXPECT_EQ(dump.output.rfind("objfile: " + damaged + ": the root object's class FcClasz is not known", 0), 0u)
        << dump.output;
    const Outcome convert = Run("convert " + damaged + " " + Path("out.xml"));
    EXPECT_EQ(convert.status, 1);
    // Both commands must fail with the same words, and the check below shows that convert leaves
    // no output file behind.
    EXPECT_EQ(convert.output, dump.output);
    EXPECT_FALSE(std::filesystem::exists(Path("out.xml")));
}

// The generated track: a long ring of linked segments and sections. Every
// object is dumped once, the text stays shallow, and everything the load made
// is freed (the sanitizers fail the tool otherwise).
TEST_F(ObjfileToolTest, DumpsTheGeneratedTrackReadably)
{
    const Outcome dump = Run("dump " + std::string(QV_BINARY_DIR) + "/content/tracks/oval/oval.fab");
    // The dump can be very long, so a failure shows only its first 2000 characters.
    ASSERT_EQ(dump.status, 0) << dump.output.substr(0, 2000);
    EXPECT_EQ(dump.output.rfind("root: #1 qcTrackContainer", 0), 0u);
    size_t deepest = 0;
    size_t lineStart = 0;
    while (lineStart < dump.output.size()) {
        // The indent is the number of spaces before the first other character; an empty line
        // counts as 0, since its newline is not a space. If only spaces were left in the output,
        // the search would find nothing and the huge result would fail the limit below.
        const size_t indent = dump.output.find_first_not_of(' ', lineStart) - lineStart;
        deepest = std::max(deepest, indent);
        const size_t end = dump.output.find('\n', lineStart);
        // Steps past the newline, or to the end when the last line has none, which ends the loop.
        // For "  a", a newline and "b" the starts are 0 and 4 and the indents 2 and 0.
        lineStart = end == std::string::npos ? dump.output.size() : end + 1;
    }
    EXPECT_LE(deepest, 24u);
    EXPECT_NE(dump.output.find("qcServerTrack"), std::string::npos);
    EXPECT_NE(dump.output.find("FcVector ("), std::string::npos);
}
