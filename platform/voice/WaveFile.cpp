/*
 * Reads and writes 16-bit mono PCM in RIFF WAVE form. The reader loads the whole file, then walks
 * its chunks until it meets the sample data, which must follow the format chunk. The writer starts
 * with a 44-byte header whose sizes are zero, appends samples, and has Flush go back to fill in
 * the sizes. Numbers pass through the byte helpers, so the little-endian file form does not depend
 * on the host's byte order.
 */
#include "platform/voice/WaveFile.h"

#include <cstring>
#include <fstream>

namespace platform::voice {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// Larger capture files than an hour of 8 kHz speech are not voice.
constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

std::uint32_t Read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// rate is both a demand and a result. It and samples are set only once the data chunk has been
// accepted, so a failed read leaves both as they were.
bool ReadMonoWave(const std::string& path, std::uint32_t& rate, std::vector<std::int16_t>& samples,
                  std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // The last read usually comes up short and fails, but gcount still tells how many bytes
    // arrived; without that test the file's tail would be lost.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kMaxFileBytes) {
            error = path + ": larger than 64 MiB";
            return false;
        }
    }
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    std::uint32_t fileRate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint8_t* head = bytes.data() + at;
        const std::uint32_t size = Read32(head + 4);
        // The loop condition guarantees the eight header bytes, so the right side cannot go below
        // zero; adding size to at instead could wrap where size_t has 32 bits.
        if (size > bytes.size() - at - 8) {
            error = path + ": a chunk runs past the end of the file";
            return false;
        }
        const std::uint8_t* body = head + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // The size test comes first because the fields read here and below reach up to byte 15
            // of the body: format tag 1 (PCM), one channel, 16 bits.
            if (size < 16 || Read16(body) != 1 || Read16(body + 2) != 1 || Read16(body + 14) != 16) {
                error = path + ": 16-bit PCM mono is wanted";
                return false;
            }
            fileRate = Read32(body + 4);
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) {
                error = path + ": the data comes before the format";
                return false;
            }
            if (rate != 0 && fileRate != rate) {
                error = path + ": " + std::to_string(fileRate) + " Hz, " + std::to_string(rate) + " Hz is wanted";
                return false;
            }
            rate = fileRate;
            // An odd last byte is dropped, as it makes no whole sample.
            samples.resize(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] = static_cast<std::int16_t>(Read16(body + 2 * i));
            }
            return true;
        }
        // Chunks are padded to an even length, and the pad byte is not counted in size: a chunk of
        // 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    error = path + ": no sample data";
    return false;
}

WaveWriter::~WaveWriter()
{
    Close();
}

// Finishes a file still open before starting the new one. If the new file cannot be made, m_file
// stays null and later Write and Flush calls do nothing.
bool WaveWriter::Open(const std::string& path, std::uint32_t rate, std::string& error)
{
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        error = path + ": cannot be written";
        return false;
    }
    std::uint8_t header[kHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, 1);
    Put32(header + 24, rate);
    Put32(header + 28, rate * 2);
    Put16(header + 32, 2);
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    m_samples = 0;
    // Set although no samples have come, so that the Flush below replaces the zero sizes and an
    // empty recording already has a valid header.
    m_dirty = true;
    std::fwrite(header, 1, kHeaderBytes, m_file);
    Flush();
    return true;
}

void WaveWriter::Write(const std::int16_t* samples, std::uint32_t count)
{
    if (m_file == nullptr) {
        return;
    }
    // Samples are converted in blocks of up to 256 through a stack buffer, so a call of any length
    // needs no allocation.
    std::uint8_t bytes[2 * 256];
    while (count > 0) {
        const std::uint32_t n = count < 256 ? count : 256;
        for (std::uint32_t i = 0; i < n; ++i) {
            Put16(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]));
        }
        std::fwrite(bytes, 2, n, m_file);
        samples += n;
        count -= n;
        m_samples += n;
    }
    m_dirty = true;
}

void WaveWriter::Flush()
{
    if (m_file == nullptr || !m_dirty) {
        return;
    }
    std::uint8_t size[4];
    // The RIFF size counts everything after its own field, 36 header bytes plus the data. For 160
    // samples it is 356, and the data size at offset 40 is 320.
    Put32(size, 36 + 2 * m_samples);
    std::fseek(m_file, 4, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    Put32(size, 2 * m_samples);
    std::fseek(m_file, 40, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    // Back to the end, or the next Write would overwrite the samples from offset 44 on.
    std::fseek(m_file, 0, SEEK_END);
    std::fflush(m_file);
    m_dirty = false;
}

// May be called repeatedly. The sample count survives closing and is reset by the next successful
// Open.
void WaveWriter::Close()
{
    if (m_file != nullptr) {
        Flush();
        std::fclose(m_file);
        m_file = nullptr;
    }
}

}  // namespace platform::voice
