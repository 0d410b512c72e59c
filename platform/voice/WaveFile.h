#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::voice {

// Reads a 16-bit PCM mono WAV file: false with why when it is not one, or
// holds no sample rate given (0: any; rate then holds the file's).
bool ReadMonoWave(const std::string& path, std::uint32_t& rate, std::vector<std::int16_t>& samples,
                  std::string& error);

// Writes a 16-bit PCM mono WAV file as samples come; the header's sizes are
// brought up to date by Flush and on closing, so that a program ended early
// leaves a file that reads.
class WaveWriter {
public:
    WaveWriter() = default;
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    bool Open(const std::string& path, std::uint32_t rate, std::string& error);
    void Write(const std::int16_t* samples, std::uint32_t count);
    void Flush();
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    std::uint32_t GetSampleCount() const { return m_samples; }

private:
    std::FILE* m_file = nullptr;
    std::uint32_t m_samples = 0;
    bool m_dirty = false;
};

}  // namespace platform::voice
