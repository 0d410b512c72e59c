/*
 * Turns request bodies and two small text formats, the device authorization header and the event
 * cursors, into typed request structures. The body readers parse with JsonFields, let its getters
 * check the fields one by one, add the rules that span fields, and end in Finish, which hands the
 * recorded failure to the caller. Nested views report into the same root, so one look at
 * fields.Ok() covers them too. The output is filled along the way and may be partly set after a
 * failure, so callers may use it only when the reader returns true.
 */
#include "tools/qvonline/RequestReader.h"

#include "tools/qvonline/JsonFields.h"

#include <algorithm>
#include <cstdlib>

namespace qvonline {

namespace {

// The largest signed 64-bit value: ids are bound to SQL as signed integers, so a larger one would
// turn negative.
constexpr std::uint64_t kMaxUserId = 0x7fffffffffffffffull;
constexpr std::int64_t kMaxSlots = 16;

} // namespace

bool RequestReader::Finish(JsonFields& fields, ReadError& error)
{
    if (fields.Ok())
        return true;
    error.field = fields.FailedField();
    error.message = fields.FailedMessage();
    return false;
}

// Decodes the UTF-8 by hand and refuses malformed text as well as characters that are invisible or
// disturb the display. Empty text passes.
bool RequestReader::ShownText(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Counts the continuation bytes that the lead byte announces; 9 marks a byte that cannot
        // start a character, such as a stray continuation byte.
        const std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 9;
        if (extra == 9 || i + extra >= text.size())
            return false;
        // The mask keeps the payload bits of the lead byte: five, four or three for one, two or
        // three continuation bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms would carry a control past the checks below.
        static const std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // kLeast holds the smallest code that needs each length: C1 81 decodes to 0x41, below
        // 0x80, and is refused. Surrogates and codes above 0x10FFFF are not valid UTF-8 either.
        if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        // These marks are invisible but can change the order in which the text around them is
        // shown; U+202E, for one, makes what follows run right to left.
        const bool direction = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                               (code >= 0x2066 && code <= 0x2069);
        // U+2028 and U+2029 separate lines and paragraphs, so they could break a one-line display
        // although they are not control codes.
        if (control || direction || code == 0x2028 || code == 0x2029)
            return false;
        i += extra + 1;
    }
    return true;
}

bool RequestReader::ValidName(const std::string& name)
{
    // The empty check must come before front() and back(), which are undefined on an empty string.
    // size() counts bytes, which equals characters here because the loop below lets only ASCII
    // through.
    if (name.empty() || name.size() > 15 || name.front() == ' ' || name.back() == ' ')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Reads the list of ports and leaves it sorted by port number, whatever order the client sent. An
// empty list passes here; a caller that needs an entry checks for that itself.
bool RequestReader::Ports(JsonFields& fields, SignInRequest& out)
{
    std::vector<JsonFields> entries;
    if (!fields.Objects("ports", entries, 0, 4))
        return false;
    bool taken[4] = {};
    for (auto& entry : entries) {
        PortEntry port;
        std::uint64_t number = 0, guest = 0;
        entry.UInt("port", number, 0, 3);
        entry.UInt("user_id", port.userId, 1, kMaxUserId);
        entry.Hex("credential", port.credential, Secrets::kSecretBytes);
        entry.UInt("guest", guest, 0, 3, false);
        entry.Hex("unlock_ticket", port.unlockTicket, Secrets::kSecretBytes, false);
        // The entries report into fields, so this one check covers the five reads above. It must
        // come before taken[number], since only a checked number is sure to be 0 to 3.
        if (!fields.Ok())
            return false;
        // Two entries for port 2 fail at the second one, with a path such as "ports[1].port".
        if (taken[number])
            return fields.Fail(entry.PathOf("port"), entry.PathOf("port") + " names a port already listed");
        taken[number] = true;
        port.port = static_cast<std::uint8_t>(number);
        port.guest = static_cast<std::uint8_t>(guest);
        out.ports.push_back(std::move(port));
    }
    std::sort(out.ports.begin(), out.ports.end(), [](const PortEntry& a, const PortEntry& b) { return a.port < b.port; });
    return true;
}

bool RequestReader::SignIn(const std::string& body, SignInRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    std::uint64_t title = 0, version = 0;
    fields.UInt("title_id", title, 0, 0xffffffffu);
    fields.UInt("title_version", version, 0, 0xffffffffu);
    fields.UInts("services", out.services, 0, 8, 0, 0xffffffffu, false);
    // Change accepts an empty list, but a sign-in needs at least one port. The order matters: the
    // list is looked at only after Ports has read it without failure.
    if (fields.Ok() && Ports(fields, out) && out.ports.empty())
        fields.Fail("ports", "ports must be a list of 1 to 4 entries");
    out.titleId = static_cast<std::uint32_t>(title);
    out.titleVersion = static_cast<std::uint32_t>(version);
    return Finish(fields, error);
}

// Reads one account from the top level of the body instead of a list, and hands it on as a single
// entry so that it has the same shape as SignIn's result. The port and guest of that entry are not
// read from the request.
bool RequestReader::SilentSignIn(const std::string& body, SignInRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    std::uint64_t title = 0, version = 0;
    PortEntry port;
    fields.UInt("title_id", title, 0, 0xffffffffu);
    fields.UInt("title_version", version, 0, 0xffffffffu);
    fields.UInts("services", out.services, 0, 8, 0, 0xffffffffu, false);
    fields.UInt("user_id", port.userId, 1, kMaxUserId);
    fields.Hex("credential", port.credential, Secrets::kSecretBytes);
    out.titleId = static_cast<std::uint32_t>(title);
    out.titleVersion = static_cast<std::uint32_t>(version);
    out.ports.push_back(std::move(port));
    return Finish(fields, error);
}

bool RequestReader::Change(const std::string& body, SignInRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    if (fields.Ok())
        Ports(fields, out);
    return Finish(fields, error);
}

bool RequestReader::CreateAccount(const std::string& body, NameRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    // The limit of 64 is wider than the 15 that ValidName allows, so a name of 16 to 64 characters
    // gets the message that states the whole rule.
    if (fields.Text("name", out.name, 64) && !ValidName(out.name))
        fields.Fail("name", "name must be 1 to 15 letters, digits, blanks, '_' or '-', not starting or ending "
                            "with a blank");
    return Finish(fields, error);
}

bool RequestReader::LinkAccount(const std::string& body, NameRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    if (fields.Text("name", out.name, 64) && !ValidName(out.name))
        fields.Fail("name", "name must be 1 to 15 letters, digits, blanks, '_' or '-'");
    fields.Hex("recovery_code", out.recoveryCode, Secrets::kSecretBytes);
    return Finish(fields, error);
}

bool RequestReader::Presses(JsonFields& fields, PassCodeRequest& out)
{
    std::vector<std::uint64_t> presses;
    // Exactly four values of 1 to 255 are required, so the narrowing below loses nothing and a
    // zero is refused.
    if (!fields.UInts("presses", presses, 4, 4, 1, 255))
        return false;
    for (int i = 0; i < 4; ++i)
        out.presses[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(presses[static_cast<std::size_t>(i)]);
    return true;
}

bool RequestReader::SetPassCode(const std::string& body, PassCodeRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    fields.UInt("user_id", out.account.userId, 1, kMaxUserId);
    fields.Hex("credential", out.account.credential, Secrets::kSecretBytes);
    // An explicit null asks to remove the pass code. A body without the field goes to Presses
    // instead, which fails because the list is required, so a forgotten field cannot clear the
    // code.
    if (fields.Ok() && fields.Has("presses") && fields.IsNull("presses"))
        out.clear = true;
    else if (fields.Ok())
        Presses(fields, out);
    std::vector<std::uint64_t> current;
    // A missing optional list leaves current empty, which is how it is told apart from four given
    // values.
    if (fields.Ok() && fields.UInts("current", current, 4, 4, 1, 255, false) && !current.empty()) {
        out.hasCurrent = true;
        for (std::size_t i = 0; i < 4; ++i)
            out.current[i] = static_cast<std::uint8_t>(current[i]);
    }
    if (fields.Ok())
        fields.Hex("recovery_code", out.recoveryCode, Secrets::kSecretBytes, false);
    // Either proof may be given, or neither: hasCurrent and an empty recoveryCode tell the caller
    // which case it has.
    if (fields.Ok() && out.hasCurrent && !out.recoveryCode.empty())
        fields.Fail("recovery_code", "give the current code or the recovery code, not both");
    return Finish(fields, error);
}

bool RequestReader::CheckPassCode(const std::string& body, PassCodeRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    fields.UInt("user_id", out.account.userId, 1, kMaxUserId);
    fields.Hex("credential", out.account.credential, Secrets::kSecretBytes);
    if (fields.Ok())
        Presses(fields, out);
    return Finish(fields, error);
}

bool RequestReader::Account(const std::string& body, AccountAuth& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    fields.UInt("user_id", out.userId, 1, kMaxUserId);
    fields.Hex("credential", out.credential, Secrets::kSecretBytes);
    return Finish(fields, error);
}

// Splits at the first colon: in "Device 42:" followed by the hex credential, the prefix takes 7
// characters, the colon is at 9, and the id is the 2 digits between. Each failure gives the same
// message, whichever part was wrong.
bool RequestReader::DeviceHeader(const std::string& header, AccountAuth& out, ReadError& error)
{
    static const std::string prefix = "Device ";
    const std::size_t colon = header.find(':');
    // The test that the colon lies beyond the prefix refuses an empty id and keeps the unsigned
    // subtraction after it from wrapping. At most 19 digits always fit into 64 unsigned bits, so
    // strtoull cannot overflow; the check against kMaxUserId then cuts off the upper half.
    bool ok = header.rfind(prefix, 0) == 0 && colon != std::string::npos && colon > prefix.size() &&
              colon - prefix.size() <= 19;
    if (ok) {
        const std::string id = header.substr(prefix.size(), colon - prefix.size());
        ok = id.find_first_not_of("0123456789") == std::string::npos;
        out.userId = ok ? std::strtoull(id.c_str(), nullptr, 10) : 0;
        ok = ok && out.userId != 0 && out.userId <= kMaxUserId &&
             Secrets::FromHex(header.substr(colon + 1), Secrets::kSecretBytes, out.credential);
    }
    if (!ok) {
        error.field = "authorization";
        error.message = "authorization must be \"Device USERID:CREDENTIAL\"";
    }
    return ok;
}

bool RequestReader::Presence(const std::string& body, PresenceRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    std::uint64_t port = 0, flags = 0;
    fields.UInt("port", port, 0, 3);
    fields.UInt("flags", flags, 0, 0xffffffffu);
    // A request without a session still yields eight bytes, all zero, so the field has the same
    // length in both cases.
    if (!fields.Hex("session_id", out.sessionId, 8, false) || out.sessionId.empty())
        out.sessionId.assign(8, 0);
    out.port = static_cast<std::uint8_t>(port);
    out.flags = static_cast<std::uint32_t>(flags);
    return Finish(fields, error);
}

// Serves both making and updating a session. With create the slot counts and the attributes object
// are required; without it the client may send only what changes, and out.has records which fields
// were present.
bool RequestReader::Session(const std::string& body, bool create, SessionFields& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    // The order must match the first four indexes of SessionFields, since the loop stores by
    // position and the checks below read by name.
    static const char* const slotNames[] = {"public_filled", "public_open", "private_filled", "private_open"};
    for (int i = 0; i < 4; ++i) {
        out.has[static_cast<std::size_t>(i)] = fields.Has(slotNames[i]);
        fields.Int(slotNames[i], out.value[static_cast<std::size_t>(i)], 0, kMaxSlots, create);
    }
    JsonFields attributes;
    // Object also succeeds when an optional object is missing, so the second test keeps the block
    // from reading a view that was never filled.
    if (fields.Object("attributes", attributes, create) && fields.Has("attributes")) {
        out.has[SessionFields::Skill] = attributes.Has("skill");
        attributes.Int("skill", out.value[SessionFields::Skill], 0, 3, false);
        out.has[SessionFields::Track] = attributes.Has("track");
        attributes.Int("track", out.value[SessionFields::Track], INT32_MIN, INT32_MAX, false);
        out.has[SessionFields::Players] = attributes.Has("players");
        attributes.Int("players", out.value[SessionFields::Players], 0, kMaxSlots, false);
        out.has[SessionFields::Name] = attributes.Has("name");
        // Unlike an account name, a session name may use letters beyond ASCII; the 15 counts code
        // points, and ShownText decides what may be displayed.
        if (attributes.Text("name", out.name, 15, false) && !ShownText(out.name))
            attributes.Fail("attributes.name",
                            "attributes.name must hold no control characters and no direction overrides");
    }
    out.has[SessionFields::DataPort] = fields.Has("data_port");
    fields.Int("data_port", out.value[SessionFields::DataPort], 0, 65535, false);
    // The sum can be judged only when all four counts are present, which is sure only with create.
    // Counts of 8, 4, 2 and 2 make 16 and pass, while 8, 8, 1 and 0 make 17 and fail although each
    // is in range.
    if (fields.Ok() && create) {
        const auto& v = out.value;
        const std::int64_t total = v[0] + v[1] + v[2] + v[3];
        if (total > kMaxSlots)
            fields.Fail("public_open", "the four slot counts must add up to at most 16");
        else if (v[SessionFields::PublicOpen] + v[SessionFields::PrivateOpen] == 0)
            fields.Fail("public_open", "a session needs at least one open slot");
    }
    return Finish(fields, error);
}

bool RequestReader::Search(const std::string& body, SearchRequest& out, ReadError& error)
{
    JsonFields fields = JsonFields::Parse(body);
    std::uint64_t procedure = 0;
    if (fields.UInt("procedure", procedure, 3, 4)) {
        out.procedure = static_cast<int>(procedure);
        // Procedure 4 needs the id of a session; procedure 3 takes optional filters instead.
        if (procedure == 4) {
            fields.Hex("session_id", out.sessionId, 8);
        } else {
            // A filter sent as null counts as not given, the same as one left out.
            out.hasSkill = fields.Has("skill") && !fields.IsNull("skill");
            fields.Int("skill", out.skill, 0, 3, false);
            out.hasTrack = fields.Has("track") && !fields.IsNull("track");
            fields.Int("track", out.track, INT32_MIN, INT32_MAX, false);
            out.hasMinPlayers = fields.Has("min_players") && !fields.IsNull("min_players");
            fields.Int("min_players", out.minPlayers, 0, kMaxSlots, false);
        }
    }
    return Finish(fields, error);
}

// Reads one cursor for each port by position: "12,0,7" sets the first three and leaves the fourth
// as it was. Empty text is accepted and sets nothing.
bool RequestReader::Cursors(const std::string& after, EventCursors& out, ReadError& error)
{
    std::size_t start = 0;
    // start may equal the length after a trailing comma; letting that round run makes "5," fail on
    // its empty second item.
    for (int port = 0; port < 4 && start <= after.size() && !after.empty(); ++port) {
        std::size_t end = after.find(',', start);
        if (end == std::string::npos)
            end = after.size();
        const std::string item = after.substr(start, end - start);
        // With at most 18 digits the value fits even a signed 64-bit integer, so strtoull cannot
        // overflow.
        if (item.empty() || item.size() > 18 || item.find_first_not_of("0123456789") != std::string::npos) {
            error.field = "after";
            error.message = "after must be up to four whole numbers separated by commas";
            return false;
        }
        out.after[static_cast<std::size_t>(port)] = std::strtoull(item.c_str(), nullptr, 10);
        start = end + 1;
        if (end == after.size())
            return true;
    }
    // Text ending with its fourth item has already returned above, so non-empty text that gets
    // here has a comma after the fourth.
    if (!after.empty() && start <= after.size()) {
        error.field = "after";
        error.message = "after holds more than four cursors";
        return false;
    }
    return true;
}

} // namespace qvonline
