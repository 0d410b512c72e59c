#pragma once

#include "core/files/FiInputFile.h"

class FiProgressListener;

// Wraps a read stream and tells a listener how far reading has got. Loaders
// build it on the stack around an open file with a minimum step of the file
// size / 100, so that progress is reported about once per percent. Neither the
// file nor the listener is owned.
class FcProgressInputFile : public FiInputFile {
public:
    FcProgressInputFile(FiInputFile* file, FiProgressListener* listener, u32 minimumStep);

    u32 GetSize() const override { return m_file->GetSize(); }
    void GetTime(FsFileTime& out) const override { m_file->GetTime(out); }
    u32 Tell() const override { return m_file->Tell(); }
    bool IsEnd() const override { return m_file->IsEnd(); }
    const FcString& GetName() const override { return m_file->GetName(); }
    bool Seek(u32 position) override { return m_file->Seek(position); }
    // Reads through the wrapped file, then reports: 100 at the end of the
    // file, else the percentage once the position has moved more than the
    // minimum step from the last one reported. A failed read reports nothing.
    bool Read(void* buffer, u32 size) override;

private:
    void Report(float percent);

    u32 m_minimumStep;
    u32 m_lastPosition = 0;
    FiInputFile* m_file;
    FiProgressListener* m_listener;
};
