/*
 * Keeps a stack of normalised file names in one static array, with each successful guard object
 * owning one entry. The constructor pushes a name only if it passes every test, and the destructor
 * pops it. The static queries read the same stack, so their answers depend on which guards are
 * alive at that moment.
 */
#include "core/objectfile/FcObjectFileChain.h"

#include "core/files/FilePaths.h"
#include "platform/files/HostPaths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Only the first depth entries hold names; a pop leaves the old characters in place.
struct Chain {
    char names[FcObjectFileChain::kMaxDepth][FcObjectFileChain::kNameRoom];
    u32 depth = 0;
};

Chain& TheChain()
{
    static Chain chain;
    return chain;
}

// The normalised name in buffer; false when it does not fit.
bool Normalised(const char* name, char* buffer)
{
    // Null counts as an empty name. With room for 512, a name of 511 characters still fits with
    // its terminator.
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length >= FcObjectFileChain::kNameRoom) {
        return false;
    }
    std::memcpy(buffer, name != nullptr ? name : "", length + 1);
    NormalisePath(buffer);
    return true;
}

bool IsContentName(const char* name, std::string* why)
{
    return name != nullptr && platform::HostPaths::IsContainedName(std::string_view(name), why);
}

} // namespace

FcObjectFileChain::FcObjectFileChain(const char* name)
{
    Chain& chain = TheChain();
    char normal[kNameRoom];
    // The depth test must precede the copy below, which writes at names[depth].
    if (chain.depth == kMaxDepth || !IsContentName(name, nullptr) || !Normalised(name, normal) || Contains(normal)) {
        return;
    }
    std::memcpy(chain.names[chain.depth++], normal, kNameRoom);
    m_entered = true;
}

FcObjectFileChain::~FcObjectFileChain()
{
    // A pop removes the last entry, whichever guard asks, so guards must end in reverse order of
    // entry. A refused guard pushed nothing and must pop nothing.
    if (m_entered) {
        --TheChain().depth;
    }
}

bool FcObjectFileChain::Contains(const char* name)
{
    char normal[kNameRoom];
    if (!Normalised(name, normal)) {
        return false;
    }
    const Chain& chain = TheChain();
    for (u32 i = 0; i < chain.depth; ++i) {
        if (std::strcmp(chain.names[i], normal) == 0) {
            return true;
        }
    }
    return false;
}

u32 FcObjectFileChain::GetDepth()
{
    return TheChain().depth;
}

FcString FcObjectFileChain::Describe()
{
    FcString text;
    const Chain& chain = TheChain();
    for (u32 i = 0; i < chain.depth; ++i) {
        if (i != 0) {
            text += " -> ";
        }
        text += chain.names[i];
    }
    return text;
}

FcString FcObjectFileChain::DescribeRefusal(const char* name)
{
    const FcString shown(name != nullptr ? name : "");
    std::string why;
    if (!IsContentName(name, &why)) {
        return FcString("object file name not inside the content volumes (") + why.c_str() + "): " + shown;
    }
    char normal[kNameRoom];
    if (!Normalised(name, normal)) {
        char text[96];
        std::snprintf(text, sizeof text, "object file name longer than %u characters: ", kNameRoom - 1);
        return FcString(text) + shown;
    }
    // Tested before depth, so a repeated name in a full chain of 16 is reported as a cycle.
    if (Contains(name)) {
        return FcString("object file refers back to one being loaded: ") + Describe() + " -> " + shown;
    }
    if (GetDepth() >= kMaxDepth) {
        char text[64];
        std::snprintf(text, sizeof text, "object files nest more than %u deep: ", kMaxDepth);
        return FcString(text) + Describe() + " -> " + shown;
    }
    return FcString();
}
