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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FuzzCorpus, EveryInputPasses) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << FUZZ_CORPUS;
    for (const std::filesystem::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // A failing input aborts the test; its name is the last line printed.
        std::fprintf(stderr, "%s\n", path.filename().c_str());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << path;
    }
}
