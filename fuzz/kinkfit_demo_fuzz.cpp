// Arbitrary bytes as the line-fitting demo's standard input.

#include "fuzz_input.h"

#include <kinkfit_demo_run.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Collects what the demo writes in a heap buffer. data and size come before f because members
// initialise in order: placed after it, their initialisers would overwrite what open_memstream
// stored. The stream is closed before the buffer is freed, as closing can still write to it.
struct Memory_stream {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&data, &size);
  ~Memory_stream() {
    if (f) std::fclose(f);
    std::free(data);
  }
  std::string text() {
    // data and size are only sure to be current after a flush.
    std::fflush(f);
    return std::string(data, size);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // fmemopen refuses a zero-sized buffer; an empty stream is one byte consumed to EOF.
  static const char kNothing = ' ';
  std::FILE* in = size ? fmemopen(const_cast<uint8_t*>(data), size, "r")
                       : fmemopen(const_cast<char*>(&kNothing), 1, "r");
  if (!in) return 0;
  Memory_stream out, err;
  if (!out.f || !err.f) {
    std::fclose(in);
    return 0;
  }
  const int status = run_kinkfit_demo(in, out.f, err.f);
  std::fclose(in);

  const std::string o = out.text(), e = err.text();
  FUZZ_CHECK(o.rfind("Enter laser size: Enter laser points: ", 0) == 0, "prompts missing");
  if (status == 0) {
    FUZZ_CHECK(e.empty(), "stderr written on success: %s", e.c_str());
    const std::string result = o.substr(std::strlen("Enter laser size: Enter laser points: "));
    FUZZ_CHECK(
        result == "\n too much error in linear regression" || result.rfind("\n a1= ", 0) == 0,
        "unexpected result line");
  } else {
    FUZZ_CHECK(status == 1, "exit status %d", status);
    // One clear line on stderr, and no result line.
    FUZZ_CHECK(!e.empty() && e.find('\n') == e.size() - 1, "stderr is not one line: %s", e.c_str());
    FUZZ_CHECK(o == "Enter laser size: Enter laser points: ", "result printed after a read error");
  }
  return 0;
}
