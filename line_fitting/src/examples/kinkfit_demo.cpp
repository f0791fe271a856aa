// Reads one laser scan (a count, then x y pairs) from standard input and
// prints the lines fitted to it.
#include <cstdio>
#include <cstring>

#include "kinkfit_demo_run.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: kinkfit_demo < SCAN\n"
        "  reads a laser scan from standard input (the number of points, then x y pairs)\n"
        "  and prints the line, or the two lines meeting at a corner, fitted to it\n");
    return 0;
  }
  return run_kinkfit_demo(stdin, stdout, stderr);
}
