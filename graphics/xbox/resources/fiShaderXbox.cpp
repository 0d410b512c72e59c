#include "graphics/xbox/resources/fiShaderXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/FtCountedPointer.h"

FC_DEFINE_ABSTRACT_CLASS(fiShaderXbox, FiShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(p_next_shader, FtCountedPointer<fiShaderXbox>);
}

bool fiShaderXbox::ReleaseReference()
{
    const bool last = reference_count <= 1;
    ReleaseCounted(this);
    return !last;
}

void fiShaderXbox::PostLoad()
{
    // A file may close the chain of passes on itself: the link that closes
    // the loop is cut (chains longer than kLongestChain are cut there too).
    const fiShaderXbox* seen[kLongestChain];
    u32 count = 0;
    for (fiShaderXbox* s = this; s != nullptr; s = s->p_next_shader) {
        seen[count++] = s;
        fiShaderXbox* next = s->p_next_shader;
        bool loops = count == kLongestChain;
        for (u32 i = 0; i < count && !loops; ++i) {
            loops = seen[i] == next;
        }
        if (next != nullptr && loops) {
            s->p_next_shader = nullptr;
            ReleaseCounted(next);
            break;
        }
    }
}
