#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

// What joining an online session needs: its id, its key and the host's
// address record.
struct qsSessionAddress {
    u8 session_id[8] = {};
    u8 key[16] = {};
    u8 host_address[36] = {};
};

// One named attribute of a found session, its value as unsigned decimal
// text.
struct qsSessionAttribute {
    FcString value;
    FcString name;
};

// One session a search found: online results carry its address, system-link
// results the index of the device's found session.
struct qsSessionSearchResult {
    static constexpr u8 kOnlineIndex = 255;

    // The address record of an online result; null for system link.
    const qsSessionAddress* GetAddress() const { return has_address ? &address : nullptr; }
    // The attribute's value, or null when the result has none of that name.
    const FcString* FindAttribute(const char* name) const;

    bool has_address = false;
    qsSessionAddress address;
    u8 index = kOnlineIndex;
    FcUnicodeString name;
    FcArray<qsSessionAttribute> attributes;
};
