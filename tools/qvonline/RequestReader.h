#pragma once

#include "tools/qvonline/ServiceRequests.h"

#include <string>

namespace qvonline {

class JsonFields;

// Reads and checks each request of the service from its body (or query)
// before anything touches the database: types, ranges, counts and the rules
// across fields. A false answer names the field at fault.
class RequestReader {
public:
    static bool SignIn(const std::string& body, SignInRequest& out, ReadError& error);
    static bool SilentSignIn(const std::string& body, SignInRequest& out, ReadError& error);
    static bool Change(const std::string& body, SignInRequest& out, ReadError& error);
    static bool CreateAccount(const std::string& body, NameRequest& out, ReadError& error);
    static bool LinkAccount(const std::string& body, NameRequest& out, ReadError& error);
    static bool SetPassCode(const std::string& body, PassCodeRequest& out, ReadError& error);
    static bool CheckPassCode(const std::string& body, PassCodeRequest& out, ReadError& error);
    static bool Account(const std::string& body, AccountAuth& out, ReadError& error);
    // "Device USERID:HEX" of an Authorization header.
    static bool DeviceHeader(const std::string& header, AccountAuth& out, ReadError& error);
    static bool Presence(const std::string& body, PresenceRequest& out, ReadError& error);
    // create: every count required; change: any subset.
    static bool Session(const std::string& body, bool create, SessionFields& out, ReadError& error);
    static bool Search(const std::string& body, SearchRequest& out, ReadError& error);
    static bool Cursors(const std::string& after, EventCursors& out, ReadError& error);

    // An account name: 1 to 15 of letters, digits, blank, '_' and '-', not
    // starting or ending with a blank.
    static bool ValidName(const std::string& name);
    // Text that other players are shown as it is: well-formed UTF-8 with no
    // control character (C0, DEL, C1), no direction override or isolate, no
    // line or paragraph separator.
    static bool ShownText(const std::string& text);

private:
    static bool Ports(JsonFields& fields, SignInRequest& out);
    static bool Presses(JsonFields& fields, PassCodeRequest& out);
    static bool Finish(JsonFields& fields, ReadError& error);
};

} // namespace qvonline
