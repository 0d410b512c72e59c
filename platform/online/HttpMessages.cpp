/*
 * Builds the JSON bodies of the online service's requests and turns its JSON answers into typed
 * values and result codes. The writer methods gather ports, services and session data into one
 * JSON object and return it as text. The readers pass the body through Parse, then check type and
 * range field by field with GetUnsigned and GetString, which leave the reason for a refusal in
 * why. Readers with a bool result return false at the first required field that fails. CodeFor
 * stands beside them and folds HTTP status and error body into one Code. No state is kept between
 * calls.
 */
#include "platform/online/HttpMessages.h"

#include "platform/online/AnswerFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace platform::online {

using namespace answer_fields;

using nlohmann::json;

namespace {

// Applied to names in both directions, but in different units: the readers count bytes of UTF-8,
// while Session counts UTF-16 units before encoding, so a name it sends can take up to 45 bytes.
constexpr std::size_t kMaxName = 15;

// Accepts exactly 64 lowercase hexadecimal digits. Uppercase is refused here although FromHex
// takes it, so "AB..." fails as a token, ticket or credential.
bool IsHexSecret(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

namespace answer_fields {

// With exceptions switched off, malformed or empty text gives a discarded value instead of a
// throw. That value is not an object, so the is_object() test in each reader covers broken JSON as
// well as a body of the wrong shape.
json Parse(std::string_view body)
{
    return json::parse(body.begin(), body.end(), nullptr, false);
}

// Leaves out untouched on failure, so a caller's default survives a refused field. The JSON
// library stores a negative number as signed and 5.0 as floating point; both are refused, as is an
// integer too big for 64 bits, which it parses as floating point.
bool GetUnsigned(const json& object, const char* key, std::uint64_t max, std::uint64_t& out, std::string& why)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > max) {
        why = std::string("\"") + key + "\": an unsigned number up to " + std::to_string(max) + " is wanted";
        return false;
    }
    out = it->get<std::uint64_t>();
    return true;
}

// The limit counts bytes, not characters: a name of eight two-byte letters takes 16 bytes and
// fails a limit of 15. An empty text passes, so callers that need content must test for it
// themselves.
bool GetString(const json& object, const char* key, std::size_t maxLength, std::string& out, std::string& why)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().size() > maxLength) {
        why = std::string("\"") + key + "\": a text of at most " + std::to_string(maxLength) + " bytes is wanted";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

} // namespace answer_fields

// Writes two lowercase digits per byte, high half first: 0xA7 becomes "a7". FromHex reads the same
// order back.
std::string ToHex(const std::uint8_t* bytes, std::size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return text;
}

// The text must have exactly two digits per byte, so short or long input fails before anything is
// written. A bad digit further in stops the loop with the earlier bytes already stored: "12zz"
// leaves 0x12 in the first byte and returns false. Callers should therefore decode into a scratch
// value.
bool FromHex(std::string_view text, std::uint8_t* bytes, std::size_t size)
{
    if (text.size() != size * 2) {
        return false;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // The shift binds tighter than the or, so "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

// Requests.

namespace {

// Shared by SignIn and Change, so both describe a port in the same way. Each port's account
// pointer is dereferenced unchecked and must not be null.
json PortsJson(const std::vector<HttpRequestWriter::sPort>& ports)
{
    // Starting from an explicit array makes an empty input come out as [] and not as null.
    json list = json::array();
    for (const HttpRequestWriter::sPort& p : ports) {
        json entry = {{"port", p.port},
                      {"user_id", p.account->user_id},
                      {"credential", p.account->credential},
                      {"guest", p.guest}};
        // The key is left out entirely when there is no ticket, rather than sent as an empty text.
        if (!p.unlock_ticket.empty()) {
            entry["unlock_ticket"] = p.unlock_ticket;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

json ServicesJson(const std::uint32_t* services, int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(services[i]);
    }
    return list;
}

} // namespace

std::string HttpRequestWriter::SignIn(std::uint32_t titleId, std::uint32_t titleVersion,
                                      const std::uint32_t* services, int count, const std::vector<sPort>& ports)
{
    // The library turns a braced list into an object when each element is a pair that starts with
    // a string. Adding an element of any other shape would silently turn the whole body into an
    // array.
    const json body = {{"title_id", titleId},
                       {"title_version", titleVersion},
                       {"services", ServicesJson(services, count)},
                       {"ports", PortsJson(ports)}};
    return body.dump();
}

std::string HttpRequestWriter::Change(const std::vector<sPort>& ports)
{
    return json{{"ports", PortsJson(ports)}}.dump();
}

// Carries a single account at the top level, without a port list, guest mark or unlock ticket.
std::string HttpRequestWriter::Silent(std::uint32_t titleId, std::uint32_t titleVersion,
                                      const std::uint32_t* services, int count, const LocalAccount& account)
{
    const json body = {{"title_id", titleId},
                       {"title_version", titleVersion},
                       {"services", ServicesJson(services, count)},
                       {"user_id", account.user_id},
                       {"credential", account.credential}};
    return body.dump();
}

std::string HttpRequestWriter::PassCodeCheck(const LocalAccount& account, const std::uint8_t (&presses)[4])
{
    // The four presses are numbers, so their inner braces become a JSON array in the order they
    // were entered.
    const json body = {{"user_id", account.user_id},
                       {"credential", account.credential},
                       {"presses", {presses[0], presses[1], presses[2], presses[3]}}};
    return body.dump();
}

std::string HttpRequestWriter::Presence(std::uint32_t port, std::uint32_t flags, const SessionId& session)
{
    // The session id travels as hexadecimal text, the form that ReadSessionCreated decodes.
    return json{{"port", port}, {"flags", flags}, {"session_id", ToHex(session.data(), session.size())}}.dump();
}

std::string HttpRequestWriter::Session(const SessionSlots& slots, int count, const SessionAttribute* attributes)
{
    // An explicit object, so a session without known attributes sends {} and not null. When an id
    // occurs twice, the later value overwrites the earlier one.
    json attributesJson = json::object();
    for (int i = 0; i < count; ++i) {
        const SessionAttribute& a = attributes[i];
        // The text marker bit is masked off, so an id matches its case whether or not the marker
        // is set. Ids without a case are dropped from the request.
        switch (a.id & ~kTextAttribute) {
        case 1:
            attributesJson["skill"] = a.integer;
            break;
        case 2:
            attributesJson["track"] = a.integer;
            break;
        case 3: {
            // The name as UTF-8.
            std::string name;
            // Stops at whichever comes first: the given length, 15 units or a zero unit. A null
            // text ends the loop at once and sends an empty name. The pointer test has to stay
            // ahead of the read of a.text[c].
            for (std::uint32_t c = 0; a.text != nullptr && c < a.length && c < kMaxName && a.text[c] != 0; ++c) {
                const char16_t ch = a.text[c];
                if (ch < 0x80) {
                    name += static_cast<char>(ch);
                } else if (ch < 0x800) {
                    // Two bytes for units from 0x80 to 0x7FF: 0xE9 becomes C3 A9.
                    name += static_cast<char>(0xC0 | (ch >> 6));
                    name += static_cast<char>(0x80 | (ch & 0x3F));
                } else {
                    // Three bytes for all remaining units: 0x20AC becomes E2 82 AC. Surrogate
                    // halves come through here one by one, and the bytes they give are not valid
                    // UTF-8; the error handler in the final dump deals with them.
                    name += static_cast<char>(0xE0 | (ch >> 12));
                    name += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
                    name += static_cast<char>(0x80 | (ch & 0x3F));
                }
            }
            attributesJson["name"] = json(name);
            break;
        }
        case 4:
            attributesJson["players"] = a.integer;
            break;
        default:
            break;
        }
    }
    const json body = {{"public_filled", slots.public_filled}, {"public_open", slots.public_open},
                       {"private_filled", slots.private_filled}, {"private_open", slots.private_open},
                       {"attributes", attributesJson}, {"data_port", 0}};
    // The default handler throws on invalid UTF-8. With replace, such bytes in the name become the
    // replacement character and the request is still built. The first three arguments are the
    // library's defaults: compact output, and non-ASCII characters left unescaped.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Answers.

bool HttpResponseReader::ReadSignIn(std::string_view body, SignInAnswer& out, std::string& why)
{
    // Everything is collected in a local answer and moved to out at the very end, so a refused
    // body leaves the caller's value as it was.
    const json answer = Parse(body);
    if (!answer.is_object()) {
        why = "the answer is no JSON object";
        return false;
    }
    SignInAnswer read;
    if (answer.contains("token")) {
        // An empty token is valid, and so is a missing one. The reason from GetString is replaced,
        // because its length limit alone would not tell that hexadecimal digits are required.
        if (!GetString(answer, "token", 64, read.token, why) || (!read.token.empty() && !IsHexSecret(read.token))) {
            why = "\"token\": 64 hexadecimal digits or an empty text is wanted";
            return false;
        }
    }
    std::uint64_t value = 0;
    if (answer.contains("poll_interval_ms")) {
        if (!GetUnsigned(answer, "poll_interval_ms", 600000, value, why)) {
            return false;
        }
        // Short intervals are raised to 100 ms instead of refused: 50 becomes 100, while 600001
        // has already failed the range check. Without the field the answer keeps its initial
        // interval.
        read.poll_interval_ms = static_cast<std::uint32_t>(value < 100 ? 100 : value);
    }
    const auto users = answer.find("users");
    if (users == answer.end() || !users->is_array() || users->size() > kPorts) {
        why = "\"users\": a list of at most 4 users is wanted";
        return false;
    }
    // One bit per port already answered; port 2 is bit value 4. The range check on the port comes
    // first, which keeps the shift and later uses of the number within bounds.
    std::uint32_t seen = 0;
    for (const json& user : *users) {
        SignedInUser u;
        if (!user.is_object() || !GetUnsigned(user, "port", kPorts - 1, value, why)) {
            why = "\"users\": " + why;
            return false;
        }
        u.port = static_cast<std::uint32_t>(value);
        if ((seen & (1u << u.port)) != 0) {
            why = "\"users\": a port answered twice";
            return false;
        }
        seen |= 1u << u.port;
        if (!GetUnsigned(user, "user_id", UINT64_MAX, u.user_id, why) ||
            !GetString(user, "name", kMaxName, u.name, why) ||
            !GetUnsigned(user, "user_flags", 0xFFFFFFFFu, value, why)) {
            // The prefix gives the reason a path, for example "users": "name": a text of at most
            // 15 bytes is wanted.
            why = "\"users\": " + why;
            return false;
        }
        u.user_flags = static_cast<std::uint32_t>(value);
        if (!GetUnsigned(user, "result", 0xFFFFFFFFu, value, why)) {
            why = "\"users\": " + why;
            return false;
        }
        u.result = CodeOf(static_cast<std::uint32_t>(value));
        read.users.push_back(std::move(u));
    }
    out = std::move(read);
    return true;
}

bool HttpResponseReader::ReadSessionCreated(std::string_view body, SessionId& id, SessionKey& key, std::string& why,
                                            std::uint32_t* expiresSeconds)
{
    // id and key are assigned together after the last check, so the caller never gets one without
    // the other, nor a half-decoded value from FromHex.
    const json answer = Parse(body);
    std::string idText;
    std::string keyText;
    if (!answer.is_object() || !GetString(answer, "session_id", 16, idText, why) ||
        !GetString(answer, "session_key", 32, keyText, why)) {
        if (!answer.is_object()) {
            why = "the answer is no JSON object";
        }
        return false;
    }
    SessionId readId;
    SessionKey readKey;
    // GetString only capped the length; FromHex demands the exact one. The two top bits of the
    // first byte must both be set, so an id starting with "c1" passes and one starting with "81"
    // is refused.
    if (!FromHex(idText, readId.data(), readId.size()) || (readId[0] & 0xC0) != 0xC0) {
        why = "\"session_id\": 16 hexadecimal digits of an online session id are wanted";
        return false;
    }
    if (!FromHex(keyText, readKey.data(), readKey.size())) {
        why = "\"session_key\": 32 hexadecimal digits are wanted";
        return false;
    }
    std::uint64_t expires = 0;
    if (answer.contains("expires_in_s") && !GetUnsigned(answer, "expires_in_s", 86400, expires, why)) {
        return false;
    }
    id = readId;
    key = readKey;
    // A missing or zero expiry leaves the caller's number alone, so the caller should set a
    // default before the call.
    if (expiresSeconds != nullptr && expires != 0) {
        *expiresSeconds = static_cast<std::uint32_t>(expires);
    }
    return true;
}

bool HttpResponseReader::ReadPassCode(std::string_view body, ePassCodeAnswer& answer, std::uint32_t& waitSeconds,
                                      std::string& ticket, std::string& why)
{
    const json read = Parse(body);
    std::string result;
    if (!read.is_object() || !GetString(read, "result", 8, result, why)) {
        why = read.is_object() ? why : "the answer is no JSON object";
        return false;
    }
    std::uint64_t value = 0;
    // Wait and ticket are reset before the result is looked at, so values from an earlier try
    // cannot outlive this one. The wait is filled only for "locked" and the ticket only for
    // "match".
    waitSeconds = 0;
    ticket.clear();
    if (result == "match") {
        // The ticket is read straight into the caller's string, so it must be cleared again when
        // it turns out not to be a proper secret.
        if (!GetString(read, "unlock_ticket", 64, ticket, why) || !IsHexSecret(ticket)) {
            ticket.clear();
            why = "\"unlock_ticket\": 64 hexadecimal digits are wanted";
            return false;
        }
        answer = ePassCodeAnswer::kMatch;
    } else if (result == "wrong" || result == "none") {
        answer = ePassCodeAnswer::kWrong;
    } else if (result == "locked") {
        // A locked answer has to say how long to wait, up to 86400 seconds; without that number
        // the whole answer is refused.
        if (!GetUnsigned(read, "retry_after_s", 86400, value, why)) {
            return false;
        }
        waitSeconds = static_cast<std::uint32_t>(value);
        answer = ePassCodeAnswer::kLocked;
    } else {
        why = "\"result\": match, wrong, locked or none is wanted";
        return false;
    }
    return true;
}

bool HttpResponseReader::ReadEvents(std::string_view body, std::uint32_t& pollIntervalMs,
                                    std::uint32_t (&last)[kPorts], std::uint32_t& messagePorts, std::string& why)
{
    // For callers that want only the message ports: the friend and mute masks are still computed,
    // then dropped.
    std::uint32_t friendPorts = 0;
    std::uint32_t mutePorts = 0;
    return ReadEvents(body, pollIntervalMs, last, messagePorts, friendPorts, mutePorts, why);
}

bool HttpResponseReader::ReadEvents(std::string_view body, std::uint32_t& pollIntervalMs,
                                    std::uint32_t (&last)[kPorts], std::uint32_t& messagePorts,
                                    std::uint32_t& friendPorts, std::uint32_t& mutePorts, std::string& why)
{
    const json read = Parse(body);
    if (!read.is_object()) {
        why = "the answer is no JSON object";
        return false;
    }
    std::uint64_t value = 0;
    if (read.contains("poll_interval_ms")) {
        if (!GetUnsigned(read, "poll_interval_ms", 600000, value, why)) {
            return false;
        }
        pollIntervalMs = static_cast<std::uint32_t>(value < 100 ? 100 : value);
    }
    const auto ports = read.find("ports");
    if (ports == read.end() || !ports->is_array() || ports->size() > kPorts) {
        why = "\"ports\": a list of at most 4 ports is wanted";
        return false;
    }
    // The three masks start from zero and describe this answer alone. Entries of last are
    // different: a port that is not listed keeps its earlier number.
    messagePorts = 0;
    friendPorts = 0;
    mutePorts = 0;
    for (const json& port : *ports) {
        std::uint64_t number = 0;
        std::uint64_t highest = 0;
        if (!port.is_object() || !GetUnsigned(port, "port", kPorts - 1, number, why) ||
            !GetUnsigned(port, "last", 0xFFFFFFFFu, highest, why)) {
            why = "\"ports\": " + why;
            return false;
        }
        // The number was checked against kPorts - 1 above, which makes it valid as an index here
        // and as a shift count below.
        last[number] = static_cast<std::uint32_t>(highest);
        const auto events = port.find("events");
        if (events == port.end() || !events->is_array() || events->size() > 100) {
            why = "\"ports\": \"events\": a list of at most 100 events is wanted";
            return false;
        }
        for (const json& event : *events) {
            std::string kind;
            if (!event.is_object() || !GetString(event, "kind", 32, kind, why)) {
                why = "\"events\": " + why;
                return false;
            }
            // Several events of one kind on a port set the same bit once: two messages for port 1
            // give a mask of 2. Unknown kinds are skipped without an error.
            if (kind == "message") {
                messagePorts |= 1u << number;
            } else if (kind == "friends" || kind == "invite") {
                friendPorts |= 1u << number;
            } else if (kind == "mutes") {
                mutePorts |= 1u << number;
            }
        }
    }
    return true;
}

// Returns -1 when the body gives no usable wait, which keeps a real wait of 0 distinct. Waits
// above 86400000 ms, one day, count as unusable too.
long long HttpResponseReader::ReadRetryAfterMs(std::string_view body)
{
    const json read = Parse(body);
    if (!read.is_object()) {
        return -1;
    }
    const auto wait = read.find("retry_after_ms");
    if (wait == read.end() || !wait->is_number_unsigned() || wait->get<std::uint64_t>() > 86400000u) {
        return -1;
    }
    return static_cast<long long>(wait->get<std::uint64_t>());
}

bool HttpResponseReader::ReadAccounts(std::string_view text, LocalAccounts& out, std::string& why)
{
    // The format text is checked first, so some other JSON file is turned away with a clear
    // reason. The list is built in a local and moved out only on success.
    const json file = Parse(text);
    std::string format;
    if (!file.is_object() || !GetString(file, "format", 64, format, why) || format != "quintavale-online-accounts") {
        why = "not an online account list (\"format\": \"quintavale-online-accounts\" is wanted)";
        return false;
    }
    LocalAccounts read;
    const auto accounts = file.find("accounts");
    if (accounts == file.end() || !accounts->is_array() || accounts->size() > static_cast<std::size_t>(kMaxAccounts)) {
        why = "\"accounts\": a list of at most 16 accounts is wanted";
        return false;
    }
    for (const json& entry : *accounts) {
        LocalAccount account;
        std::uint64_t flags = 0;
        // One bad entry refuses the whole list. GetString lets an empty name through and
        // GetUnsigned a zero id, hence the extra tests for both.
        if (!entry.is_object() || !GetString(entry, "name", kMaxName, account.name, why) || account.name.empty() ||
            !GetUnsigned(entry, "user_id", UINT64_MAX, account.user_id, why) || account.user_id == 0 ||
            !GetString(entry, "credential", 64, account.credential, why) || !IsHexSecret(account.credential)) {
            why = "\"accounts\": each needs a name, a user id and a credential of 64 hexadecimal digits";
            return false;
        }
        const auto required = entry.find("requires_pass_code");
        // Only a JSON true sets this; a missing field, a number or the text "true" counts as
        // false.
        account.requires_pass_code = required != entry.end() && required->is_boolean() && required->get<bool>();
        // Optional and lenient: flags that are not a fitting number leave the account's initial
        // value and do not refuse the list.
        if (entry.contains("user_flags") && GetUnsigned(entry, "user_flags", 0xFFFFFFFFu, flags, why)) {
            account.user_flags = static_cast<std::uint32_t>(flags);
        }
        read.accounts.push_back(std::move(account));
    }
    const auto automatic = file.find("auto_sign_in");
    // Taken as written, without matching it against the accounts just read.
    if (automatic != file.end() && automatic->is_string()) {
        read.auto_sign_in = automatic->get<std::string>();
    }
    const auto invite = file.find("accepted_invite");
    if (invite != file.end() && invite->is_object()) {
        std::uint64_t value = 0;
        std::string from;
        std::string session;
        // A faulty invite never fails the file. The fields are filled in turn, so a later failure
        // can leave earlier ones set; has_invite alone tells whether the invite is complete. why
        // may also hold text although the method returns true.
        if (GetUnsigned(*invite, "user_id", UINT64_MAX, read.invite.accepted_user_id, why) &&
            GetUnsigned(*invite, "from_id", UINT64_MAX, read.invite.inviter.user_id, why) &&
            GetString(*invite, "from_name", kMaxName, from, why) &&
            GetString(*invite, "session_id", 16, session, why) &&
            FromHex(session, read.invite.inviter.session_id.data(), read.invite.inviter.session_id.size())) {
            // A shorter name is padded with zeros. The last byte of the array is never written, so
            // it keeps its initial value.
            std::strncpy(read.invite.inviter.name, from.c_str(), sizeof(read.invite.inviter.name) - 1);
            if (GetUnsigned(*invite, "user_flags", 0xFFFFFFFFu, value, why)) {
                read.invite.accepted_user_flags = static_cast<std::uint32_t>(value);
            }
            if (GetUnsigned(*invite, "title_id", 0xFFFFFFFFu, value, why)) {
                read.invite.inviter.title_id = static_cast<std::uint32_t>(value);
            }
            read.has_invite = true;
        }
    }
    out = std::move(read);
    return true;
}

std::string HttpResponseReader::ReadUpdateUrl(std::string_view body)
{
    const json answer = Parse(body);
    std::string url;
    std::string why;
    // A missing, overlong or unsuitable address gives an empty string, so the caller has one case
    // to test.
    if (!answer.is_object() || !answer.contains("update_url") || !GetString(answer, "update_url", 1024, url, why)) {
        return std::string();
    }
    // It is shown to the player: no control characters, no other schemes.
    const bool printable = std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 0x7F; });
    if (!printable || (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)) {
        return std::string();
    }
    return url;
}

// Success is decided by status alone, without parsing the body. Otherwise a session error number
// in the body outranks the status, and the error word matters only for 409.
Code HttpResponseReader::CodeFor(long status, std::string_view body, eCall call)
{
    if (status >= 200 && status < 300) {
        return kDone;
    }
    const json error = Parse(body);
    std::string word;
    if (error.is_object()) {
        const auto it = error.find("error");
        if (it != error.end() && it->is_string()) {
            word = it->get<std::string>();
        }
        const auto session = error.find("session_error");
        // Only session calls look at this number. A value of 5 gives kSessionErrorBase + 5, even
        // with a status such as 503; above 0xFF it is ignored and the status decides.
        if (call == eCall::kSession && session != error.end() && session->is_number_unsigned() &&
            session->get<std::uint64_t>() <= 0xFF) {
            return kSessionErrorBase + static_cast<Code>(session->get<std::uint64_t>());
        }
    }
    switch (status) {
    case 426:
        return kUpdateRequired;
    case 429:
    case 503:
        return kServersTooBusy;
    case 409:
        // A 409 without an error word, or with a body that is no JSON, still counts as signed in
        // elsewhere; any other word makes it a plain failure.
        return word == "signed_in_elsewhere" || word.empty() ? kSignedInElsewhere : kFailure;
    case 401:
        // The same status means different things by call: during sign-in the account was refused,
        // afterwards the existing sign-in no longer holds.
        return call == eCall::kSignIn ? kInvalidUser : kConnectionLost;
    case 403:
        return call == eCall::kSignIn ? kInvalidUser : kFailure;
    default:
        // Remaining server errors such as 500 are treated like 503, while 404, redirects and a
        // status of 0 end as a failure.
        return status >= 500 ? kServersTooBusy : kFailure;
    }
}

} // namespace platform::online
