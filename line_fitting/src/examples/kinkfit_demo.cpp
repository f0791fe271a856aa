// Reads one laser scan (a count, then x y pairs) from standard input and
// prints the lines fitted to it.
#include <cstdio>

#include "kinkfit_demo_run.h"

int main() { return run_kinkfit_demo(stdin, stdout, stderr); }
