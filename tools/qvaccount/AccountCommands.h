#pragma once

#include "tools/qvaccount/AccountList.h"
#include "tools/qvaccount/ServiceClient.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace qvaccount {

// The console's account pages on the command line: each command changes the
// local list and the service together, or neither.
class AccountCommands {
public:
    struct Settings {
        std::string service;   // --service, else the account's own
        std::string accounts;  // the list file
        bool allowPlaintext = false;
        std::string caFile;    // --ca-file: certificates to trust
        bool markRead = false;
    };
    AccountCommands(Settings settings, std::istream& input) : m_settings(std::move(settings)), m_input(input) {}
    // The exit status: 0 done, 1 failed, 2 bad command line.
    int Run(const std::vector<std::string>& args);

    // "up" ... "right-trigger" -> the console's pass-code button value 1-10;
    // 0 for any other name.
    static int ButtonValue(const std::string& name);

private:
    int Create(const std::string& name);
    int Link(const std::string& name);
    int SetPassCode(const std::string& name);
    int List();
    int Remove(const std::string& name);
    int Messages(const std::string& name);
    int AcceptInvite(const std::string& name);
    int AutoSignIn(const std::string& name);

    std::string ServiceFor(const LocalAccount* account) const;
    ServiceClient Client(const LocalAccount* account) const;
    int Failed(const std::string& message) const;

    Settings m_settings;
    std::istream& m_input;
    AccountList m_list;
};

} // namespace qvaccount
