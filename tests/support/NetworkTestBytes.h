#pragma once

// Bytes of network messages for tests: what a message holds, and golden bytes
// written as hex text ("0E 00 48").
#include "services/network/FcNetworkMessage.h"

#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<u8> BytesOf(const FcNetworkMessage& message)
{
    return std::vector<u8>(message.GetData(), message.GetData() + message.GetSize());
}

// Hex pairs separated by blanks; "*N" after a pair repeats it N times in all.
inline std::vector<u8> HexBytes(const std::string& text)
{
    std::vector<u8> bytes;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        if (text[at] == '*') {
            size_t end = at + 1;
            const unsigned long n = std::strtoul(text.c_str() + end, nullptr, 10);
            while (end < text.size() && text[end] != ' ') {
                ++end;
            }
            const u8 last = bytes.back();
            bytes.insert(bytes.end(), n - 1, last);
            at = end;
            continue;
        }
        bytes.push_back(static_cast<u8>(std::strtoul(text.substr(at, 2).c_str(), nullptr, 16)));
        at += 2;
    }
    return bytes;
}
