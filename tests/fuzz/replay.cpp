// Replays a fuzz target's corpus as a plain test, so every build checks the seeds and the
// inputs that once found faults. The corpus folder comes from the build (FUZZ_CORPUS).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target whose seeds are made rather than kept writes them into a folder.
extern "C" void PoudrelleFuzzSeeds(const char* folder) __attribute__((weak));

TEST(FuzzCorpus, EveryInputPasses) {
    std::vector<std::filesystem::path> inputs;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS, none))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    TempDir seeds;
    if (PoudrelleFuzzSeeds) {
        PoudrelleFuzzSeeds(seeds.Path().c_str());
        for (const auto& entry : std::filesystem::directory_iterator(seeds.Path()))
            inputs.push_back(entry.path());
    }
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << FUZZ_CORPUS;
    for (const std::filesystem::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // A failing input aborts the test; its name is the last line printed.
        std::fprintf(stderr, "%s\n", path.filename().c_str());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << path;
    }
}
