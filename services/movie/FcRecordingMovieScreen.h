#pragma once

#include "services/movie/FiMovieScreen.h"

#include <map>
#include <string>
#include <vector>

// A movie screen that keeps its textures in memory and logs every draw
// ("draw 2"), texture and lock, for tests and for programs without a
// graphics device; it can be told to refuse textures.
class FcRecordingMovieScreen final : public FiMovieScreen {
public:
    struct sTexture {
        u32 width = 0;
        u32 height = 0;
        std::vector<u8> pixels;
        bool locked = false;
    };

    bool IsOpen() override { return m_open; }
    u32 CreateFrameTexture(u32 width, u32 height) override;
    void ReleaseFrameTexture(u32 texture) override;
    u8* LockFrameTexture(u32 texture, u32& pitch) override;
    void UnlockFrameTexture(u32 texture) override;
    void DrawTextureFullScreen(u32 texture) override;

    void SetOpen(bool open) { m_open = open; }
    // The next textures from the n-th on are refused (0: none).
    void RefuseTexturesFrom(u32 n) { m_refuseFrom = n == 0 ? 0 : m_made + n; }

    const std::vector<std::string>& GetLog() const { return m_log; }
    const std::vector<u32>& GetDraws() const { return m_draws; }
    const sTexture* FindTexture(u32 texture) const;
    std::size_t GetTextureCount() const { return m_textures.size(); }
    // The A8R8G8B8 colour of a pixel of a texture (0 when there is none).
    u32 Pixel(u32 texture, u32 x, u32 y) const;

private:
    std::map<u32, sTexture> m_textures;
    std::vector<std::string> m_log;
    std::vector<u32> m_draws;
    u32 m_next = 1;
    u32 m_made = 0;
    u32 m_refuseFrom = 0;
    bool m_open = true;
};
