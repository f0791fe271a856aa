// Reads one laser scan (a count, then x y pairs) from standard input and
// prints the lines fitted to it.
#include <cstdio>
#include <cstring>

#include "kinkfit_demo_run.h"

// The status, or 1 with a message when standard output could not be written (a full disk, a
// closed pipe): a result that did not arrive must not pass for one.
static int written(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "kinkfit_demo: cannot write to standard output\n");
  return 1;
}

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: kinkfit_demo < SCAN\n"
        "  reads a laser scan from standard input (the number of points, then x y pairs)\n"
        "  and prints the line, or the two lines meeting at a corner, fitted to it\n");
    return written(0);
  }
  return written(run_kinkfit_demo(stdin, stdout, stderr));
}
