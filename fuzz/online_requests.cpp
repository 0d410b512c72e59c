// Requests to the online service come from anywhere. Whatever the bytes,
// reading one ends, either fails naming a field or succeeds with every value
// inside its range; nothing throws.
#include "tools/qvonline/RequestReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qvonline;

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

// Holds for both a sign-in and a change. An empty port list passes here, since only the sign-in
// case insists on at least one port.
void CheckPorts(const SignInRequest& request)
{
    Expect(request.ports.size() <= 4);
    for (const auto& port : request.ports) {
        Expect(port.port <= 3 && port.guest <= 3 && port.userId != 0);
        Expect(port.credential.size() == Secrets::kSecretBytes);
        Expect(port.unlockTicket.empty() || port.unlockTicket.size() == Secrets::kSecretBytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadError error;
    // Each case stores its reader's result here, because the check after the switch judges them
    // all by it.
    bool ok = false;
    switch (data[0] % 12) {
    case 0: {
        SignInRequest r;
        ok = RequestReader::SignIn(body, r, error);
        if (ok) {
            CheckPorts(r);
            Expect(!r.ports.empty() && r.services.size() <= 8);
        }
        break;
    }
    case 1: {
        SignInRequest r;
        // The assignment inside the condition is intended: it keeps the result for the final check
        // and looks at the record only after a success.
        if ((ok = RequestReader::Change(body, r, error)))
            CheckPorts(r);
        break;
    }
    case 2: {
        SignInRequest r;
        ok = RequestReader::SilentSignIn(body, r, error);
        break;
    }
    case 3: {
        NameRequest r;
        if ((ok = RequestReader::CreateAccount(body, r, error)))
            Expect(RequestReader::ValidName(r.name) && r.name.size() <= 15);
        break;
    }
    case 4: {
        NameRequest r;
        if ((ok = RequestReader::LinkAccount(body, r, error)))
            Expect(r.recoveryCode.size() == Secrets::kSecretBytes);
        break;
    }
    case 5: {
        PassCodeRequest r;
        // The test of r.clear stands outside the assignment, so ok still holds the reader's own
        // result. Presses are looked at only when the request does not clear the code.
        if ((ok = RequestReader::SetPassCode(body, r, error)) && !r.clear)
            for (auto press : r.presses)
                Expect(press != 0);
        break;
    }
    case 6: {
        PassCodeRequest r;
        ok = RequestReader::CheckPassCode(body, r, error);
        break;
    }
    case 7: {
        PresenceRequest r;
        if ((ok = RequestReader::Presence(body, r, error)))
            Expect(r.port <= 3 && r.sessionId.size() == 8);
        break;
    }
    case 8:
    case 9: {
        SessionFields r;
        // One reader serves both cases: a first byte of 8 or 20 reads a creation, 9 or 21 the
        // other form.
        const bool create = data[0] % 12 == 8;
        if ((ok = RequestReader::Session(body, create, r, error))) {
            for (int f = 0; f < 4; ++f)
                Expect(r.value[static_cast<std::size_t>(f)] >= 0 && r.value[static_cast<std::size_t>(f)] <= 16);
            // Each count may reach 16 alone, but a creation also limits their sum: 8, 8, 0, 0
            // passes and 8, 8, 1, 0 aborts.
            if (create)
                Expect(r.value[0] + r.value[1] + r.value[2] + r.value[3] <= 16);
        }
        break;
    }
    case 10: {
        SearchRequest r;
        // Procedure 3 is the one search accepted without an eight-byte session id.
        if ((ok = RequestReader::Search(body, r, error)))
            Expect(r.procedure == 3 || r.sessionId.size() == 8);
        break;
    }
    default: {
        // Remainder 11 sends the same text through two readers. Only the cursors' result goes into
        // ok, yet both share error, so after refused cursors it must still name a field once the
        // second call is done.
        EventCursors cursors;
        ok = RequestReader::Cursors(body, cursors, error);
        AccountAuth account;
        RequestReader::DeviceHeader(body, account, error);
        break;
    }
    }
    Expect(ok || !error.field.empty());
    return 0;
}
