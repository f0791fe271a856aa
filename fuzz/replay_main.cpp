// Runs a fuzz target's entry point over stored inputs (files, or every file of a
// directory), so the seed corpus and every regression input stay part of the test suite
// in builds without libFuzzer.

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define STRIDER_REPLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRIDER_REPLAY_ASAN 1
#endif
#endif

// An input that makes the code under test allocate without bound must fail here, as it
// does under libFuzzer, rather than take the machine's memory.
#ifdef STRIDER_REPLAY_ASAN
extern "C" const char* __asan_default_options() { return "hard_rss_limit_mb=4096"; }
#else
constexpr unsigned long kMemoryLimitMb = 4096;
#endif

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf(
        "usage: %s INPUT_OR_FOLDER...\n"
        "  runs the fuzz target's harness once on every input file (a folder: every file in\n"
        "  it), as libFuzzer would, without fuzzing; an input that breaks a check aborts\n",
        fs::path(argv[0]).filename().c_str());
    return 0;
  }
#ifndef STRIDER_REPLAY_ASAN
  // Address space stands in for resident memory; the sanitizer's shadow would not fit.
  const rlim_t limit = static_cast<rlim_t>(kMemoryLimitMb) << 20;
  rlimit rl{limit, limit};
  setrlimit(RLIMIT_AS, &rl);
#endif
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    const fs::path p(argv[i]);
    if (fs::is_directory(p, ec)) {
      for (const auto& e : fs::directory_iterator(p, ec)) {
        if (e.is_regular_file()) inputs.push_back(e.path());
      }
    } else if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "%s: no such input file or directory\n", argv[i]);
      return 2;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& p : inputs) {
    std::ifstream f(p, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)),
                                  std::istreambuf_iterator<char>());
    if (!f.eof() && f.fail()) {
      std::fprintf(stderr, "%s: cannot read\n", p.c_str());
      return 2;
    }
    // Named first, so a crash points at its input.
    std::fprintf(stderr, "replaying %s\n", p.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
