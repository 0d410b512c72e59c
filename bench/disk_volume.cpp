// Reading a content file (the generated oval track, about 190 KB) through
// the disc volume, whose reader asks the device for whole sectors into its
// 32 KB window or straight into the caller's memory, against plain POSIX
// read() of the same file: all of it at once, and in the small pieces that an
// object reader takes.
#include "core/files/FiFileVolume.h"
#include "core/files/FiInputFile.h"
#include "platform/settings/PlatformSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kTrack = "tracks/oval/oval.fab";

std::string ContentFolder()
{
    return std::string(QV_BINARY_DIR) + "/content";
}

struct VolumeDeleter {
    void operator()(FiFileVolume* volume) const { volume->Destroy(); }
};

std::unique_ptr<FiFileVolume, VolumeDeleter> ContentDisc()
{
    platform::PlatformSettings::Instance().Set("content-dir", ContentFolder());
    std::unique_ptr<FiFileVolume, VolumeDeleter> volume(CreateFileVolume("FDiskDeviceXbox"));
    if (volume != nullptr) {
        volume->Initialise(0);
    }
    return volume;
}

// The whole file through the volume, in reads of the given size (0: one).
void BM_VolumeRead(benchmark::State& state)
{
    const u32 piece = static_cast<u32>(state.range(0));
    auto disc = ContentDisc();
    std::unique_ptr<FiInputFile> probe(disc != nullptr ? disc->OpenRead(kTrack) : nullptr);
    if (probe == nullptr) {
        state.SkipWithError("no generated track");
        return;
    }
    const u32 size = probe->GetSize();
    probe.reset();
    std::vector<u8> buffer(size);
    for (auto _ : state) {
        std::unique_ptr<FiInputFile> file(disc->OpenRead(kTrack));
        const u32 step = piece == 0 ? size : piece;
        for (u32 at = 0; at < size; at += step) {
            const u32 n = size - at < step ? size - at : step;
            if (!file->Read(buffer.data() + at, n)) {
                state.SkipWithError("read failed");
                return;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_VolumeRead)->ArgName("piece")->Arg(0)->Arg(4096)->Arg(64)->Arg(4);

// The same with plain open / read / close.
void BM_PlainRead(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    const std::string path = ContentFolder() + "/" + kTrack;
    const int probe = ::open(path.c_str(), O_RDONLY);
    if (probe < 0) {
        state.SkipWithError("no generated track");
        return;
    }
    const off_t size = ::lseek(probe, 0, SEEK_END);
    ::close(probe);
    std::vector<u8> buffer(static_cast<size_t>(size));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const size_t step = piece == 0 ? buffer.size() : piece;
        for (size_t at = 0; at < buffer.size();) {
            const ssize_t n = ::read(fd, buffer.data() + at, std::min(step, buffer.size() - at));
            if (n <= 0) {
                state.SkipWithError("read failed");
                ::close(fd);
                return;
            }
            at += static_cast<size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_PlainRead)->ArgName("piece")->Arg(0)->Arg(4096)->Arg(64)->Arg(4);

} // namespace
