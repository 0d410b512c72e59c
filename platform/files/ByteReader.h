#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

// Little-endian fields read from bytes that came from outside: every read is
// bounds-checked, and the first one that would pass the end fails the
// reader, after which every read gives zero. The caller checks Ok() (or
// Failed()) once after a group of reads.
class ByteReader {
public:
    ByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(data != nullptr ? size : 0)
    {
    }

    std::uint8_t U8()
    {
        std::uint8_t v = 0;
        Take(&v, 1);
        return v;
    }
    std::uint16_t U16()
    {
        std::uint8_t b[2] = {};
        Take(b, 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t U32()
    {
        std::uint8_t b[4] = {};
        Take(b, 4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    float F32()
    {
        const std::uint32_t bits = U32();
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // count bytes as text (no terminator in the data).
    std::string Text(std::size_t count)
    {
        if (!Has(count)) {
            Fail();
            return {};
        }
        std::string text(reinterpret_cast<const char*>(m_data + m_position), count);
        m_position += count;
        return text;
    }
    // A pointer to the next count bytes, which are skipped; null (and the
    // reader failed) when they are not all there.
    const std::uint8_t* Bytes(std::size_t count)
    {
        if (!Has(count)) {
            Fail();
            return nullptr;
        }
        const std::uint8_t* at = m_data + m_position;
        m_position += count;
        return at;
    }
    bool Seek(std::size_t position)
    {
        if (m_failed || position > m_size) {
            Fail();
            return false;
        }
        m_position = position;
        return true;
    }

    bool Has(std::size_t count) const { return !m_failed && count <= m_size - m_position; }
    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_failed ? 0 : m_size - m_position; }
    std::size_t Size() const { return m_size; }
    bool Ok() const { return !m_failed; }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

private:
    void Take(void* out, std::size_t count)
    {
        if (!Has(count)) {
            Fail();
            return;
        }
        std::memcpy(out, m_data + m_position, count);
        m_position += count;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_failed = false;
};

} // namespace platform
