#pragma once

// A generated GUI texture's texels, read from the content tree for tests of
// the pictures' shapes.
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/xbox/device/fcTextureXbox.h"

#include <string>
#include <vector>

// Texels are blue, green, red, alpha.
struct sTexels {
    u32 width = 0;
    u32 height = 0;
    std::vector<u8> bytes;

    u8 At(u32 x, u32 y, u32 channel) const { return bytes[(static_cast<size_t>(y) * width + x) * 4 + channel]; }
    u8 Alpha(u32 x, u32 y) const { return At(x, y, 3); }
    bool Clear(u32 x, u32 y) const { return Alpha(x, y) < 8; }
    bool Opaque(u32 x, u32 y) const { return Alpha(x, y) > 247; }
};

// False when the file is missing, is no texture or holds fewer texels than
// its size.
inline bool LoadTexels(const std::string& name, sTexels& out)
{
    FiObject* loaded = LoadBinaryObjectFile(name.c_str(), FiTextureImage::GetStaticClass());
    fcTextureXbox* texture = CastObject<fcTextureXbox>(loaded);
    if (texture == nullptr) {
        if (loaded != nullptr) {
            loaded->Destroy();
        }
        return false;
    }
    const fsTexture& t = texture->texture;
    out.width = t.GetWidth();
    out.height = t.GetHeight();
    const size_t size = static_cast<size_t>(out.width) * out.height * 4;
    if (t.byte_count >= size) {
        out.bytes.assign(t.texels, t.texels + size);
    }
    texture->Destroy();
    return out.bytes.size() == size;
}
