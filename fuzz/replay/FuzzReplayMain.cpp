// Replays fuzz inputs (files, or every file of the folders given) through a
// fuzz target named first, so the test build checks each target's seed corpus.
#include "fuzz/replay/FuzzReplayTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

const FuzzReplayTarget* FindTarget(std::string_view name)
{
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i) {
        if (name == kFuzzReplayTargets[i].name)
            return &kFuzzReplayTargets[i];
    }
    return nullptr;
}

bool RunFile(const FuzzReplayTarget& target, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so reads past its end are caught.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    target.run(exact.empty() ? nullptr : exact.data(), exact.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET CORPUS_DIR_OR_FILE...\ntargets:", argv[0]);
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
            std::fprintf(stderr, " %s", kFuzzReplayTargets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    const FuzzReplayTarget* target = FindTarget(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "fuzz replay: no target named %s\n", argv[1]);
        return 2;
    }
    size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(arg);
        }
        for (const auto& file : files) {
            if (!RunFile(*target, file))
                return 1;
            ++count;
        }
    }
    // An empty input always runs too: the smallest case a reader must refuse.
    target->run(nullptr, 0);
    std::printf("fuzz replay: %s, %zu inputs, no failure\n", target->name, count);
    return 0;
}
