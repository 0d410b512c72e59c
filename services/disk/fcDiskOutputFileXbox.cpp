#include "services/disk/fcDiskOutputFileXbox.h"

#include <cstdio>
#include <cstring>
#include <new>

fcDiskOutputFileXbox* fcDiskOutputFileXbox::Open(const std::string& hostPath, const FcString& name)
{
    fcDiskOutputFileXbox* file = new (std::nothrow) fcDiskOutputFileXbox(name);
    if (file == nullptr) {
        return nullptr;
    }
    if (!file->m_file.Open(hostPath, platform::HostFile::Mode::Write)) {
        file->m_closed = true;
        delete file;
        return nullptr;
    }
    return file;
}

fcDiskOutputFileXbox::~fcDiskOutputFileXbox()
{
    if (m_closed) {
        return;
    }
    // Earlier failures were answered by Write or Seek; only a failure of this
    // last write-out would go unseen.
    const bool stored = WriteOut();
    m_file.Close();
    m_closed = true;
    if (!stored) {
        std::fprintf(stderr, "error: could not write \"%s\": the end of the file is lost\n", m_name.GetChars());
    }
}

bool fcDiskOutputFileXbox::Write(const void* data, u32 size)
{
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
        if (m_position > m_size) {
            m_size = m_position;
        }
        if (m_buffered == kBufferSize && !WriteOut()) {
            return false;
        }
    }
    return true;
}

bool fcDiskOutputFileXbox::Seek(u32 position)
{
    if (m_closed || !WriteOut() || m_failed) {
        return false;
    }
    const u32 target = position < m_size ? position : m_size;
    if (!m_file.Seek(target)) {
        return false;
    }
    m_position = target;
    return true;
}

bool fcDiskOutputFileXbox::Close()
{
    if (m_closed) {
        return !m_failed;
    }
    WriteOut();
    m_file.Close();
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
    ++m_deviceWrites;
    if (!m_file.Write(m_buffer, count)) {
        m_failed = true;
        return false;
    }
    return true;
}
