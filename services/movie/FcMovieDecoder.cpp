/*
 * Plays a movie held in memory. Open reads the whole file and lets FcMovieFile find its frames;
 * each DecodeNextFrame then asks FramesDue how far time has come and paints the newest frame due
 * from the kept bytes. Time is the cycle counter until Advance first accepts a step, and the sum
 * of the steps from then on; Rewind shifts whichever is in use.
 */
#include "services/movie/FcMovieDecoder.h"

#include "platform/files/DiskCalls.h"
#include "platform/kernel/CycleSource.h"

#include <algorithm>
#include <memory>

FcMovieDecoder* FcMovieDecoder::Open(const std::string& path, u32 options, std::string& error, bool* missing)
{
    platform::DiskCalls& calls = platform::GetDiskCalls();
    platform::DiskFile* file = calls.Open(path, platform::DiskOpenMode::Read);
    if (missing != nullptr) {
        *missing = file == nullptr;
    }
    if (file == nullptr) {
        error = path + ": cannot be opened";
        return nullptr;
    }
    const u64 size = calls.GetSize(file);
    std::unique_ptr<FcMovieDecoder> decoder(new (std::nothrow) FcMovieDecoder());
    // The limit is tested before memory is taken and before the size is narrowed to 32 bits.
    bool read = decoder != nullptr && size <= kMaxFileSize;
    if (read) {
        decoder->m_bytes.resize(static_cast<std::size_t>(size));
        u32 done = 0;
        read = size == 0 || (calls.Read(file, decoder->m_bytes.data(), static_cast<u32>(size), done) && done == size);
    }
    // Closed before the result is judged, so that no return below leaves the file open.
    calls.Close(file);
    if (!read) {
        error = path + ": cannot be read (or larger than 64 MB)";
        return nullptr;
    }
    if (!decoder->m_file.Parse(decoder->m_bytes.data(), decoder->m_bytes.size(), error)) {
        error = path + ": " + error;
        return nullptr;
    }
    decoder->m_audioEnabled.assign(decoder->m_file.audio.size(), false);
    decoder->m_options = options;
    // Taken last, so that the time spent loading does not use up frames.
    decoder->m_startCycles = platform::ReadCycles();
    return decoder.release();
}

const FcMovieFile::sAudioStream* FcMovieDecoder::GetAudioStream(u32 index) const
{
    return index < m_file.audio.size() ? &m_file.audio[index] : nullptr;
}

void FcMovieDecoder::EnableAudioStream(u32 index)
{
    if (index < m_audioEnabled.size()) {
        m_audioEnabled[index] = true;
    }
}

bool FcMovieDecoder::IsAudioStreamEnabled(u32 index) const
{
    return index < m_audioEnabled.size() && m_audioEnabled[index];
}

// Gives a count, not an index: at a rate of 25000, 0.1 s makes 2.5, cut to 2, plus 1: three frames
// due, the newest at index 2. Time is held at 0 or above because a negative value has no defined
// conversion to u64.
u64 FcMovieDecoder::FramesDue() const
{
    const double clock = static_cast<double>(platform::ReadCycles() - m_startCycles) / platform::CycleCounterRate();
    // The frame times are floats: their sum may run a hair ahead of the
    // same time on the clock, which must not show a frame early.
    const double seconds = std::max(0.0, m_advanced ? m_played - 0.0005 : clock);
    // The first frame is due at the open.
    return static_cast<u64>(seconds * m_file.rate_millihertz / 1000.0) + 1;
}

void FcMovieDecoder::Advance(float seconds)
{
    // Also turns away NaN, which fails both comparisons. The first step accepted starts from 0:
    // time already run on the cycle counter is not carried over.
    if (seconds > 0.0f && seconds < 3600.0f) {
        m_played += seconds;
        m_advanced = true;
    }
}

void FcMovieDecoder::Rewind(u64 passes)
{
    const double seconds = static_cast<double>(passes) * m_file.FrameCount() * 1000.0 / m_file.rate_millihertz;
    if (m_advanced) {
        m_played -= seconds;
    } else {
        // A later start means less time gone.
        m_startCycles += static_cast<u64>(seconds * platform::CycleCounterRate());
    }
    m_next = 0;
    // Goes up by one even when several passes are taken off at once.
    m_loops += 1;
}

u32 FcMovieDecoder::DecodeNextFrame(u8* pixels, u32 pitch)
{
    if (m_failed) {
        return kFailed;
    }
    u64 due = FramesDue();
    const u32 count = m_file.FrameCount();
    // With 50 frames and 121 due, 120 / 50 takes off 2 passes and leaves 21 due. A film without
    // frames must not reach the division.
    if ((m_options & kOptionLoop) != 0 && count != 0 && due > count) {
        // A looping film past its last frame's time starts again, as many
        // passes on as its time has gone.
        Rewind((due - 1) / count);
        due = FramesDue();
    }
    if (m_next >= count) {
        // The last frame shows for its time, then the movie has ended.
        return due > count ? kEndOfFile : kNoNewFrame;
    }
    if (due <= m_next) {
        return kNoNewFrame;
    }
    // A late caller still gets the last frame once: with 50 frames, 80 due and 10 passed, index 49
    // is painted, and the end comes with a later call.
    const u32 frame = due - 1 < count ? static_cast<u32>(due - 1) : count - 1;
    if (pixels == nullptr || !m_file.DecodeFrame(m_bytes.data(), m_bytes.size(), frame, pixels, pitch)) {
        m_failed = true;
        return kFailed;
    }
    m_next = frame + 1;
    return kNewFrame;
}
