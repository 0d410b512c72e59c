#pragma once

#include "core/CoreTypes.h"
#include "platform/files/HostFile.h"

// The hard-disk cache: two large files copied once from the disc to the
// cache drive, a marker saying the copy is complete, and a file volume of
// the cache drive in front of the disc's, so that every later read tries
// the cache first. A copy that fails (a full disk) removes its partial
// file, writes no marker and adds no cache volume: the game reads from the
// disc and the next start copies again.
class qcHardDiskCache {
public:
    // The folder of the disc that holds the game's files: the content
    // folder is that folder itself.
    static constexpr const char* kDiscBasePath = "";
    static constexpr u32 kMarkerValue = 0xAABBCCDDu;
    static constexpr const char* kMarker = "z:\\cache.complete";
    static constexpr u32 kBufferSize = 1024 * 1024;
    // Three seconds in units of 100 ns.
    static constexpr u64 kTimeTolerance = 30000000ull;
    static constexpr u32 kFileCount = 2;

    struct sCachedFile {
        const char* source;
        const char* target;
        const char* folder;
    };
    static const sCachedFile kFiles[kFileCount];

    // total, transferred, two further values and four words (0), context;
    // 0 goes on.
    using ProgressCallback = u32 (*)(u64, u64, u64, u64, u32, u32, u32, u32, void*);

    enum class eOutcome {
        kComplete,    // the cache was complete: only the volume was added
        kCopied,      // both files copied, the marker written
        kCopyFailed,  // a copy failed: no marker, no volume
        kMarkerFailed // the marker could not be made: no volume
    };

    // The stage: checks the marker and the files, copies when needed (the
    // callback draws the loading screen), adds the cache volume.
    eOutcome Run(ProgressCallback callback);

    // Whether the marker's first four bytes hold the marker value.
    static bool IsMarkerValid();
    // Both files open, their 64-bit sizes are equal and their times lie
    // within three seconds either way.
    static bool IsCachedFileCurrent(const char* source, const char* target);
    // Copies in 1 MB blocks through two buffers, calling back at most every
    // 20 ms and once at the end; the target takes the source's time. False
    // when anything failed (the partial target is left for the caller).
    static bool CopyFileWithProgress(const char* source, const char* target, ProgressCallback callback,
                                     void* context);
    // A time in units of 100 ns since 1601, as the console counts.
    static u64 ToFileTimeUnits(const platform::HostFileTime& time);
    // The 2048-byte-sector block sizes the copy uses for a file of that size.
    static u32 BlockSize(u64 remaining);
};
