// Loading a large binary object file from memory: many small objects with a
// mix of field types, shared references and a string per object, against
// the floor of copying the same bytes out of the stream and of reading the
// file from disk into memory; and writing it, against copying the bytes
// into a stream and writing them to disk.
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FiOutputFile.h"
#include "core/memory/FcHeap.h"
#include "core/object/ClassRegistration.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/ObjectLinkChecks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

FC_DEFINE_MODULE(GetBenchObjectModule, "FBenchObjects")

class bnItem : public FiObject {
    FC_DECLARE_CLASS(bnItem);

public:
    void SetName(const FcString& n) override { name = n; }
    const FcString& GetName() const override { return name; }

    FcString name;
    u32 id = 0;
    float weight = 0.0f;
    FcVector position;
    FcColour tint;
    FcString kind;
    FcArray<float> samples;
    bnItem* p_shared = nullptr;
};

class bnRoot : public FiObject {
    FC_DECLARE_CLASS(bnRoot);

public:
    FcPOD32Array<bnItem*> items;
};

// An item whose links a load checks (as scene nodes' are): its p_shared
// chain must end.
class bnCheckedItem : public bnItem {
    FC_DECLARE_CLASS(bnCheckedItem);
};

FC_DEFINE_CLASS(bnItem, FiObject, GetBenchObjectModule)
{
    FC_FIELD(id);
    FC_FIELD(weight);
    FC_FIELD(position);
    FC_FIELD(tint);
    FC_FIELD(kind);
    FC_FIELD(samples);
    FC_FIELD(p_shared);
}

FC_DEFINE_CLASS(bnRoot, FiObject, GetBenchObjectModule)
{
    FC_FIELD(items);
}

FC_DEFINE_CLASS(bnCheckedItem, bnItem, GetBenchObjectModule) {}

namespace {

bool CheckSharedChainEnds(const FiObject& object, u32 limit, FcString& reason)
{
    const bnItem* self = static_cast<const bnItem*>(&object);
    u32 steps = 0;
    for (const bnItem* shared = self->p_shared; shared != nullptr; shared = shared->p_shared) {
        if (shared == self || ++steps > limit) {
            reason = "p_shared: the chain comes back round";
            return false;
        }
    }
    return true;
}

[[maybe_unused]] const bool kSharedChainChecked =
    RegisterObjectLinkCheck(&bnCheckedItem::GetStaticClass, CheckSharedChainEnds);

constexpr u32 kItems = 200000;
constexpr u32 kSamplesPerItem = 16;

// A stream into a vector that doubles, so that making a large file is not
// the benchmark's slowest part.
class bnVectorOutput : public FiOutputFile {
public:
    u32 GetSize() const override { return static_cast<u32>(bytes.size()); }
    u32 Tell() const override { return m_position; }
    bool IsEnd() const override { return m_position >= bytes.size(); }
    const FcString& GetName() const override { return FcString::GetEmpty(); }
    bool Seek(u32 position) override
    {
        m_position = position < bytes.size() ? position : static_cast<u32>(bytes.size());
        return true;
    }
    bool Write(const void* data, u32 size) override
    {
        if (m_position + size > bytes.size()) {
            bytes.resize(m_position + size);
        }
        std::memcpy(bytes.data() + m_position, data, size);
        m_position += size;
        return true;
    }

    std::vector<u8> bytes;

private:
    u32 m_position = 0;
};

void DestroyTree(bnRoot* root)
{
    for (u32 i = 0; i < root->items.count; ++i) {
        if (root->items[i] != nullptr) {
            root->items[i]->Destroy();
        }
    }
    root->Destroy();
}

// Every eighth item refers to a shared item written earlier (a back
// reference); the kinds repeat, the names do not. The items are made by
// make: of a class without link checks, or of one with them.
std::vector<u8> MakeLargeFile(bnItem* (*make)())
{
    bnRoot* root = bnRoot::Create();
    for (u32 i = 0; i < kItems; ++i) {
        bnItem* item = make();
        item->name = ("item_" + std::to_string(i)).c_str();
        item->id = i;
        item->weight = static_cast<float>(i) * 0.5f;
        item->position = {static_cast<float>(i), 1.0f, -2.0f};
        item->tint = {0.25f, 0.5f, 0.75f};
        item->kind = (i % 3 == 0) ? "crate" : (i % 3 == 1) ? "barrel" : "cone";
        for (u32 s = 0; s < kSamplesPerItem; ++s) {
            item->samples.Add(static_cast<float>(s));
        }
        item->p_shared = i % 8 == 7 ? root->items[i - 7] : nullptr;
        root->items.Add(item);
    }
    bnVectorOutput out;
    if (!WriteBinaryObject(&out, root, nullptr)) {
        std::fprintf(stderr, "could not write the benchmark file\n");
        std::abort();
    }
    DestroyTree(root);
    return std::move(out.bytes);
}

const std::vector<u8>& LargeFile()
{
    static const std::vector<u8> bytes = MakeLargeFile([]() -> bnItem* { return bnItem::Create(); });
    return bytes;
}

const std::vector<u8>& LargeLinkCheckedFile()
{
    static const std::vector<u8> bytes = MakeLargeFile([]() -> bnItem* { return bnCheckedItem::Create(); });
    return bytes;
}

void LoadFile(benchmark::State& state, const std::vector<u8>& bytes)
{
    for (auto _ : state) {
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        bnRoot* root = CastObject<bnRoot>(ReadBinaryObject(&file, bnRoot::GetStaticClass()));
        if (root == nullptr || root->items.count != kItems) {
            state.SkipWithError("the file did not load");
            break;
        }
        state.PauseTiming();
        DestroyTree(root);
        // The heap sorts the freed blocks of the tree at its next request of
        // a large block: that work is the teardown's, so it asks for one now.
        void* block = std::malloc(1 << 16);
        benchmark::DoNotOptimize(block);
        std::free(block);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["objects"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kItems + 1), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
}

void LoadLargeFile(benchmark::State& state)
{
    LoadFile(state, LargeFile());
}
BENCHMARK(LoadLargeFile)->Unit(benchmark::kMillisecond);

// The same file with every item of a class whose links are checked after
// the read: against LoadLargeFile, what the checks cost when they apply
// (the pass visits only the objects of checked classes).
void LoadLargeLinkCheckedFile(benchmark::State& state)
{
    LoadFile(state, LargeLinkCheckedFile());
}
BENCHMARK(LoadLargeLinkCheckedFile)->Unit(benchmark::kMillisecond);

// What a load costs before its first record: the header, the string table
// noted and the class table resolved.
void OpenLargeFile(benchmark::State& state)
{
    const std::vector<u8>& bytes = LargeFile();
    for (auto _ : state) {
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FcBinaryObjectReader reader(&file);
        if (!reader.IsOpen()) {
            state.SkipWithError("the file did not open");
            break;
        }
        benchmark::DoNotOptimize(reader.GetStringCount());
    }
}
BENCHMARK(OpenLargeFile)->Unit(benchmark::kMillisecond);

// Destroying what a load made, object by object (the blocks go back to the
// load arena one by one): the load itself is outside the timing.
void DestroyLoadedTree(benchmark::State& state)
{
    const std::vector<u8>& bytes = LargeFile();
    for (auto _ : state) {
        state.PauseTiming();
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        bnRoot* root = CastObject<bnRoot>(ReadBinaryObject(&file, bnRoot::GetStaticClass()));
        if (root == nullptr || root->items.count != kItems) {
            state.SkipWithError("the file did not load");
            break;
        }
        state.ResumeTiming();
        DestroyTree(root);
    }
    state.counters["objects"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kItems + 1), benchmark::Counter::kIsRate);
}
BENCHMARK(DestroyLoadedTree)->Unit(benchmark::kMillisecond);

// The floor of what a load makes: the same tree built in code, each name a
// string of its own as the file's string table gives it, each item's samples
// in an array sized once. Teardown is outside the timing, as for the load.
// With an argument of 1 the blocks are carved from the heap's load arena,
// as a load's are.
void MakeLargeTree(benchmark::State& state)
{
    const bool inArena = state.range(0) != 0;
    std::vector<std::string> names(kItems);
    for (u32 i = 0; i < kItems; ++i) {
        names[i] = "item_" + std::to_string(i);
    }
    float samples[kSamplesPerItem];
    for (u32 s = 0; s < kSamplesPerItem; ++s) {
        samples[s] = static_cast<float>(s);
    }
    const FcString kinds[3] = {"crate", "barrel", "cone"};
    for (auto _ : state) {
        if (inArena) {
            FcHeap::Instance().GetArena().Open();
        }
        bnRoot* root = bnRoot::Create();
        root->items.SetCapacity(kItems);
        for (u32 i = 0; i < kItems; ++i) {
            bnItem* item = bnItem::Create();
            item->SetName(FcString(names[i].c_str()));
            item->id = i;
            item->weight = static_cast<float>(i) * 0.5f;
            item->position = {static_cast<float>(i), 1.0f, -2.0f};
            item->tint = {0.25f, 0.5f, 0.75f};
            item->kind = kinds[i % 3];
            item->samples.SetCapacity(kSamplesPerItem);
            item->samples.count = kSamplesPerItem;
            std::memcpy(item->samples.items, samples, sizeof(samples));
            item->p_shared = i % 8 == 7 ? root->items[i - 7] : nullptr;
            root->items.Add(item);
        }
        if (inArena) {
            FcHeap::Instance().GetArena().Close();
        }
        state.PauseTiming();
        DestroyTree(root);
        void* block = std::malloc(1 << 16);
        benchmark::DoNotOptimize(block);
        std::free(block);
        state.ResumeTiming();
    }
    state.counters["objects"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kItems + 1), benchmark::Counter::kIsRate);
}
BENCHMARK(MakeLargeTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the same bytes copied out of the memory stream in blocks.
void CopyLargeFile(benchmark::State& state)
{
    const std::vector<u8>& bytes = LargeFile();
    std::vector<u8> copy(bytes.size());
    for (auto _ : state) {
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        for (u32 at = 0; at < bytes.size(); at += 65536) {
            const u32 n = static_cast<u32>(std::min<size_t>(65536, bytes.size() - at));
            file.Read(copy.data() + at, n);
        }
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(CopyLargeFile)->Unit(benchmark::kMillisecond);

// Reading the file from disk into memory (the page cache keeps it warm).
void ReadLargeFileFromDisk(benchmark::State& state)
{
    const std::vector<u8>& bytes = LargeFile();
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_large.fab";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        state.SkipWithError("cannot write the temporary file");
        if (out != nullptr) {
            std::fclose(out);
        }
        return;
    }
    std::fclose(out);
    std::vector<u8> copy(bytes.size());
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "rb");
        const size_t got = in != nullptr ? std::fread(copy.data(), 1, copy.size(), in) : 0;
        if (in != nullptr) {
            std::fclose(in);
        }
        if (got != copy.size()) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(copy.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(ReadLargeFileFromDisk)->Unit(benchmark::kMillisecond);

// The floors of writing: the file's bytes into a stream like the one the
// writer gets, in blocks, and onto disk (into the page cache).
void CopyIntoStream(benchmark::State& state)
{
    const std::vector<u8>& bytes = LargeFile();
    for (auto _ : state) {
        bnVectorOutput out;
        out.bytes.reserve(bytes.size());
        for (u32 at = 0; at < bytes.size(); at += 65536) {
            out.Write(bytes.data() + at, static_cast<u32>(std::min<size_t>(65536, bytes.size() - at)));
        }
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(CopyIntoStream)->Unit(benchmark::kMillisecond);

void WriteLargeFileToDisk(benchmark::State& state)
{
    const std::vector<u8>& bytes = LargeFile();
    const std::string path =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_large_out.fab";
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        const size_t put = out != nullptr ? std::fwrite(bytes.data(), 1, bytes.size(), out) : 0;
        if (out != nullptr) {
            std::fclose(out);
        }
        if (put != bytes.size()) {
            state.SkipWithError("cannot write the temporary file");
            break;
        }
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(WriteLargeFileToDisk)->Unit(benchmark::kMillisecond);

// Writing the same tree, for comparison.
void WriteLargeFile(benchmark::State& state)
{
    const std::vector<u8>& bytes = LargeFile();
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    bnRoot* root = CastObject<bnRoot>(ReadBinaryObject(&file, bnRoot::GetStaticClass()));
    if (root == nullptr) {
        state.SkipWithError("the file did not load");
        return;
    }
    for (auto _ : state) {
        bnVectorOutput out;
        out.bytes.reserve(bytes.size());
        WriteBinaryObject(&out, root, nullptr);
        benchmark::DoNotOptimize(out.bytes.data());
    }
    DestroyTree(root);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(WriteLargeFile)->Unit(benchmark::kMillisecond);

} // namespace
