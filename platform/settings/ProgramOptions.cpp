/*
 * Turns a command line into option values, flags and operands, and prints the help from the same
 * option table. Options are added first; Parse then walks the arguments once, hands each value to
 * its option's taker, and at the end checks the environment variables of settings the command line
 * left out. A bad command line goes through Fail, which reports it and sets the status that the
 * caller ends with. The operand checks work on what the last Parse collected. Flags and the common
 * takers write straight to the caller's variables, which must outlive their use here.
 */
#include "platform/settings/ProgramOptions.h"

#include "platform/audio/AudioOutput.h"
#include "platform/files/HostFile.h"
#include "platform/files/HostPaths.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/input/PadCalls.h"
#include "platform/kernel/Language.h"
#include "platform/net/NetSettings.h"
#include "platform/settings/PlatformSettings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kHelpName = "help";

// "  --name PLACEHOLDER  help", the help's lines under one another.
void AppendOptionLine(std::string& text, const std::string& left, const std::string& help, size_t column)
{
    text += "  " + left;
    // Pads to the help column, with one blank at least when left is too wide: column 12 and a left
    // part of 10 characters give 2 blanks.
    text.append(column > left.size() ? column - left.size() : 1, ' ');
    size_t start = 0;
    while (true) {
        const size_t end = help.find('\n', start);
        text += help.substr(start, end == std::string::npos ? std::string::npos : end - start);
        text += '\n';
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
        // The two extra blanks match the indent before left, so continued lines start under the
        // first.
        text.append(column + 2, ' ');
    }
}

std::string LeftColumn(const std::string& name, const std::string& placeholder)
{
    return "--" + name + (placeholder.empty() ? std::string() : " " + placeholder);
}

} // namespace

ProgramOptions::ProgramOptions(std::string program, std::string usage, std::string about)
    : m_program(std::move(program)), m_usage(std::move(usage)), m_about(std::move(about))
{
}

void ProgramOptions::AddValue(std::string name, std::string placeholder, std::string help, Taker take)
{
    sOption option;
    option.name = std::move(name);
    option.placeholder = placeholder.empty() ? std::string("VALUE") : std::move(placeholder);
    option.help = std::move(help);
    option.take = std::move(take);
    m_options.push_back(std::move(option));
}

// Keeps the address of the caller's bool, which Parse sets to true and never back to false, so the
// caller must initialise it. The placeholder stays empty, and the help shows the name alone.
void ProgramOptions::AddFlag(std::string name, std::string help, bool& set)
{
    sOption option;
    option.name = std::move(name);
    option.help = std::move(help);
    option.flag = &set;
    m_options.push_back(std::move(option));
}

// Options are built from what is registered, so the layer registers its own settings first. A
// program's own settings must be in PlatformSettings before this call to be taken.
void ProgramOptions::AcceptPlatformSettings(unsigned groups)
{
    // Which group each of the platform's own settings belongs to.
    static const struct {
        const char* name;
        unsigned group;
    } kGroups[] = {
        {"content-dir", kFileSettings},    {"save-dir", kFileSettings},        {"cache-dir", kFileSettings},
        {"temp-dir", kFileSettings},       {"save-free-blocks", kFileSettings}, {"language", kKernelSettings},      {"video-standard", kKernelSettings},
        {"graphics", kGraphicsSettings},   {"audio", kAudioSettings},          {"pads", kInputSettings},
        {"pad-script", kInputSettings},    {"keyboard-pads", kInputSettings},  {"network", kNetSettings},
        {"net-address", kNetSettings},     {"net-port", kNetSettings},         {"net-discovery-port", kNetSettings},
        {"net-discovery", kNetSettings},   {"net-grace-ms", kNetSettings},     {"race-ready-timeout", kRaceSettings},
    };
    // 0 for a setting of no group: the program's own.
    auto groupOf = [](const std::string& name) {
        for (const auto& entry : kGroups) {
            if (name == entry.name) {
                return entry.group;
            }
        }
        return 0u;
    };
    HostPaths::RegisterSettings();
    RegisterKernelSettings();
    RegisterGraphicsSettings();
    RegisterAudioSettings();
    RegisterInputSettings();
    RegisterNetSettings();
    for (const auto& [name, registered] : PlatformSettings::Instance().Registered()) {
        const unsigned group = groupOf(name);
        // An option already added under this name wins, so a second call adds no duplicates. Group
        // 0 passes whatever groups says: with kNetSettings alone, "net-port" is taken, "audio" is
        // skipped and a setting missing from kGroups is taken.
        if (Find(name) != nullptr || (group != 0 && (groups & group) == 0)) {
            continue;
        }
        sOption option;
        option.name = name;
        option.placeholder = registered.placeholder.empty() ? std::string("VALUE") : registered.placeholder;
        option.help = registered.help;
        option.platform = group != 0;
        option.setting_check = registered.check;
        // Holds its own copies of the name and check, so the taker does not depend on the
        // registered entry. Set comes last: a refused value never reaches PlatformSettings.
        option.take = [name = name, check = registered.check](const std::string& value, std::string& why) {
            if (value.empty()) {
                why = "an empty value";
                return false;
            }
            if (check && !check(value, why)) {
                return false;
            }
            PlatformSettings::Instance().Set(name, value);
            return true;
        };
        m_options.push_back(std::move(option));
    }
}

// Returns a pointer into m_options, good only until another option is added; the first of equal
// names wins.
const ProgramOptions::sOption* ProgramOptions::Find(const std::string& name) const
{
    for (const sOption& option : m_options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

bool ProgramOptions::Fail(const std::string& message)
{
    // Refuse only prints and returns the number; storing it here is what lets ExitStatus() give
    // it.
    m_exitStatus = Refuse(message);
    return false;
}

int ProgramOptions::Refuse(const std::string& message) const
{
    std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", m_program.c_str(), message.c_str(),
                 m_program.c_str());
    return 2;
}

bool ProgramOptions::Parse(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    return Parse(args);
}

bool ProgramOptions::CheckEnvironment(const std::vector<std::string>& given)
{
    for (const sOption& option : m_options) {
        // Options without a check, and those given on the command line, are passed over: a bad
        // variable does not stop a run whose option overrides it.
        if (!option.setting_check || std::find(given.begin(), given.end(), option.name) != given.end()) {
            continue;
        }
        const std::string variable = PlatformSettings::EnvironmentName(option.name);
        const char* value = std::getenv(variable.c_str());
        std::string why;
        if (value != nullptr && !option.setting_check(value, why)) {
            return Fail(variable + "='" + value + "' (the environment): " + why);
        }
    }
    return true;
}

bool ProgramOptions::Parse(const std::vector<std::string>& args)
{
    // Operands and status start afresh, but flags and values set by an earlier call keep their
    // state.
    m_operands.clear();
    m_exitStatus = 0;
    std::vector<std::string> given;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded) {
            m_operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--" + std::string(kHelpName)) {
            std::fputs(Help().c_str(), stdout);
            m_exitStatus = FinishStandardOutput(m_program) ? 0 : 1;
            return false;
        }
        if (arg.rfind("--", 0) != 0) {
            // A lone "-" has size 1 and is an operand; "-x" is refused unless unknown options pass
            // through.
            if (arg.size() > 1 && arg[0] == '-' && !m_passUnknown) {
                return Fail("unknown option '" + arg + "'");
            }
            m_operands.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        // For "--name=VALUE" the '=' is at index 6, so 6 - 2 = 4 characters give "name". The name
        // is split off although that form is refused, so that the hint can show the right
        // spelling.
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const sOption* option = Find(name);
        if (option == nullptr) {
            if (m_passUnknown) {
                m_operands.push_back(arg);
                continue;
            }
            return Fail("unknown option '" + arg + "'");
        }
        if (option->flag != nullptr) {
            if (equals != std::string::npos) {
                return Fail("option --" + name + " takes no value");
            }
            *option->flag = true;
            continue;
        }
        const std::string spelling = LeftColumn(option->name, option->placeholder);
        if (equals != std::string::npos) {
            return Fail("'" + arg + "': the value of an option is the next argument (" + spelling + ")");
        }
        if (i + 1 >= args.size()) {
            return Fail("option --" + name + " needs a value (" + spelling + ")");
        }
        // Stepping over the value keeps the loop from reading it as an option, so "--help" or "--"
        // here is plain value text.
        const std::string& value = args[++i];
        std::string why;
        // The taker acts at once, so options before a failing one have already taken effect when
        // Parse returns false.
        if (!option->take(value, why)) {
            return Fail("--" + name + " '" + value + "': " + why);
        }
        given.push_back(name);
    }
    return CheckEnvironment(given);
}

bool ProgramOptions::TakeNoOperands()
{
    if (!m_operands.empty()) {
        return Fail("unexpected argument '" + m_operands[0] + "'");
    }
    return true;
}

bool ProgramOptions::TakeOneOperand(const char* what, std::string& out)
{
    // Surplus operands are tested first, so an empty operand followed by a second one is reported
    // as the unexpected second.
    if (m_operands.size() > 1) {
        return Fail("unexpected argument '" + m_operands[1] + "'");
    }
    if (m_operands.empty() || m_operands[0].empty()) {
        return Fail(std::string("no ") + what + " given");
    }
    out = m_operands[0];
    return true;
}

bool ProgramOptions::MakeOutputFolder(const std::string& folder)
{
    if (!HostFile::MakeDirectories(folder)) {
        std::fprintf(stderr, "%s: %s: cannot create the folder\n", m_program.c_str(), folder.c_str());
        m_exitStatus = 1;
        return false;
    }
    return true;
}

std::string ProgramOptions::Help() const
{
    // The column starts from the built-in help entry, 10 characters plus 2, and widens to the
    // longest left part plus 2, so both sections line up.
    size_t column = std::string("-h, --help").size() + 2;
    for (const sOption& option : m_options) {
        column = std::max(column, LeftColumn(option.name, option.placeholder).size() + 2);
    }
    std::string text = m_usage;
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    if (!m_about.empty()) {
        text += m_about;
        if (text.back() != '\n') {
            text += '\n';
        }
    }
    text += "\noptions:\n";
    for (const sOption& option : m_options) {
        if (!option.platform) {
            AppendOptionLine(text, LeftColumn(option.name, option.placeholder), option.help, column);
        }
    }
    AppendOptionLine(text, "-h, --help", "this text", column);
    bool platformHeader = false;
    for (const sOption& option : m_options) {
        if (!option.platform) {
            continue;
        }
        // Written just before the first platform option, so a program that takes none has no such
        // heading.
        if (!platformHeader) {
            text += "\nplatform settings (an option, else the environment variable QV_<NAME>, e.g.\n"
                    "QV_CONTENT_DIR, else the default):\n";
            platformHeader = true;
        }
        AppendOptionLine(text, LeftColumn(option.name, option.placeholder), option.help, column);
    }
    if (!m_epilogue.empty()) {
        text += "\n" + m_epilogue;
        if (text.back() != '\n') {
            text += '\n';
        }
    }
    return text;
}

bool ProgramOptions::ParseWholeNumber(const std::string& text, std::uint64_t lo, std::uint64_t hi,
                                      std::uint64_t& out)
{
    // strtoull would accept leading blanks and signs, even turning "-1" into a huge value, so
    // anything but digits is refused beforehand.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // errno catches numbers beyond 64 bits, which strtoull clamps to its maximum; that maximum
    // could otherwise lie within lo..hi.
    if (errno != 0 || *end != '\0' || value < lo || value > hi) {
        return false;
    }
    out = value;
    return true;
}

bool ProgramOptions::ParseFiniteNumber(const std::string& text, double& out)
{
    // strtod skips leading blanks by itself, so they have to be refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // ERANGE also flags a result that underflowed to zero or a denormal;
    // those are finite and the caller's range decides about them.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1.0)) {
        return false;
    }
    out = value;
    return true;
}

bool FinishStandardOutput(const std::string& program)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // Saved before later calls can change it. The flush may succeed although an earlier write
    // failed; ferror still shows that, but errno may then be 0, hence the plain "write error"
    // text.
    const int error = errno;
    if (flushed && !std::ferror(stdout)) {
        return true;
    }
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program.c_str(),
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}

std::string ProgramOptions::WholeNumberWanted(std::uint64_t lo, std::uint64_t hi)
{
    return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " is wanted";
}

ProgramOptions::Taker ProgramOptions::PositiveSeconds(double most, double& out)
{
    return [most, &out](const std::string& value, std::string& why) {
        double seconds = 0.0;
        // Parses into a local, so out keeps its old value on a refusal. With most at 10, "10" is
        // taken, while "0" and "10.5" are not.
        if (!ParseFiniteNumber(value, seconds) || !(seconds > 0.0) || seconds > most) {
            char text[96];
            std::snprintf(text, sizeof text, "a number of seconds above 0 and at most %g is wanted", most);
            why = text;
            return false;
        }
        out = seconds;
        return true;
    };
}

ProgramOptions::Taker ProgramOptions::NonEmpty(std::string wanted, std::string& out)
{
    return [wanted = std::move(wanted), &out](const std::string& value, std::string& why) {
        if (value.empty()) {
            why = wanted + " is wanted";
            return false;
        }
        out = value;
        return true;
    };
}

} // namespace platform
