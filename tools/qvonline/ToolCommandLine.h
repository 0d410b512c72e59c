#pragma once

// The house command-line grammar for the online service's programs, which
// link no part of the game: "--name VALUE" options and "--name" flags (one
// spelling: "--name=VALUE" is refused with a hint), "-h"/"--help" prints the
// help on standard output, "--" ends the options, anything else is an
// operand. Header only, shared by qvonline and qvaccount.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qvtools {

class ToolCommandLine {
public:
    ToolCommandLine(std::string program, std::string usage, std::string about)
        : m_program(std::move(program)), m_usage(std::move(usage)), m_about(std::move(about))
    {
    }

    void Value(const std::string& name, const std::string& placeholder, const std::string& help, std::string& out)
    {
        m_entries.push_back({name, placeholder, help, &out, nullptr});
    }
    void Flag(const std::string& name, const std::string& help, bool& set)
    {
        m_entries.push_back({name, "", help, nullptr, &set});
    }
    // Text after the options in the help (commands, examples).
    void Epilogue(std::string text) { m_epilogue = std::move(text); }

    // True when the program is to run; else it ends with ExitStatus().
    bool Parse(int argc, char** argv)
    {
        bool operandsOnly = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
                m_operands.push_back(arg);
                continue;
            }
            if (arg == "--") {
                operandsOnly = true;
                continue;
            }
            if (arg == "-h" || arg == "--help") {
                std::fputs(Help().c_str(), stdout);
                m_status = Finish(m_program, 0);
                return false;
            }
            const std::size_t equals = arg.find('=');
            const Entry* entry = Find(arg.substr(0, equals));
            if (!entry) {
                m_status = Refuse("unknown option '" + arg + "'");
                return false;
            }
            if (equals != std::string::npos) {
                m_status = Refuse("write '" + arg.substr(0, equals) + " " + arg.substr(equals + 1) + "', not '" + arg +
                                  "'");
                return false;
            }
            if (entry->flag) {
                *entry->flag = true;
            } else if (i + 1 < argc) {
                *entry->value = argv[++i];
            } else {
                m_status = Refuse("option '" + arg + "' needs a value (" + entry->placeholder + ")");
                return false;
            }
        }
        return true;
    }

    int ExitStatus() const { return m_status; }
    const std::vector<std::string>& Operands() const { return m_operands; }

    std::string Help() const
    {
        std::size_t column = 12;
        for (const Entry& e : m_entries)
            column = std::max(column, Left(e).size() + 2);
        std::string text = m_usage + "\n" + (m_about.empty() ? "" : m_about + "\n") + "\noptions:\n";
        auto line = [&](const std::string& left, const std::string& help) {
            text += "  " + left + std::string(column - left.size(), ' ') + help + "\n";
        };
        for (const Entry& e : m_entries)
            line(Left(e), e.help);
        line("-h, --help", "this text");
        if (!m_epilogue.empty())
            text += "\n" + m_epilogue;
        return text;
    }

    // A bad command line: the message and where the help is, on standard
    // error; 2, the exit status for it.
    int Refuse(const std::string& message) const
    {
        std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", m_program.c_str(), message.c_str(),
                     m_program.c_str());
        return 2;
    }

    // The exit status once standard output is flushed: a write that failed
    // (a full disk) makes a failure of a run that succeeded.
    static int Finish(const std::string& program, int status)
    {
        errno = 0;
        const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
        if (flushed)
            return status;
        const int error = errno;
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program.c_str(),
                     error ? std::strerror(error) : "write error");
        return status == 0 ? 1 : status;
    }

private:
    struct Entry {
        std::string name, placeholder, help;
        std::string* value;
        bool* flag;
    };
    const Entry* Find(const std::string& name) const
    {
        for (const Entry& e : m_entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }
    static std::string Left(const Entry& e) { return e.placeholder.empty() ? e.name : e.name + " " + e.placeholder; }

    std::string m_program, m_usage, m_about, m_epilogue;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_operands;
    int m_status = 0;
};

} // namespace qvtools
