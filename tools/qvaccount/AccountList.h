#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvaccount {

// One account of the console's list: what the game needs to sign it in.
// Never a pass code.
struct LocalAccount {
    std::string name;
    std::uint64_t userId = 0;
    std::string service;
    std::string credential; // hex, as the service issued it
    bool requiresPassCode = false;
    std::uint32_t userFlags = 0;
};

// The console's account list file (JSON, mode 0600, in the XDG data folder
// by default), which the game reads through --online-accounts.
class AccountList {
public:
    static constexpr std::size_t kMaxAccounts = 16;

    // $XDG_DATA_HOME/quintavale/online-accounts.json, or under
    // $HOME/.local/share when XDG_DATA_HOME is not set.
    static std::string DefaultPath();

    // A missing file is an empty list; a file that is not a regular file,
    // is writable by others, or does not hold a list is refused.
    bool Load(const std::string& path, std::string& error);
    // Writes a new file beside the old (0600) and renames it over.
    bool Save(std::string& error) const;

    LocalAccount* Find(const std::string& name);
    // Adds or replaces the account of that name (ignoring case).
    bool Put(const LocalAccount& account, std::string& error);
    bool Remove(const std::string& name);
    const std::vector<LocalAccount>& Accounts() const { return m_accounts; }

    std::optional<std::string> autoSignIn;
    nlohmann::json acceptedInvite; // null or the invitation record

private:
    std::string m_path;
    std::vector<LocalAccount> m_accounts;
};

bool SameName(const std::string& a, const std::string& b);

} // namespace qvaccount
