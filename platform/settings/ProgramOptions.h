#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The command line of every program, one grammar for all:
//   --name VALUE   an option with a value (the value is the next argument,
//                  whatever it looks like; "--name=VALUE" is refused with a
//                  hint, so each option has one spelling)
//   --name         a flag
//   -h, --help     prints the help on standard output; the program ends
//   --             every argument after it is an operand
// Any other argument is an operand, kept in order. The platform's settings
// (drive folders, language ...) are options of the programs that accept
// them (AcceptPlatformSettings): their values go to PlatformSettings, where
// a value not given falls back to the QV_<NAME> environment variable.
class ProgramOptions {
public:
    // The platform's settings by concern, for a program to take (and list
    // in its help) only those it uses.
    enum SettingGroup : unsigned {
        kFileSettings = 1u << 0,      // content-dir, save-dir, cache-dir, temp-dir
        kKernelSettings = 1u << 1,    // language, video-standard
        kGraphicsSettings = 1u << 2,  // graphics
        kAudioSettings = 1u << 3,     // audio
        kInputSettings = 1u << 4,     // pads, pad-script, keyboard-pads
        kNetSettings = 1u << 5,       // network, net-address, net-port, net-discovery-port, net-discovery, net-grace-ms
        kRaceSettings = 1u << 6,      // race-ready-timeout (the race server's)
        kAllSettings = (1u << 7) - 1,
    };

    // Takes an option's value; false with why (what is wanted, e.g. "a whole
    // number from 1 to 8 is wanted") when the value will not do.
    using Taker = std::function<bool(const std::string& value, std::string& why)>;

    // program: the name in messages; usage: the "usage: ..." lines; about:
    // what the program does, printed between the usage and the options.
    ProgramOptions(std::string program, std::string usage, std::string about);

    void AddValue(std::string name, std::string placeholder, std::string help, Taker take);
    void AddFlag(std::string name, std::string help, bool& set);
    // Registers the platform layer's settings and takes them as options too:
    // those of the groups given, and any other setting registered (the
    // program's own, which its help lists with its options).
    void AcceptPlatformSettings(unsigned groups = kAllSettings);
    // Options this program does not know pass through as operands, for the
    // application that reads them (the program entry of applications).
    void PassUnknownOptions() { m_passUnknown = true; }
    // Text printed after the options in the help.
    void SetEpilogue(std::string text) { m_epilogue = std::move(text); }

    // Reads the arguments (argv[0] is the program). True when the program
    // is to run; false when it is to end at once with ExitStatus(): the help
    // was asked for (0, or 1 when it could not be written), or the command
    // line is bad (2, reported on standard error with the option and value).
    bool Parse(int argc, char** argv);
    bool Parse(const std::vector<std::string>& args);
    int ExitStatus() const { return m_exitStatus; }

    const std::vector<std::string>& Operands() const { return m_operands; }
    // The common checks of the operands after Parse, each false when the
    // command line is refused for them (reported, ExitStatus() 2). No
    // operand at all, else "unexpected argument '<first>'".
    bool TakeNoOperands();
    // Exactly one operand, not empty, into out; else "unexpected argument
    // '<second>'" when there are more, or "no <what> given" (what: "output
    // folder", say) when there is none or it is empty.
    bool TakeOneOperand(const char* what, std::string& out);
    // Makes the folder the program writes into, and those above it; false
    // when it cannot, reported as "<program>: <folder>: cannot create the
    // folder" with ExitStatus() 1 (a failure, not a bad command line).
    bool MakeOutputFolder(const std::string& folder);
    std::string Help() const;

    // Reports a bad command line ("<program>: message" and where the help
    // is) on standard error; returns 2, the exit status for it.
    int Refuse(const std::string& message) const;
    const std::string& Program() const { return m_program; }

    // Value parsers for takers. A whole number in decimal digits only;
    // false when it is not one or lies outside lo..hi.
    static bool ParseWholeNumber(const std::string& text, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out);
    // A finite decimal number in any notation strtod reads, taken whole.
    static bool ParseFiniteNumber(const std::string& text, double& out);

    // Takers of the common kinds. A whole number from lo to hi into out
    // (else "a whole number from lo to hi is wanted"); out's type must hold
    // hi.
    template <typename Whole>
    static Taker WholeNumber(std::uint64_t lo, std::uint64_t hi, Whole& out)
    {
        return [lo, hi, &out](const std::string& value, std::string& why) {
            std::uint64_t number = 0;
            if (!ParseWholeNumber(value, lo, hi, number)) {
                why = WholeNumberWanted(lo, hi);
                return false;
            }
            out = static_cast<Whole>(number);
            return true;
        };
    }
    // A number of seconds above 0 and at most most into out (else "a number
    // of seconds above 0 and at most <most> is wanted").
    static Taker PositiveSeconds(double most, double& out);
    // Any value but an empty one into out; else "<wanted> is wanted" (wanted
    // such as "a file name").
    static Taker NonEmpty(std::string wanted, std::string& out);
    static std::string WholeNumberWanted(std::uint64_t lo, std::uint64_t hi);

private:
    struct sOption {
        std::string name;
        std::string placeholder;  // empty for a flag
        std::string help;
        Taker take;
        bool* flag = nullptr;
        bool platform = false;
        // A setting's check, which its environment variable passes too when
        // the command line does not give it.
        Taker setting_check;
    };
    // The settings' environment variables, checked as their options are.
    bool CheckEnvironment(const std::vector<std::string>& given);
    const sOption* Find(const std::string& name) const;
    bool Fail(const std::string& message);

    std::string m_program;
    std::string m_usage;
    std::string m_about;
    std::string m_epilogue;
    std::vector<sOption> m_options;
    std::vector<std::string> m_operands;
    bool m_passUnknown = false;
    int m_exitStatus = 0;
};

// Flushes standard output. False, reported on standard error as
// "<program>: cannot write standard output: <reason>", when any write to it
// failed (a full disk, /dev/full): the program must then exit non-zero.
bool FinishStandardOutput(const std::string& program);

} // namespace platform
