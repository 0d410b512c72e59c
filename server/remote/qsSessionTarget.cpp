#include "server/remote/qsSessionTarget.h"

#include <cstdlib>

u32 qsSessionTarget::ConnectTag() const
{
    u32 tag = 0;
    for (const sAttribute& attribute : attributes) {
        if (attribute.key == "ping") {
            // strtoll: a value beyond 32 bits is cut to its low bits rather
            // than overflowing.
            tag = static_cast<u32>(std::strtoll(attribute.value.GetChars(), nullptr, 0));
        }
    }
    return tag;
}
