/*
 * Turns ARGB words into a texture object, hands it to the object file writer and destroys it
 * afterwards.
 */
#include "tools/mkcontent/common/TextureFiles.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "tools/mkcontent/common/ContentFiles.h"

#include <cstdio>

fcTextureXbox* MakeTexture(u32 width, u32 height, const std::vector<u32>& argb)
{
    // The product is taken in size_t and must match the word count, since SetImage is given the
    // sizes and the bytes together.
    if (argb.size() != static_cast<size_t>(width) * height) {
        return nullptr;
    }
    // Little-endian words: blue, green, red, alpha in memory.
    std::vector<u8> bytes;
    bytes.reserve(argb.size() * 4);
    for (u32 word : argb) {
        for (u32 k = 0; k < 4; ++k) {
            // The low byte goes first: 0x80FF4020 is stored as 20 40 FF 80.
            bytes.push_back(static_cast<u8>(word >> (8 * k)));
        }
    }
    fcTextureXbox* texture = fcTextureXbox::Create();
    if (texture != nullptr &&
        !texture->SetImage(platform::PixelFormat::A8R8G8B8, width, height, bytes.data(), static_cast<u32>(bytes.size()))) {
        // A texture that did not get its image is given up here, so the caller has nothing to
        // free.
        texture->Destroy();
        return nullptr;
    }
    return texture;
}

bool WriteTextureFile(const std::string& dir, const char* file, u32 width, u32 height, const std::vector<u32>& argb)
{
    fcTextureXbox* texture = MakeTexture(width, height, argb);
    if (texture == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", file);
        return false;
    }
    const bool ok = WriteObjectFile(dir, file, texture);
    texture->Destroy();
    return ok;
}
