/*
 * Gathers written bytes in a fixed buffer and passes them to the device in blocks. Write fills the
 * buffer, Seek and Close empty it through WriteOut, and a failed device write sets m_failed, which
 * stays set for the life of the object.
 */
#include "services/disk/fcDiskOutputFileXbox.h"

#include <cstdio>
#include <cstring>

fcDiskOutputFileXbox::fcDiskOutputFileXbox(platform::DiskCalls& calls, platform::DiskFile* file, const FcString& name)
    : m_calls(calls), m_file(file), m_name(name)
{
}

fcDiskOutputFileXbox::~fcDiskOutputFileXbox()
{
    if (m_closed) {
        return;
    }
    // Earlier failures were answered by Write or Seek; only a failure of this
    // last write-out would go unseen.
    const bool failedBefore = m_failed;
    if (!Close() && !failedBefore) {
        std::fprintf(stderr, "error: could not write \"%s\": the end of the file is lost\n", m_name.GetChars());
    }
}

bool fcDiskOutputFileXbox::Write(const void* data, u32 size)
{
    // Subtracting from the maximum avoids an overflow in the test itself: at position 0xFFFFFFF0 a
    // write of 15 bytes passes and one of 16 is refused.
    if (m_failed || m_closed || size > 0xFFFFFFFFu - m_position) {
        return false;
    }
    const u8* in = static_cast<const u8*>(data);
    while (size > 0) {
        const u32 room = kBufferSize - m_buffered;
        const u32 count = size < room ? size : room;
        std::memcpy(m_buffer + m_buffered, in, count);
        m_buffered += count;
        in += count;
        size -= count;
        m_position += count;
        // Overwriting after a seek back leaves the size alone: size 100, seek to 40, write 10
        // gives position 50 and size 100.
        if (m_position > m_size) {
            m_size = m_position;
        }
        // Emptying a full buffer at once keeps room above zero on the next pass. 40000 bytes into
        // an empty buffer send 32768 and leave 7232 buffered.
        if (m_buffered == kBufferSize && !WriteOut()) {
            return false;
        }
    }
    return true;
}

bool fcDiskOutputFileXbox::Seek(u32 position)
{
    // Buffered bytes belong at the old file pointer, so they go out before it moves. m_failed
    // needs its own test because WriteOut answers true for an empty buffer even after a failure.
    if (m_closed || !WriteOut() || m_failed) {
        return false;
    }
    const u32 target = position < m_size ? position : m_size;
    const s64 moved = m_calls.SetPointer(m_file, target);
    if (moved < 0) {
        return false;
    }
    m_position = static_cast<u32>(moved);
    return moved == target;
}

bool fcDiskOutputFileXbox::Close()
{
    if (m_closed) {
        return !m_failed;
    }
    // The result can be dropped because a failure is kept in m_failed, which then holds back the
    // commit.
    WriteOut();
    if (!m_failed && !m_calls.Commit(m_file)) {
        m_failed = true;
    }
    m_calls.Close(m_file);
    m_file = nullptr;
    m_closed = true;
    return !m_failed;
}

bool fcDiskOutputFileXbox::WriteOut()
{
    if (m_buffered == 0) {
        return true;
    }
    const u32 count = m_buffered;
    m_buffered = 0;
    if (m_failed) {
        return false;
    }
    u32 done = 0;
    if (!m_calls.Write(m_file, m_buffer, count, done) || done != count) {
        m_failed = true;
        return false;
    }
    return true;
}
