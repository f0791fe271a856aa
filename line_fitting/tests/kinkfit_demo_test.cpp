// Runs the built kinkfit_demo with a given standard input, as a user would.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct Demo_run {
  std::string out;
  std::string err;
  int status;
};

// Reads in binary so that the comparison sees the exact bytes; a file that cannot be opened gives
// an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Single quotes keep spaces and shell characters in a path literal; the path itself must hold no
// single quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

Demo_run run_demo(const std::string& input) {
  // CTest may run the cases in parallel, each in its own process.
  const std::string base = ::testing::TempDir() + "kinkfit_demo_" + std::to_string(getpid());
  const std::string in = base + "_in.txt";
  const std::string out = base + "_out.txt";
  const std::string err = base + "_err.txt";
  // The temporary stream closes at the end of this statement, so the input is fully written before
  // the shell opens it.
  std::ofstream(in, std::ios::binary) << input;
  const std::string command =
      quoted(KINKFIT_DEMO_PATH) + " < " + quoted(in) + " > " + quoted(out) + " 2> " + quoted(err);
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. Anything but a normal exit becomes -1,
  // which no case expects.
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Both outputs must be read before the loop below deletes the files.
  Demo_run run{read_file(out), read_file(err), status};
  for (const std::string& path : {in, out, err}) std::remove(path.c_str());
  return run;
}

// No newline separates the prompts, since redirected input is not echoed. The strings below are
// built from this one, so it must be defined before them.
const std::string kPrompts = "Enter laser size: Enter laser points: ";
const std::string kTooMuchError = kPrompts + "\n too much error in linear regression";
// The walls y = 0.5x + 2 and y = -2x + 5 meet at (1.2, 2.6). The l after the error is part of the
// expected output.
const std::string kCornerLines =
    kPrompts + "\n a1= 0.500000 b1= 2.000000 a2= -2.000000 b2= 5.000000 with error=0.000000l";

struct Demo_case {
  std::string name;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of a dump
// of its fields.
void PrintTo(const Demo_case& c, std::ostream* os) { *os << c.name; }

class KinkfitDemo : public ::testing::TestWithParam<Demo_case> {};

TEST_P(KinkfitDemo, PrintsExactlyTheExpectedBytes) {
  const Demo_case& c = GetParam();
  const Demo_run run = run_demo(c.input);
  EXPECT_EQ(c.out, run.out);
  EXPECT_EQ(c.err, run.err);
  EXPECT_EQ(c.status, run.status);
}

// The corner scan's count, then each of its numbers followed by separator.
std::string corner_scan_separated_by(const std::string& separator) {
  // Must equal the number of points in the scan file, because the file's own count is dropped
  // below.
  std::string text = "19\n";
  std::istringstream numbers(read_file(KINKFIT_CORNER_SCAN_PATH));
  std::string word;
  // Skips the file's count, leaving only coordinates for the loop.
  numbers >> word;
  while (numbers >> word) text += word + separator;
  return text;
}

// A count that cannot be parsed is expected to act like 0, giving the fit's error message and
// status 0. Points that run short give status 1, with only the prompts on standard output: "3", "1
// 2", "3" holds one whole point, as the last x has no y. A count of -1 wraps to 4294967295 in 32
// unsigned bits. The lambda turns each name into a test name, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, KinkfitDemo,
    ::testing::Values(
        Demo_case{"CountZero", "0\n", kTooMuchError, "", 0},
        Demo_case{"CornerScanFile", read_file(KINKFIT_CORNER_SCAN_PATH), kCornerLines, "", 0},
        Demo_case{"CornerOnePerLine", corner_scan_separated_by("\n"), kCornerLines, "", 0},
        Demo_case{"CornerOnOneLine", corner_scan_separated_by(" "), kCornerLines, "", 0},
        // One line: the error printed is the starting value.
        Demo_case{"OneLine", "3 1 2 2 2 3 2",
                  kPrompts +
                      "\n a1= 0.000000 b1= 2.000000 a2= 0.000000 b2= 0.000000 with error=0.000000l",
                  "", 0},
        // A single point can be fitted by no line.
        Demo_case{"SinglePoint", "1\n2\n3", kTooMuchError, "", 0},
        Demo_case{"AllBeyondRange", "3\n1 4\n2 5\n3 6\n", kTooMuchError, "", 0},
        Demo_case{"EmptyInput", "", kTooMuchError, "", 0},
        Demo_case{"CountNotANumber", "many\n1 2\n", kTooMuchError, "", 0},
        Demo_case{"TruncatedAfterX", "3\n1 2\n3", kPrompts,
                  "kinkfit_demo: 3 laser points announced, but only 1 could be read\n", 1},
        Demo_case{"CoordinateNotANumber", "2\n1 2\nx 3\n", kPrompts,
                  "kinkfit_demo: 2 laser points announced, but only 1 could be read\n", 1},
        Demo_case{"HugeCount", "4294967295\n1 2\n3 4\n", kPrompts,
                  "kinkfit_demo: 4294967295 laser points announced, but only 2 could be read\n", 1},
        Demo_case{"NegativeCountWraps", "-1\n", kPrompts,
                  "kinkfit_demo: 4294967295 laser points announced, but only 0 could be read\n",
                  1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
