#pragma once

#include <cstdio>

// The whole demonstration on the given streams, so that it can also be driven
// from memory (fmemopen) rather than the console. Returns the exit status.
int run_kinkfit_demo(std::FILE* in, std::FILE* out, std::FILE* err);
