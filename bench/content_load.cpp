// Loading the generated content tree with the binary object-file reader:
// every ".fab" file of the build's content (and the tracks at eight times
// the detail) from memory, one benchmark per file and one per tree, in bytes
// and objects per second. The objects are destroyed outside the timing.
#include "core/files/FcHostFolderMount.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/object/FiObject.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FiRecordFileForm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct sContentFile {
    std::string name;   // relative to its tree
    std::vector<u8> bytes;
    const char* record; // the record form of a file that holds one record, else null
};

// Files that hold one record of a registered form rather than an object tree.
const char* RecordFormOf(const std::filesystem::path& path)
{
    return path.filename() == "steering_function.fab" ? "steering_function" : nullptr;
}

std::vector<sContentFile> ListTree(const std::string& folder, const std::string& under)
{
    std::vector<sContentFile> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (!entry.is_regular_file() || entry.path().extension() != ".fab" || name.rfind(under, 0) != 0) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        sContentFile file;
        file.name = name;
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        file.record = RecordFormOf(entry.path());
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const sContentFile& a, const sContentFile& b) { return a.name < b.name; });
    return files;
}

// The objects of one load; 0 when it failed. What the load made stays in
// the scope, which the caller closes outside the timing.
u32 LoadOne(const sContentFile& file)
{
    FcMemoryInputFile in(file.bytes.data(), static_cast<u32>(file.bytes.size()));
    if (file.record != nullptr) {
        std::unique_ptr<FiRecordFileForm> form(MakeRecordFileForm(file.record));
        FcString error;
        return form != nullptr && ReadBinaryRecord(&in, *form, error) ? 1 : 0;
    }
    FcBinaryObjectReader reader(&in);
    FiObject* root = nullptr;
    reader.Object(FiObject::GetStaticClass(), &root);
    return root != nullptr && !reader.Failed() ? reader.GetObjectsRead().GetCount() : 0;
}

struct sTree {
    const char* label;
    std::string folder;
    std::string under;  // only the files below this sub-folder
    std::vector<sContentFile> files;
};

// The loads inside a volume of the tree's folder, so that objects stored by
// reference find their files.
void LoadFiles(benchmark::State& state, const sTree& tree, const std::vector<const sContentFile*>& files)
{
    FcHostFolderMount mount;
    FcString error;
    if (!mount.Mount(tree.folder, error)) {
        state.SkipWithError(error.GetChars());
        return;
    }
    u64 bytes = 0;
    u64 objects = 0;
    for (auto _ : state) {
        std::optional<FcObjectLoadScope> scope(std::in_place);
        for (const sContentFile* file : files) {
            const u32 n = LoadOne(*file);
            if (n == 0) {
                state.SkipWithError((file->name + " did not load").c_str());
                return;
            }
            objects += n;
            bytes += file->bytes.size();
        }
        state.PauseTiming();
        scope.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["objects"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
}

int RegisterContent()
{
    static std::vector<sTree> trees;
    // Of the detailed tree only the tracks differ from the plain one.
    trees.push_back({"content", std::string(QV_BINARY_DIR) + "/content", "", {}});
    trees.push_back({"content-detail8", std::string(QV_BINARY_DIR) + "/content-detail8", "tracks/", {}});
    for (sTree& tree : trees) {
        tree.files = ListTree(tree.folder, tree.under);
    }
    for (const sTree& tree : trees) {
        std::vector<const sContentFile*> all;
        for (const sContentFile& file : tree.files) {
            all.push_back(&file);
        }
        benchmark::RegisterBenchmark((std::string("LoadTree/") + tree.label).c_str(),
                                     [&tree, all](benchmark::State& state) { LoadFiles(state, tree, all); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const sTree& tree : trees) {
        for (const sContentFile& file : tree.files) {
            benchmark::RegisterBenchmark((std::string("LoadFile/") + tree.label + "/" + file.name).c_str(),
                                         [&tree, &file](benchmark::State& state) { LoadFiles(state, tree, {&file}); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}

[[maybe_unused]] const int s_registered = RegisterContent();

} // namespace
