#pragma once

#include "tests/qvonline/ServiceAccounts.h"

#include <string>

namespace qvtest {

// qvaccount run on one account list file.
class AccountTool {
public:
    explicit AccountTool(std::string accountsFile) : m_file(std::move(accountsFile)) {}
    // Runs `qvaccount --accounts FILE [--service URL] ARGS` with `input` on
    // its standard input: its output, and the status in *status.
    std::string Run(const std::string& args, const std::string& service = "", const std::string& input = "",
                    int* status = nullptr) const;
    // Creates an account: the recovery code it printed ("" on failure).
    std::string Create(const std::string& name, const std::string& service) const;
    // The account as the list file holds it (no recovery code there).
    TestAccount Read(const std::string& name) const;
    const std::string& File() const { return m_file; }

private:
    std::string m_file;
};

} // namespace qvtest
