/*
 * Brings two files from d: to z: when needed and then puts a file volume for the cache at the head
 * of the volume list. Run drives it: the marker and both file pairs are checked first, and if one
 * check fails both files are copied again. The old marker goes before the first copy and the new
 * one is written after the last, so a run cut off in between leaves no marker and the next one
 * starts over. The time stamped on each copy is what the later check compares. State passes
 * between runs only through the files on disk.
 */
#include "client/app/qcHardDiskCache.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "gui/qcLoadingScreen.h"
#include "platform/files/DiskCalls.h"
#include "platform/files/HostPaths.h"

#include <chrono>
#include <memory>
#include <new>
#include <string>

const qcHardDiskCache::sCachedFile qcHardDiskCache::kFiles[kFileCount] = {
    {"d:\\audio\\effects.xwb", "z:\\audio\\effects.xwb", "z:\\audio"},
    {"d:\\graphics\\gui.fab", "z:\\graphics\\gui.fab", "z:\\graphics"},
};

namespace {

constexpr u32 kSector = 2048;
constexpr u32 kCacheLocation = 9;

// Days from 1601-01-01 to the civil date (proleptic Gregorian).
s64 DaysFrom1601(s64 year, u32 month, u32 day)
{
    // Years are counted from March, so a leap day falls at the end of its year and January and
    // February belong to the year before. For 1601-01-01 the year becomes 1600, era 4, yoe 0, doy
    // 306, days1970 -134774, and the result 0.
    year -= month <= 2 ? 1 : 0;
    const s64 era = (year >= 0 ? year : year - 399) / 400;
    const s64 yoe = year - era * 400;
    // month is unsigned, so adding -3 wraps round to month - 3; March gives 0 and February, with
    // +9, gives 11.
    const s64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const s64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const s64 days1970 = era * 146097 + doe - 719468;
    return days1970 + 134774;  // 1601-01-01 lies 134774 days before 1970-01-01
}

// An open file that closes itself.
struct sOpenFile {
    // Owned by this struct; code that closes the file early must set it to null, or the destructor
    // closes it a second time.
    platform::DiskFile* file = nullptr;
    ~sOpenFile()
    {
        if (file != nullptr) {
            platform::GetDiskCalls().Close(file);
        }
    }
};

bool HostPathOf(const char* consolePath, std::string& hostPath)
{
    return platform::HostPaths::ToHostPath(consolePath, hostPath);
}

}  // namespace

u64 qcHardDiskCache::ToFileTimeUnits(const platform::HostFileTime& time)
{
    const s64 days = DaysFrom1601(time.year, time.month, time.day);
    const s64 seconds = days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
    return static_cast<u64>(seconds) * 10000000ull;
}

u32 qcHardDiskCache::BlockSize(u64 remaining)
{
    u64 block = remaining < kBufferSize ? remaining : kBufferSize;
    // Rounds up to whole sectors: 5000 bytes left give 6144, and 0 gives 0. The loop below keeps
    // the result within the buffer should its size not be a multiple of the sector.
    block = (block + kSector - 1) / kSector * kSector;
    while (block > kBufferSize) {
        block -= kSector;
    }
    return static_cast<u32>(block);
}

bool qcHardDiskCache::IsMarkerValid()
{
    platform::DiskCalls& calls = platform::GetDiskCalls();
    sOpenFile marker;
    marker.file = calls.Open(kMarker, platform::DiskOpenMode::Read);
    if (marker.file == nullptr) {
        return false;
    }
    u8 bytes[4] = {};
    u32 done = 0;
    if (!calls.Read(marker.file, bytes, 4, done) || done != 4) {
        return false;
    }
    // Put together low byte first, whatever the host's byte order; it must match the byte order
    // Run writes.
    const u32 value = static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 |
                      static_cast<u32>(bytes[2]) << 16 | static_cast<u32>(bytes[3]) << 24;
    return value == kMarkerValue;
}

bool qcHardDiskCache::IsCachedFileCurrent(const char* source, const char* target)
{
    platform::DiskCalls& calls = platform::GetDiskCalls();
    sOpenFile from;
    sOpenFile to;
    from.file = calls.Open(source, platform::DiskOpenMode::Read);
    to.file = calls.Open(target, platform::DiskOpenMode::Read);
    if (from.file == nullptr || to.file == nullptr) {
        return false;
    }
    if (calls.GetSize(from.file) != calls.GetSize(to.file)) {
        return false;
    }
    platform::HostFileTime sourceTime;
    platform::HostFileTime targetTime;
    if (!calls.GetTime(from.file, sourceTime) || !calls.GetTime(to.file, targetTime)) {
        return false;
    }
    const u64 a = ToFileTimeUnits(sourceTime);
    const u64 b = ToFileTimeUnits(targetTime);
    // The times are unsigned, so the smaller is taken from the larger to keep the difference from
    // wrapping. A gap of exactly three seconds still passes.
    return (a > b ? a - b : b - a) <= kTimeTolerance;
}

bool qcHardDiskCache::CopyFileWithProgress(const char* source, const char* target, ProgressCallback callback,
                                           void* context)
{
    std::unique_ptr<u8[]> buffers[2];
    buffers[0].reset(new (std::nothrow) u8[kBufferSize]);
    buffers[1].reset(new (std::nothrow) u8[kBufferSize]);
    if (buffers[0] == nullptr || buffers[1] == nullptr) {
        return false;
    }
    platform::DiskCalls& calls = platform::GetDiskCalls();
    sOpenFile from;
    sOpenFile to;
    from.file = calls.Open(source, platform::DiskOpenMode::Read);
    if (from.file == nullptr) {
        return false;
    }
    to.file = calls.Open(target, platform::DiskOpenMode::Write);
    if (to.file == nullptr) {
        return false;
    }
    const u64 size = calls.GetSize(from.file);
    bool ok = true;
    u64 transferred = 0;
    u32 current = 0;
    auto last = std::chrono::steady_clock::now();
    while (ok && transferred < size) {
        const u64 remaining = size - transferred;
        const u32 block = BlockSize(remaining);
        // The last block may be rounded past the end of the file, so only the bytes left are asked
        // for: with 5000 left the block is 6144 and wanted 5000. The copy thus keeps the source's
        // exact length.
        const u32 wanted = remaining < block ? static_cast<u32>(remaining) : block;
        u32 read = 0;
        // A short read counts as a failure, so a source that shrinks during the copy is not taken
        // as complete.
        if (!calls.Read(from.file, buffers[current].get(), wanted, read) || read != wanted) {
            ok = false;
            break;
        }
        u32 written = 0;
        if (!calls.Write(to.file, buffers[current].get(), read, written) || written != read) {
            ok = false;
            break;
        }
        transferred += read;
        current ^= 1u;
        const auto now = std::chrono::steady_clock::now();
        if (callback != nullptr && now - last > std::chrono::milliseconds(20)) {
            last = now;
            // The callback's return value is ignored, so it cannot stop the copy.
            callback(size, transferred, 0, 0, 0, 0, 0, 0, context);
        }
    }
    if (ok && callback != nullptr) {
        // For an empty source the loop never runs and this is the only call, with total and
        // transferred both 0; a callback must not divide by the total unchecked.
        callback(size, size, 0, 0, 0, 0, 0, 0, context);
    }
    platform::HostFileTime time;
    ok = ok && calls.GetTime(from.file, time);
    // Written whole or not at all: a copy cut short leaves no cached file.
    ok = ok && calls.Commit(to.file);
    // Closed on success and failure alike, before the time is set by path, so that no write
    // through this handle follows the stamp. It also lets the caller remove a failed target that
    // is no longer open here.
    calls.Close(to.file);
    to.file = nullptr;
    std::string targetPath;
    ok = ok && HostPathOf(target, targetPath) && platform::HostFile::SetTime(targetPath, time);
    return ok;
}

qcHardDiskCache::eOutcome qcHardDiskCache::Run(ProgressCallback callback)
{
    eOutcome outcome = eOutcome::kComplete;
    // The marker is tested first, so without a valid one neither file pair is opened.
    const bool complete = IsMarkerValid() && IsCachedFileCurrent(kFiles[0].source, kFiles[0].target) &&
                          IsCachedFileCurrent(kFiles[1].source, kFiles[1].target);
    if (!complete) {
        outcome = eOutcome::kCopied;
        qcLoadingScreen::Get().LoadArt();
        // A marker from an earlier copy no longer holds.
        std::string markerPath;
        if (HostPathOf(kMarker, markerPath)) {
            platform::HostFile::Remove(markerPath);
        }
        for (const sCachedFile& file : kFiles) {
            std::string folder;
            if (HostPathOf(file.folder, folder)) {
                platform::HostFile::MakeDirectories(folder);
            }
            if (!CopyFileWithProgress(file.source, file.target, callback, nullptr)) {
                std::string partial;
                if (HostPathOf(file.target, partial)) {
                    platform::HostFile::Remove(partial);
                }
                // Only the target that failed is removed; if the second copy fails, the first file
                // stays, but without a marker the next run copies it again.
                return eOutcome::kCopyFailed;
            }
        }
        platform::DiskCalls& calls = platform::GetDiskCalls();
        sOpenFile marker;
        marker.file = calls.Open(kMarker, platform::DiskOpenMode::Write);
        // kMarkerValue low byte first, as IsMarkerValid reads it; the two must change together.
        const u8 bytes[4] = {0xDD, 0xCC, 0xBB, 0xAA};
        u32 done = 0;
        const bool written = marker.file != nullptr && calls.Write(marker.file, bytes, 4, done) && done == 4 &&
                             calls.Commit(marker.file);
        if (!written) {
            if (marker.file != nullptr) {
                // The handle is closed before the file is removed by path, and set to null so that
                // the destructor leaves it alone.
                calls.Close(marker.file);
                marker.file = nullptr;
            }
            if (HostPathOf(kMarker, markerPath)) {
                platform::HostFile::Remove(markerPath);
            }
            return eOutcome::kMarkerFailed;
        }
    }
    // Reached only with a complete cache, since both failures return above. The outcome does not
    // tell whether the volume was added.
    if (FiFileVolume* volume = CreateFileVolume("FDiskDeviceXbox")) {
        volume->Initialise(kCacheLocation);
        if (FcFileVolumeList::Instance().PushFront(volume) == nullptr) {
            // A null from PushFront means the list did not take the volume, so it is destroyed
            // here.
            volume->Destroy();
        }
    }
    return outcome;
}
