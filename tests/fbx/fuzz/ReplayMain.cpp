// Runs the fuzz target once over each file named, or each file in each
// folder named, without libFuzzer: a corpus replay for other sanitizers
// (ThreadSanitizer cannot be combined with libFuzzer's build). A missing path
// is reported and skipped.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::size_t replayed = 0;
    auto replay = [&replayed](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    };
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const auto& entry : fs::directory_iterator(path, error))
                if (entry.is_regular_file()) replay(entry.path());
        } else if (fs::is_regular_file(path, error)) {
            replay(path);
        } else {
            std::printf("skipped %s: no such file or folder\n", argv[i]);
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}
