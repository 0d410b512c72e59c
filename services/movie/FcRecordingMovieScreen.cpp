/*
 * Keeps each texture as a byte vector in a map keyed by its handle. Handles count up from 1 and
 * are not reused, so a released one finds nothing. Creation, release and draw append to the log in
 * call order, while lock and unlock set a flag on the texture.
 */
#include "services/movie/FcRecordingMovieScreen.h"

u32 FcRecordingMovieScreen::CreateFrameTexture(u32 width, u32 height)
{
    ++m_made;
    // Refused calls count in m_made too: after two calls, RefuseTexturesFrom(1) sets the limit to
    // 3, so the third call and later ones return 0.
    if ((m_refuseFrom != 0 && m_made >= m_refuseFrom) || width == 0 || height == 0) {
        m_log.push_back("texture refused");
        return 0;
    }
    const u32 id = m_next++;
    sTexture& t = m_textures[id];
    t.width = width;
    t.height = height;
    t.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    m_log.push_back("texture " + std::to_string(id) + " " + std::to_string(width) + "x" + std::to_string(height));
    return id;
}

void FcRecordingMovieScreen::ReleaseFrameTexture(u32 texture)
{
    m_textures.erase(texture);
    m_log.push_back("release " + std::to_string(texture));
}

u8* FcRecordingMovieScreen::LockFrameTexture(u32 texture, u32& pitch)
{
    auto it = m_textures.find(texture);
    if (it == m_textures.end()) {
        return nullptr;
    }
    it->second.locked = true;
    pitch = it->second.width * 4;
    return it->second.pixels.data();
}

void FcRecordingMovieScreen::UnlockFrameTexture(u32 texture)
{
    auto it = m_textures.find(texture);
    if (it != m_textures.end()) {
        it->second.locked = false;
    }
}

void FcRecordingMovieScreen::DrawTextureFullScreen(u32 texture)
{
    m_draws.push_back(texture);
    m_log.push_back("draw " + std::to_string(texture));
}

const FcRecordingMovieScreen::sTexture* FcRecordingMovieScreen::FindTexture(u32 texture) const
{
    auto it = m_textures.find(texture);
    return it != m_textures.end() ? &it->second : nullptr;
}

u32 FcRecordingMovieScreen::Pixel(u32 texture, u32 x, u32 y) const
{
    const sTexture* t = FindTexture(texture);
    if (t == nullptr || x >= t->width || y >= t->height) {
        return 0;
    }
    // Rows have no padding, so pixel (1, 2) of a texture 4 wide starts at byte (2 * 4 + 1) * 4 =
    // 36.
    const u8* p = t->pixels.data() + (static_cast<std::size_t>(y) * t->width + x) * 4;
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
