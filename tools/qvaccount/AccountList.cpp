/*
 * Keeps the account list in memory and moves it to and from one JSON file. Load must come first,
 * as it sets the path that Save writes to and clears what an earlier load left. Edits then stay in
 * memory until Save, which writes the whole document beside the old one and renames it into place.
 * Loading is strict about the file and the members an account cannot do without, while optional
 * members fall back to defaults. Account names are matched without regard to case.
 */
#include "tools/qvaccount/AccountList.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvaccount {

namespace {

// Save writes this mark and Load insists on it, so changing it makes existing lists unreadable.
constexpr const char* kFormat = "quintavale-online-accounts";

// Makes each folder above the file but not the last part: "/a/b/c.json" makes "/a" and then
// "/a/b". The search starts at 1 to step over the root's slash. Folders that exist keep their
// mode; new ones are open to the owner only.
bool MakeFolders(const std::string& path)
{
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Reads without throwing: a member of another type counts as missing.
std::string TextOr(const nlohmann::json& object, const char* key, const std::string& fallback)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool BoolOr(const nlohmann::json& object, const char* key, bool fallback)
{
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// Read as 64 bits first, so a number too large is dropped and not cut short: 4294967297 gives 0,
// where a plain cast would give 1. Negative numbers give 0 too.
std::uint32_t FlagsOr(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_number_unsigned() && found->get<std::uint64_t>() <= 0xffffffffu
               ? static_cast<std::uint32_t>(found->get<std::uint64_t>())
               : 0;
}

} // namespace

bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string AccountList::DefaultPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // An unset, empty or relative value is ignored. Without HOME either, the path starts at the
    // working folder.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : ".") + "/.local/share";
    }
    return base + "/quintavale/online-accounts.json";
}

// A bad entry leaves the ones before it in m_accounts, so the list must not be used or saved after
// false.
bool AccountList::Load(const std::string& path, std::string& error)
{
    m_path = path;
    m_accounts.clear();
    autoSignIn.reset();
    acceptedInvite = nullptr;
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // m_path is already set, so the first Save creates the file.
        if (errno == ENOENT)
            return true;
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    std::string text;
    // Asks about the open descriptor, not the path, so the checks hold for the very file that is
    // read. The mask 022 is write permission for group and others: 0644 passes, 0664 is refused.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 022) != 0 || info.st_size > (1 << 20)) {
        close(fd);
        error = path + " is not a regular file only its owner may write, of at most 1 MiB";
        return false;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    // The last argument turns exceptions off; text that is not JSON comes back as a discarded
    // value.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    // The order matters: a member may be looked up only in an object, and a subscript on a
    // constant document must name a member that exists.
    if (doc.is_discarded() || !doc.is_object() || TextOr(doc, "format", "") != kFormat || !doc.contains("accounts") ||
        !doc["accounts"].is_array() || doc["accounts"].size() > kMaxAccounts) {
        error = path + " is not an account list";
        return false;
    }
    for (const auto& entry : doc["accounts"]) {
        LocalAccount account;
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("user_id") ||
            !entry["user_id"].is_number_unsigned() || !entry.contains("credential") || !entry["credential"].is_string()) {
            error = path + " holds an account entry without a name, id or credential";
            return false;
        }
        account.name = entry["name"].get<std::string>();
        account.userId = entry["user_id"].get<std::uint64_t>();
        account.credential = entry["credential"].get<std::string>();
        account.service = TextOr(entry, "service", "");
        account.requiresPassCode = BoolOr(entry, "requires_pass_code", false);
        account.userFlags = FlagsOr(entry, "user_flags");
        m_accounts.push_back(account);
    }
    // The null that Save writes when nothing is chosen leaves this unset.
    if (doc.contains("auto_sign_in") && doc["auto_sign_in"].is_string())
        autoSignIn = doc["auto_sign_in"].get<std::string>();
    if (doc.contains("accepted_invite") && doc["accepted_invite"].is_object())
        acceptedInvite = doc["accepted_invite"];
    return true;
}

bool AccountList::Save(std::string& error) const
{
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& a : m_accounts)
        accounts.push_back({{"name", a.name},
                            {"user_id", a.userId},
                            {"service", a.service},
                            {"credential", a.credential},
                            {"requires_pass_code", a.requiresPassCode},
                            {"user_flags", a.userFlags}});
    nlohmann::json doc = {{"format", kFormat},
                          {"version", 1},
                          {"auto_sign_in", autoSignIn ? nlohmann::json(*autoSignIn) : nlohmann::json(nullptr)},
                          {"accounts", accounts},
                          {"accepted_invite", acceptedInvite}};
    const std::string text = doc.dump(2) + "\n";
    if (!MakeFolders(m_path)) {
        error = "cannot make the folder of " + m_path;
        return false;
    }
    const std::string temp = m_path + ".tmp";
    // A file left by an interrupted save would make O_EXCL fail below.
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    // fchmod sets the mode whatever the umask took away. A short write counts as a failure, and
    // fsync puts the data on disk before the rename makes it the list.
    bool ok = fchmod(fd, 0600) == 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    ok = close(fd) == 0 && ok;
    // The rename swaps the files in one step: a reader sees the old list or the new, and a failure
    // before it leaves the old one in place.
    if (!ok || rename(temp.c_str(), m_path.c_str()) != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// The pointer leads into the vector and holds only until an account is added or removed.
LocalAccount* AccountList::Find(const std::string& name)
{
    for (auto& a : m_accounts)
        if (SameName(a.name, name))
            return &a;
    return nullptr;
}

// Replacing works even when the list is full, as it does not grow. The limit must hold here
// because Load refuses a file with more accounts.
bool AccountList::Put(const LocalAccount& account, std::string& error)
{
    if (LocalAccount* found = Find(account.name)) {
        *found = account;
        return true;
    }
    if (m_accounts.size() >= kMaxAccounts) {
        error = "the console holds 16 accounts already: remove one first";
        return false;
    }
    m_accounts.push_back(account);
    return true;
}

// The name is compared again after the erase, so it must not refer to a string inside the list.
bool AccountList::Remove(const std::string& name)
{
    for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
        if (SameName(it->name, name)) {
            m_accounts.erase(it);
            // Otherwise automatic sign-in would name an account that is gone.
            if (autoSignIn && SameName(*autoSignIn, name))
                autoSignIn.reset();
            return true;
        }
    }
    return false;
}

} // namespace qvaccount
