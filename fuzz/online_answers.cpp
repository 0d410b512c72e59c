// The online service's answers reach the http backend from the network:
// whatever the bytes, each reader either fills its record within its
// limits or refuses with a reason, and the status table gives a code. The
// first byte picks the reader; the rest is the answer.
#include "platform/online/HttpMessages.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    using namespace platform::online;
    // Without a first byte there is no reader to pick, and size - 1 below would wrap round to a
    // huge length.
    if (size == 0) {
        return 0;
    }
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string why;
    switch (data[0] % 6) {
    case 0: {
        SignInAnswer answer;
        if (HttpResponseReader::ReadSignIn(body, answer, why)) {
            Check(answer.users.size() <= kPorts);
            // A sign-in may succeed without a token, but one that is present has exactly 64
            // characters.
            Check(answer.token.empty() || answer.token.size() == 64);
            for (const SignedInUser& user : answer.users) {
                Check(user.port < kPorts && user.name.size() <= 15);
            }
        } else {
            Check(!why.empty());
        }
        break;
    }
    case 1: {
        SessionId id{};
        SessionKey key{};
        if (HttpResponseReader::ReadSessionCreated(body, id, key, why)) {
            // The top two bits of the id's first byte must be set, so that byte lies between 0xC0
            // and 0xFF.
            Check((id[0] & 0xC0) == 0xC0);
        }
        break;
    }
    case 2: {
        // Starts as kPending so that the check after a success proves the reader stored a final
        // answer.
        ePassCodeAnswer answer = ePassCodeAnswer::kPending;
        std::uint32_t wait = 0;
        std::string ticket;
        if (HttpResponseReader::ReadPassCode(body, answer, wait, ticket, why)) {
            Check(answer != ePassCodeAnswer::kPending);
            Check(answer != ePassCodeAnswer::kMatch || ticket.size() == 64);
        } else {
            Check(ticket.empty() || answer == ePassCodeAnswer::kPending);
        }
        break;
    }
    case 3: {
        std::uint32_t interval = 2000;
        std::uint32_t last[kPorts] = {};
        std::uint32_t messages = 0;
        HttpResponseReader::ReadEvents(body, interval, last, messages, why);
        // Checked whether or not the read succeeded: the starting 2000 and 0 are already in range,
        // so a refusal must not push them out.
        Check(interval >= 100 && interval <= 600000 && messages < 16);
        break;
    }
    case 4: {
        LocalAccounts accounts;
        if (HttpResponseReader::ReadAccounts(body, accounts, why)) {
            Check(accounts.accounts.size() <= 16);
            for (const LocalAccount& account : accounts.accounts) {
                Check(account.user_id != 0 && account.credential.size() == 64 && account.name.size() <= 15);
            }
        }
        break;
    }
    default: {
        // The byte that sets the status is also the first byte of the body. Statuses are even,
        // from 100 to 610: a byte of 50 gives 200, 150 gives 400. A one-byte input tests 200 with
        // an empty body.
        const long status = size > 1 ? 100 + data[1] * 2 : 200;
        const Code code = HttpResponseReader::CodeFor(status, body, static_cast<eCall>(size > 1 ? data[1] % 3 : 0));
        // The condition groups as (below 200 or from 300 up) ? ... : ..., so a 2xx status must
        // give kDone, while the others may give kDone or a negative code.
        Check(status < 200 || status >= 300 ? code < 0 || code == kDone : code == kDone);
        break;
    }
    }
    return 0;
}
