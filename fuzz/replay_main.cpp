// Stands in for libFuzzer where there is none (gcc builds, plain test runs): runs the
// fuzz target once on every file named, and on every file of every folder named.
// Options of libFuzzer ("-runs=0" and the like) are passed over; a missing folder is
// an empty one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void Replay(const fs::path& input) {
  std::ifstream in(input, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.string().c_str(), bytes.size());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path named = argv[i];
    if (argv[i][0] == '-' || !fs::exists(named)) {
      continue;
    }
    std::vector<fs::path> inputs;
    if (fs::is_directory(named)) {
      for (const auto& entry : fs::recursive_directory_iterator(named)) {
        if (entry.is_regular_file()) {
          inputs.push_back(entry.path());
        }
      }
    } else {
      inputs.push_back(named);
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
      Replay(input);
      ++replayed;
    }
  }
  std::fprintf(stderr, "%zu inputs replayed, no finding\n", replayed);
  return 0;
}
