/*
 * Reads the header and wave table of a wave bank, and builds whole banks from samples. A reader
 * that fetches in steps gives the first 9 bytes to HeaderSizeFromPrefix, fetches that many more,
 * then the table, and hands all of it to ParseHeader. ParseHeader checks where each wave's samples
 * lie against the file's size without touching the samples. Write produces the same layout,
 * working out the offsets before any sample is written.
 */
#include "platform/audio/WaveBankFile.h"

#include "platform/files/ByteReader.h"
#include "platform/files/ByteWriter.h"

namespace platform {

namespace {

constexpr char kMagic[4] = {'Q', 'W', 'B', 'K'};

} // namespace

// The result counts the bytes after the prefix: a name of 5 bytes gives 5 + 4 = 9, the 4 being the
// wave count. It is set even when the magic does not match, so test the return value first.
bool WaveBankFile::HeaderSizeFromPrefix(const void* prefix, std::size_t& nameAndCount)
{
    ByteReader in(prefix, kPrefixSize);
    const std::string magic = in.Text(4);
    in.U32();
    const std::uint8_t nameLength = in.U8();
    nameAndCount = static_cast<std::size_t>(nameLength) + 4;
    return in.Ok() && magic == std::string(kMagic, 4);
}

bool WaveBankFile::ParseHeader(const void* data, std::size_t size, std::uint64_t fileSize, std::string& error)
{
    name.clear();
    waves.clear();
    ByteReader in(data, size);
    if (in.Text(4) != std::string(kMagic, 4)) {
        error = "not a wave bank (no \"QWBK\")";
        return false;
    }
    const std::uint32_t version = in.U32();
    if (in.Ok() && version != kVersion) {
        error = "wave bank version " + std::to_string(version) + " (1 is read)";
        return false;
    }
    name = in.Text(in.U8());
    const std::uint32_t count = in.U32();
    if (in.Failed()) {
        error = "the wave bank's header is cut short";
        return false;
    }
    if (count > kMaxWaves || !in.Has(static_cast<std::size_t>(count) * kEntrySize)) {
        error = "wave count " + std::to_string(count) + " beyond the data";
        return false;
    }
    const std::uint64_t headerEnd = in.Position() + static_cast<std::uint64_t>(count) * kEntrySize;
    waves.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        sWave& w = waves[i];
        w.sample_rate = in.U32();
        w.channels = in.U16();
        const std::uint16_t bits = in.U16();
        w.data_offset = in.U32();
        w.data_size = in.U32();
        const std::string which = "wave " + std::to_string(i) + ": ";
        if (w.sample_rate < kMinRate || w.sample_rate > kMaxRate) {
            error = which + "sample rate " + std::to_string(w.sample_rate) + " out of range";
        } else if (w.channels != 1 && w.channels != 2) {
            error = which + std::to_string(w.channels) + " channels (1 or 2 are played)";
        } else if (bits != 16) {
            error = which + std::to_string(bits) + " bits a sample (16 are played)";
        } else if (w.data_size % (2u * w.channels) != 0) {
            // Reached only with 1 or 2 channels, so the divisor is 2 or 4 and never 0; 6 bytes of
            // stereo fail, since 6 % 4 is 2.
            error = which + "the data is not whole frames";
        } else if (w.data_offset < headerEnd ||
                   static_cast<std::uint64_t>(w.data_offset) + w.data_size > fileSize) {
            error = which + "the data lies outside the file";
        } else {
            continue;
        }
        // One bad wave rejects the bank: the table is emptied so that no half-read entries remain.
        waves.clear();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> WaveBankFile::Write(const std::string& name, const std::vector<sSource>& waves)
{
    ByteWriter out;
    out.Bytes(kMagic, 4);
    out.U32(kVersion);
    const std::string kept = name.substr(0, 255);
    out.U8(static_cast<std::uint8_t>(kept.size()));
    out.Text(kept);
    out.U32(static_cast<std::uint32_t>(waves.size()));
    // Starts just past the table: a 3-byte name and two waves give 16 + 32 = 48, and 200 bytes of
    // samples then put the second wave at 248.
    std::uint32_t offset = static_cast<std::uint32_t>(out.Size() + waves.size() * kEntrySize);
    for (const sSource& w : waves) {
        const std::uint32_t bytes = static_cast<std::uint32_t>(w.samples.size() * 2);
        out.U32(w.sample_rate);
        out.U16(w.channels);
        out.U16(16);
        out.U32(offset);
        out.U32(bytes);
        offset += bytes;
    }
    for (const sSource& w : waves) {
        for (std::int16_t s : w.samples) {
            out.U16(static_cast<std::uint16_t>(s));
        }
    }
    return out.Take();
}

} // namespace platform
