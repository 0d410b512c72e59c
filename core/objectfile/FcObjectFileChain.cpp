#include "core/objectfile/FcObjectFileChain.h"

#include "core/files/FilePaths.h"
#include "platform/files/HostPaths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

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
    if (chain.depth == kMaxDepth || !IsContentName(name, nullptr) || !Normalised(name, normal) || Contains(normal)) {
        return;
    }
    std::memcpy(chain.names[chain.depth++], normal, kNameRoom);
    m_entered = true;
}

FcObjectFileChain::~FcObjectFileChain()
{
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

void FcObjectFileChain::Describe(char* buffer, u32 size)
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    buffer[0] = 0;
    const Chain& chain = TheChain();
    u32 used = 0;
    for (u32 i = 0; i < chain.depth && used + 1 < size; ++i) {
        const int n = std::snprintf(buffer + used, size - used, "%s%s", i != 0 ? " -> " : "", chain.names[i]);
        if (n < 0) {
            break;
        }
        used += static_cast<u32>(n);
    }
}

FcString FcObjectFileChain::DescribeRefusal(const char* name)
{
    const FcString shown(name != nullptr ? name : "");
    std::string why;
    if (!IsContentName(name, &why)) {
        return shown + ": object file name is not a relative name inside the content volumes (" + why.c_str() + ")";
    }
    char files[256];
    Describe(files, sizeof files);
    if (Contains(name)) {
        return shown + ": object file refers back to a file that is being loaded (" + files + ")";
    }
    if (GetDepth() >= kMaxDepth) {
        return shown + ": object files nest too deeply (" + files + ")";
    }
    char normal[kNameRoom];
    if (!Normalised(name, normal)) {
        return shown + ": object file name too long";
    }
    return FcString();
}
