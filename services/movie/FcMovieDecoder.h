#pragma once

#include "core/CoreTypes.h"
#include "services/movie/FcMovieFile.h"

#include <string>
#include <vector>

// Our movie library's decoder: opens a movie file by its console path, tells
// its picture size and audio streams, and decodes the frame that the clock
// has reached into a 32-bit surface on request (a decoder that falls behind
// skips to the frame due). The clock is the platform's cycle counter,
// running from the open.
class FcMovieDecoder {
public:
    // Answers of DecodeNextFrame.
    static constexpr u32 kNoNewFrame = 0;
    static constexpr u32 kNewFrame = 1;
    static constexpr u32 kEndOfFile = 2;
    static constexpr u32 kFailed = 3;
    // Files larger than this are refused.
    static constexpr u32 kMaxFileSize = 64u << 20;
    // The creation option of a film that loops: once its last frame has had
    // its time it starts again from its first and never reaches its end.
    static constexpr u32 kOptionLoop = 2;

    // Null, with the reason in error, when the file is missing, unreadable
    // or no movie (missing, when given, tells the first apart). options: the
    // caller's creation options, kept.
    static FcMovieDecoder* Open(const std::string& path, u32 options, std::string& error, bool* missing = nullptr);

    u32 GetWidth() const { return m_file.width; }
    u32 GetHeight() const { return m_file.height; }
    u32 GetAudioStreamCount() const { return static_cast<u32>(m_file.audio.size()); }
    u32 GetOptions() const { return m_options; }
    u32 GetFrameCount() const { return m_file.FrameCount(); }
    const FcMovieFile::sAudioStream* GetAudioStream(u32 index) const;
    void EnableAudioStream(u32 index);
    bool IsAudioStreamEnabled(u32 index) const;

    // Paints the frame due into rows of pitch bytes (A8R8G8B8, width x
    // height) when there is a new one; once every frame has had its time,
    // the end of the file, or with kOptionLoop the first frame again; a
    // frame that cannot be decoded is a failure, and so is every call after
    // it.
    u32 DecodeNextFrame(u8* pixels, u32 pitch);
    // The game time that has passed over the movie (its frames' times added
    // up). Once a frame has brought time, the movie plays by the frames'
    // times rather than the clock since the open, so that a run whose frames
    // count a fixed step sees its films play out in the same frames every
    // time, however fast it runs; without it, by the clock.
    void Advance(float seconds);
    // The frame decoded last (-1: none yet).
    s32 GetLastFrame() const { return static_cast<s32>(m_next) - 1; }
    // Goes up each time a looping film starts again.
    u32 GetLoopCount() const { return m_loops; }

private:
    FcMovieDecoder() = default;
    // Frames whose time has come since the open.
    u64 FramesDue() const;
    // Takes whole passes of the film off the time played, so that the frame
    // due falls in the film again.
    void Rewind(u64 passes);

    FcMovieFile m_file;
    std::vector<u8> m_bytes;
    std::vector<bool> m_audioEnabled;
    u64 m_startCycles = 0;
    double m_played = 0.0;
    bool m_advanced = false;
    u32 m_options = 0;
    u32 m_next = 0;
    u32 m_loops = 0;
    bool m_failed = false;
};
