#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

// An account as a test holds it, with every secret the service gave.
struct TestAccount {
    std::string name;
    std::uint64_t userId = 0;
    std::string credential;
    std::string recoveryCode;
};

// Creates an account through the service's API; userId 0 on failure.
TestAccount CreateAccount(const std::string& url, const std::string& name);
// One port entry of a sign-in.
nlohmann::json PortEntry(int port, const TestAccount& account, int guest = 0, const std::string& ticket = "");
nlohmann::json SignInBody(const std::vector<nlohmann::json>& ports, std::uint32_t version = 1);
// Signs the account in on port 0 from `from`: the console token, "" on failure.
std::string SignIn(const std::string& url, const TestAccount& account, const std::string& from = "",
                   const std::string& ticket = "");
std::string Bearer(const std::string& token);
nlohmann::json PassCodeCheck(const std::string& url, const TestAccount& account, const std::vector<int>& presses);
// A session body: public slots open and filled, a name.
std::string SessionBody(int publicOpen, int publicFilled, const std::string& name, int track = 3);

} // namespace qvtest
