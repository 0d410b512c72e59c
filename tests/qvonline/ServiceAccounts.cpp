/*
 * Builds the JSON bodies that tests send to the service and makes the account calls with them.
 * CreateAccount obtains the id and credential that the sign-in and pass code requests carry.
 * SignIn wraps one PortEntry in a SignInBody and returns the token, which Bearer turns into the
 * authorization value that Call expects.
 */
#include "tests/qvonline/ServiceAccounts.h"

#include "tests/qvonline/ServiceHttp.h"

namespace qvtest {

TestAccount CreateAccount(const std::string& url, const std::string& name)
{
    TestAccount account;
    account.name = name;
    const HttpAnswer answer = Call("POST", url + "/v1/accounts", nlohmann::json({{"name", name}}).dump());
    // Any other status, including the 0 of a request that never completed, returns the account
    // with only its name set.
    if (answer.status != 201)
        return account;
    account.userId = answer.body["user_id"].get<std::uint64_t>();
    account.credential = answer.body["credential"].get<std::string>();
    account.recoveryCode = answer.body["recovery_code"].get<std::string>();
    return account;
}

nlohmann::json PortEntry(int port, const TestAccount& account, int guest, const std::string& ticket)
{
    nlohmann::json entry = {{"port", port}, {"user_id", account.userId}, {"credential", account.credential}, {"guest", guest}};
    // Without a ticket the member is left out altogether, not sent as an empty string.
    if (!ticket.empty())
        entry["unlock_ticket"] = ticket;
    return entry;
}

nlohmann::json SignInBody(const std::vector<nlohmann::json>& ports, std::uint32_t version)
{
    return {{"title_id", 0x4d530064}, {"title_version", version}, {"services", {6, 8, 7}}, {"ports", ports}};
}

std::string SignIn(const std::string& url, const TestAccount& account, const std::string& from,
                   const std::string& ticket)
{
    const HttpAnswer answer =
        Call("POST", url + "/v1/signin", SignInBody({PortEntry(0, account, 0, ticket)}).dump(), "", from);
    // The status is tested first, so the body of an error answer, which may be null, is not
    // indexed.
    if (answer.status != 200 || !answer.body["token"].is_string())
        return "";
    return answer.body["token"].get<std::string>();
}

std::string Bearer(const std::string& token)
{
    return "Bearer " + token;
}

nlohmann::json PassCodeCheck(const std::string& url, const TestAccount& account, const std::vector<int>& presses)
{
    const nlohmann::json body = {{"user_id", account.userId}, {"credential", account.credential}, {"presses", presses}};
    const HttpAnswer answer = Call("POST", url + "/v1/passcode/check", body.dump());
    // A refusal becomes an object holding just the status, such as {"status": 403}.
    return answer.status == 200 ? answer.body : nlohmann::json({{"status", answer.status}});
}

std::string SessionBody(int publicOpen, int publicFilled, const std::string& name, int track)
{
    // The players attribute repeats publicFilled so that both counts agree: with 2 filled,
    // public_filled and players are both 2.
    return nlohmann::json({{"public_filled", publicFilled},
                           {"public_open", publicOpen},
                           {"private_filled", 0},
                           {"private_open", 0},
                           {"attributes", {{"skill", 1}, {"track", track}, {"name", name}, {"players", publicFilled}}},
                           {"data_port", 0}})
        .dump();
}

} // namespace qvtest
