#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

class FcNetworkSessionInfo;

// The session that a joining console is to join, as the session browser
// writes it into the remote server connection: a description to join by
// address, or the name of a system-link session that a search finds.
struct qsSessionTarget {
    // Kind 255 joins the description's address; any other kind looks for a
    // found session of the name.
    static constexpr u8 kJoinByAddress = 255;

    struct sAttribute {
        FcString value;
        FcString key;
    };

    // Not owned; handed to the device's Connect.
    const FcNetworkSessionInfo* session = nullptr;
    u8 kind = kJoinByAddress;
    // Empty: nothing to join.
    FcUnicodeString name;
    // (value, key) pairs; "ping" gives the link's latency in milliseconds.
    FcArray<sAttribute> attributes;

    // The connect tag: the value of the last "ping" attribute (exactly that
    // key) as a signed number of automatic base (decimal, "0x" hexadecimal,
    // a leading "0" octal; what does not parse counts as 0); 0 without one.
    u32 ConnectTag() const;
};
