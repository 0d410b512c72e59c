#pragma once

#include "core/CoreTypes.h"

// A file's calendar time (last write), 7 bytes when stored: year, month, day,
// hour, minute, second.
struct FsFileTime {
    u16 year = 0;
    u8 month = 0;
    u8 day = 0;
    u8 hour = 0;
    u8 minute = 0;
    u8 second = 0;
};

// True when a is strictly earlier than b, field by field from the year down.
bool IsEarlierTime(const FsFileTime& a, const FsFileTime& b);
