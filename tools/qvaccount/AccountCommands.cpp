/*
 * Runs one account command per call: Run loads the list from the configured file, checks the
 * argument count and hands the name to the matching handler. A handler that needs the service
 * builds a client, asks whether it is usable, sends one request and checks the status and the
 * types of the fields it needs, so a refused request ends before the list is changed. Changes are
 * made in m_list, which Run must have loaded, and reach the disk only through Save. Removing an
 * account and choosing automatic sign-in touch the local list alone. Recovery codes and pass-code
 * buttons are read from the input stream, not from the arguments.
 */
#include "tools/qvaccount/AccountCommands.h"

#include "tools/qvaccount/ServiceClient.h"

#include <cstdio>
#include <istream>

namespace qvaccount {

namespace {

// The order fixes the values: ButtonValue returns the index plus one, so "up" is 1, "black" is 7
// and "right-trigger" is 10. Moving an entry changes the numbers sent to the service.
const char* const kButtons[] = {"up", "down", "left", "right", "x", "y", "black", "white", "left-trigger",
                                "right-trigger"};

} // namespace

// Case is ignored, so "X" gives 5 just as "x" does. The loop bound must stay equal to the length
// of kButtons.
int AccountCommands::ButtonValue(const std::string& name)
{
    for (int i = 0; i < 10; ++i)
        if (SameName(name, kButtons[i]))
            return i + 1;
    return 0;
}

// Returns the exit status 1 as well as printing, so a handler can report and leave in one
// statement. Errors go to stderr and results to stdout, which keeps the output usable in a pipe.
int AccountCommands::Failed(const std::string& message) const
{
    std::fprintf(stderr, "qvaccount: %s\n", message.c_str());
    return 1;
}

// The setting wins over the address stored with the account. With neither, the result is empty,
// which Create and Link report as a missing --service.
std::string AccountCommands::ServiceFor(const LocalAccount* account) const
{
    if (!m_settings.service.empty())
        return m_settings.service;
    return account ? account->service : std::string();
}

// Building a client does not report a bad address: every handler calls Usable before it sends
// anything.
ServiceClient AccountCommands::Client(const LocalAccount* account) const
{
    return ServiceClient(ServiceFor(account), m_settings.allowPlaintext, m_settings.caFile);
}

int AccountCommands::Run(const std::vector<std::string>& args)
{
    std::string error;
    // The list is loaded before the command is looked at, so a list that cannot be read gives
    // status 1 even for a mistyped command.
    if (!m_list.Load(m_settings.accounts, error))
        return Failed(error);
    const std::string command = args.empty() ? std::string() : args[0];
    const std::string name = args.size() > 1 ? args[1] : std::string();
    // The one command without a name. "list bob" passes the count check below, matches no handler
    // and ends as an unknown command with status 1, while a wrong count gives 2.
    if (command == "list" && args.size() == 1)
        return List();
    if (args.size() != 2) {
        std::fprintf(stderr, "qvaccount: '%s' wants one account name (qvaccount --help lists the commands)\n",
                     command.c_str());
        return 2;
    }
    if (command == "create")
        return Create(name);
    if (command == "link")
        return Link(name);
    if (command == "set-pass-code")
        return SetPassCode(name);
    if (command == "remove")
        return Remove(name);
    if (command == "messages")
        return Messages(name);
    if (command == "accept-invite")
        return AcceptInvite(name);
    if (command == "auto-sign-in")
        return AutoSignIn(name);
    return Failed("unknown command " + command);
}

int AccountCommands::Create(const std::string& name)
{
    if (m_list.Find(name))
        return Failed("this console already has an account " + name);
    // Tested before the request, so that a full list does not leave a new account at the service
    // with no room for its credential here.
    if (m_list.Accounts().size() >= AccountList::kMaxAccounts)
        return Failed("the console holds 16 accounts already: remove one first");
    ServiceClient client = Client(nullptr);
    std::string error;
    // An empty address skips Usable and leaves error empty, which is how the next line tells a
    // missing address from a refused one.
    if (ServiceFor(nullptr).empty() || !client.Usable(error))
        return Failed(error.empty() ? "create needs --service URL" : error);
    auto answer = client.Post("/v1/accounts", {{"name", name}});
    // is_object comes first because a text subscript throws on an array or a number. On an object
    // that may be changed, subscripting a missing member adds a null, which then fails the type
    // test, so absent and mistyped fields are refused alike.
    if (answer.status != 201 || !answer.body.is_object() || !answer.body["user_id"].is_number_unsigned() ||
        !answer.body["credential"].is_string() || !answer.body["recovery_code"].is_string())
        return Failed("cannot create " + name + ": " + ServiceClient::Describe(answer));
    LocalAccount account;
    // The service's own spelling of the name is kept when it sends one; otherwise the name as
    // typed.
    account.name = answer.body["name"].is_string() ? answer.body["name"].get<std::string>() : name;
    account.userId = answer.body["user_id"].get<std::uint64_t>();
    account.service = ServiceFor(nullptr);
    account.credential = answer.body["credential"].get<std::string>();
    // Worked out before Put, after which the list is no longer empty. A sign-in choice that is
    // already set is kept, even when no accounts are listed.
    const bool first = m_list.Accounts().empty() && !m_list.autoSignIn;
    if (!m_list.Put(account, error))
        return Failed(error);
    if (first)
        m_list.autoSignIn = account.name;
    if (!m_list.Save(error))
        return Failed(error);
    std::printf("created %s (user id %llu)\n", account.name.c_str(), static_cast<unsigned long long>(account.userId));
    // The only time it is shown: it links the account on another console.
    std::printf("recovery code: %s\n", answer.body["recovery_code"].get<std::string>().c_str());
    return 0;
}

// Works for a name already in the list as well as a new one: Put replaces the old entry, and its
// stored address serves when --service is not given.
int AccountCommands::Link(const std::string& name)
{
    ServiceClient client = Client(m_list.Find(name));
    std::string error;
    if (ServiceFor(m_list.Find(name)).empty() || !client.Usable(error))
        return Failed(error.empty() ? "link needs --service URL" : error);
    std::string code;
    // getline drops the newline, and the loop below cuts a carriage return and spaces from the
    // end: "AB12 \r" becomes "AB12". Spaces in front stay.
    std::getline(m_input, code);
    while (!code.empty() && (code.back() == '\r' || code.back() == ' '))
        code.pop_back();
    auto answer = client.Post("/v1/accounts/link", {{"name", name}, {"recovery_code", code}});
    code.assign(code.size(), '\0');
    if (answer.status != 200 || !answer.body.is_object() || !answer.body["user_id"].is_number_unsigned() ||
        !answer.body["credential"].is_string())
        return Failed("cannot link " + name + ": " + ServiceClient::Describe(answer));
    LocalAccount account;
    account.name = answer.body["name"].is_string() ? answer.body["name"].get<std::string>() : name;
    account.userId = answer.body["user_id"].get<std::uint64_t>();
    // Looked up before Put replaces the entry, so this is the same address the request went to.
    account.service = ServiceFor(m_list.Find(name));
    account.credential = answer.body["credential"].get<std::string>();
    // A missing or non-boolean member counts as no pass code.
    account.requiresPassCode = answer.body["requires_pass_code"].is_boolean() &&
                               answer.body["requires_pass_code"].get<bool>();
    if (!m_list.Put(account, error) || !m_list.Save(error))
        return Failed(error);
    std::printf("linked %s (user id %llu)\n", account.name.c_str(), static_cast<unsigned long long>(account.userId));
    return 0;
}

int AccountCommands::SetPassCode(const std::string& name)
{
    // Points into the list's vector. It stays valid to the end because nothing here adds or
    // removes an entry.
    LocalAccount* account = m_list.Find(name);
    if (!account)
        return Failed("this console has no account " + name);
    // Four button names from standard input, or "none" to clear the code:
    // never on the command line, where other users could read it. A code
    // that is set is changed or cleared only by whoever knows it: after the
    // new code come the current code's four buttons, or "recovery" and the
    // account's recovery code.
    std::vector<std::string> words;
    // The longest valid input is eight words, so a ninth is read to have the surplus refused
    // instead of ignored. The count is tested before the read, which keeps it from waiting for a
    // tenth; shorter input is read until the stream ends.
    for (std::string word; words.size() < 9 && m_input >> word;)
        words.push_back(word);
    // Stops at the first bad word and explains it in problem. The presses before it are already
    // added by then, so callers give up on false.
    auto readButtons = [](const std::vector<std::string>& names, nlohmann::json& presses, std::string& problem) {
        for (const auto& word : names) {
            const int value = ButtonValue(word);
            if (value == 0) {
                problem = "not a pass-code button: " + word;
                return false;
            }
            // The game's pass-code panel enters neither: black adds nothing and
            // white clears the entry, so such a code could never sign in.
            if (value == ButtonValue("black") || value == ButtonValue("white")) {
                problem = "the game cannot enter " + word + " in a pass code: use up down left right x y "
                          "left-trigger right-trigger";
                return false;
            }
            presses.push_back(value);
        }
        return true;
    };
    nlohmann::json presses = nlohmann::json::array();
    const bool clear = !words.empty() && SameName(words[0], "none");
    // Where the new code ends and the proof begins: "none recovery AB12" splits into one word and
    // two, "up up x y" into four and none.
    const std::size_t newCount = clear ? 1 : 4;
    std::string problem;
    if (words.size() < newCount)
        return Failed("give four buttons (up down left right x y left-trigger right-trigger) or none");
    if (!clear && !readButtons({words.begin(), words.begin() + 4}, presses, problem))
        return Failed(problem);
    const std::vector<std::string> proof(words.begin() + static_cast<long>(newCount), words.end());
    words.clear();
    // A null for presses asks for the code to be cleared; an array of four values sets it.
    nlohmann::json body = {{"user_id", account->userId},
                           {"credential", account->credential},
                           {"presses", clear ? nlohmann::json(nullptr) : presses}};
    // The number of words tells the two proofs apart: two for recovery, four for the current
    // buttons. With no proof the request still goes out, and the service decides whether one was
    // needed.
    if (proof.size() == 2 && SameName(proof[0], "recovery")) {
        body["recovery_code"] = proof[1];
    } else if (proof.size() == 4) {
        nlohmann::json current = nlohmann::json::array();
        if (!readButtons(proof, current, problem))
            return Failed(problem);
        body["current"] = current;
    } else if (!proof.empty()) {
        return Failed("after the new code give the current code's four buttons, or recovery and the recovery code");
    }
    ServiceClient client = Client(account);
    std::string error;
    if (!client.Usable(error))
        return Failed(error);
    auto answer = client.Post("/v1/accounts/passcode", body);
    body = nullptr;
    presses = nullptr;
    // This one refusal gets a hint on what to type; any other status but 204 is reported in the
    // service's words.
    if (answer.status == 403 && answer.body.is_object() && answer.body.value("error", "") == "pass_code_required")
        return Failed(name + " has a pass code: give the current code's four buttons after the new code, or "
                             "recovery and the recovery code");
    if (answer.status != 204)
        return Failed("cannot set the pass code of " + name + ": " + ServiceClient::Describe(answer));
    // The flag follows the service only after it has accepted the change. The code itself is not
    // stored.
    account->requiresPassCode = !clear;
    if (!m_list.Save(error))
        return Failed(error);
    std::printf(clear ? "%s has no pass code\n" : "%s now asks for its pass code\n", account->name.c_str());
    return 0;
}

int AccountCommands::List()
{
    // Twenty columns hold the largest 64-bit id, 18446744073709551615.
    for (const auto& a : m_list.Accounts())
        std::printf("%-15s %20llu %s%s%s\n", a.name.c_str(), static_cast<unsigned long long>(a.userId),
                    a.service.c_str(), a.requiresPassCode ? " pass-code" : "",
                    m_list.autoSignIn && SameName(*m_list.autoSignIn, a.name) ? " automatic-sign-in" : "");
    return 0;
}

// No request is sent, so the account stays at the service. The list also drops automatic sign-in
// if it named this account.
int AccountCommands::Remove(const std::string& name)
{
    if (!m_list.Remove(name))
        return Failed("this console has no account " + name);
    std::string error;
    if (!m_list.Save(error))
        return Failed(error);
    std::printf("removed %s from this console\n", name.c_str());
    return 0;
}

int AccountCommands::Messages(const std::string& name)
{
    LocalAccount* account = m_list.Find(name);
    if (!account)
        return Failed("this console has no account " + name);
    ServiceClient client = Client(account);
    std::string error;
    if (!client.Usable(error))
        return Failed(error);
    // The account proves itself in the header, as in "Device 42:ab12" for id 42 and credential
    // ab12. Messages are marked as read only when the setting asks for it.
    auto answer = client.Get(m_settings.markRead ? "/v1/accounts/messages?mark_read=1" : "/v1/accounts/messages",
                             "Device " + std::to_string(account->userId) + ":" + account->credential);
    if (answer.status != 200 || !answer.body.is_object() || !answer.body["messages"].is_array())
        return Failed("cannot read the messages of " + name + ": " + ServiceClient::Describe(answer));
    for (const auto& m : answer.body["messages"]) {
        // An entry without text is passed over, so one odd message does not hide the rest.
        if (!m.is_object() || !m["text"].is_string())
            continue;
        const bool read = m["read"].is_boolean() && m["read"].get<bool>();
        std::printf("%s%s\n", read ? "  " : "* ", m["text"].get<std::string>().c_str());
    }
    return 0;
}

int AccountCommands::AcceptInvite(const std::string& name)
{
    LocalAccount* account = m_list.Find(name);
    if (!account)
        return Failed("this console has no account " + name);
    ServiceClient client = Client(account);
    std::string error;
    if (!client.Usable(error))
        return Failed(error);
    auto answer =
        client.Post("/v1/invites/accept-outside", {{"user_id", account->userId}, {"credential", account->credential}});
    // The invitation must be an object, since Load takes back nothing else from the file.
    if (answer.status != 200 || !answer.body.is_object() || !answer.body["invite"].is_object())
        return Failed("no invitation accepted for " + name + ": " + ServiceClient::Describe(answer));
    nlohmann::json invite = answer.body["invite"];
    // The flags come from the local entry, so that the saved record carries them along with the
    // service's fields.
    invite["user_flags"] = account->userFlags;
    // There is room for one invitation: a newer one replaces the one before.
    m_list.acceptedInvite = invite;
    if (!m_list.Save(error))
        return Failed(error);
    std::printf("the next start joins the game %s was invited to\n", account->name.c_str());
    return 0;
}

int AccountCommands::AutoSignIn(const std::string& name)
{
    std::string error;
    // Tested before any name is looked up, and in any letter case.
    if (SameName(name, "off")) {
        m_list.autoSignIn.reset();
    } else {
        LocalAccount* account = m_list.Find(name);
        if (!account)
            return Failed("this console has no account " + name);
        // Stores the list's spelling: typing "BOB" for an account listed as "Bob" saves "Bob".
        m_list.autoSignIn = account->name;
    }
    if (!m_list.Save(error))
        return Failed(error);
    return 0;
}

} // namespace qvaccount
