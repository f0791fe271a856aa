// Bad input to the tools: one stderr line "FILE:LINE: problem", exit status 2, and no
// output file left behind.

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// One run of a tool and the error it must give. Both files are written for every case, and args
// decides which of them is read. The name doubles as scratch folder and test name, so it has to be
// unique and made of letters, digits and underscores.
struct Bad_input {
  const char* name;
  const char* program;
  const char* detections;  // written to in.csv
  const char* params;      // written to params.txt
  const char* args;      // after the program; the tracks always go to -o out.csv for strider_track
  const char* expected;  // prefix of the one stderr line
};

// Fillers for cases whose error lies elsewhere. Read as ground truth, kGood is itself bad input,
// since its header lacks the id column; bad_truth relies on that.
const char* const kGood = "time,x,y\n0,1,1\n";
const char* const kGoodParams = "# comment\n\nlaser_Pd=0.8\n";

const std::vector<Bad_input> kCases = {
    {"no_header", STRIDER_TRACK, "0,1,1\n0.4,1,1\n", kGoodParams, "-o out.csv in.csv",
     "in.csv:1: bad header"},
    {"empty_file", STRIDER_TRACK, "", kGoodParams, "-o out.csv in.csv", "in.csv:1: empty file"},
    {"wrong_header", STRIDER_TRACK, "time,y,x\n0,1,1\n", kGoodParams, "-o out.csv in.csv",
     "in.csv:1: bad header"},
    {"non_number", STRIDER_TRACK, "time,x,y\n0,1,1\n0.4,1.2,abc\n", kGoodParams,
     "-o out.csv in.csv", "in.csv:3: y is not a number"},
    {"half_empty_row", STRIDER_TRACK, "time,x,y\n0,,1\n", kGoodParams, "-o out.csv in.csv",
     "in.csv:2: x is not"},
    {"field_count", STRIDER_TRACK, "time,x,y,type\n0,1,1\n", kGoodParams, "-o out.csv in.csv",
     "in.csv:2: expected 4"},
    {"time_goes_back", STRIDER_TRACK, "time,x,y\n0,1,1\n0.8,1,1\n\n0.4,1,1\n", kGoodParams,
     "-o out.csv in.csv", "in.csv:5: time 0.4 goes back"},
    {"unknown_param_file", STRIDER_TRACK, kGood, "# tuned\nlaser_Pd=0.8\nlaser_pd=0.8\n",
     "--params params.txt -o out.csv in.csv",
     "params.txt:3: unknown parameter \"laser_pd\"; did you mean laser_Pd?"},
    {"param_out_of_range", STRIDER_TRACK, kGood, "laser_Pd=0.8\nthreshold_no_deteccion=0\n",
     "--params params.txt -o out.csv in.csv",
     "params.txt:2: threshold_no_deteccion: 0 is out of range (0, 1]"},
    {"params_refused_together", STRIDER_TRACK, kGood, "laser_beta_ft=0\nlaser_Pd=0.8\n",
     "--params params.txt --set laser_beta_nt=0 -o out.csv in.csv",
     "--set: laser_beta_ft = 0, laser_beta_nt = 0: must not both be 0"},
    {"param_not_number", STRIDER_TRACK, kGood, "laser_Pd=high\n",
     "--params params.txt -o out.csv in.csv", "params.txt:1: value of laser_Pd is not a number"},
    {"unknown_param_set", STRIDER_TRACK, kGood, kGoodParams, "--set gate=1 -o out.csv in.csv",
     "--set: unknown parameter \"gate\""},
    {"unknown_motion_param", STRIDER_TRACK, kGood, kGoodParams,
     "--set motion_accel=1 -o out.csv in.csv", "--set: unknown parameter \"motion_accel\""},
    {"unreadable_detections", STRIDER_TRACK, kGood, kGoodParams, "-o out.csv missing.csv",
     "missing.csv: cannot open"},
    {"unreadable_params", STRIDER_TRACK, kGood, kGoodParams, "--params nope.txt -o out.csv in.csv",
     "nope.txt: cannot open"},
    {"bad_truth", STRIDER_TRACK, kGood, kGoodParams,
     "--truth in.csv --plot out.svg -o out.csv in.csv", "in.csv:1"},
    {"window_backwards", STRIDER_TRACK, kGood, kGoodParams,
     "--from 5 --to 1 --plot out.svg -o out.csv in.csv", "strider_track: --from must not be after"},
    {"window_not_number", STRIDER_EVAL, kGood, kGoodParams, "--from soon --html out.html in.csv",
     "strider_eval: --from needs a number"},
    {"eval_trajectory_not_number", STRIDER_EVAL, "1 1 2.0 3.0\n11 1 2.5 x\n", kGoodParams, "in.csv",
     "in.csv:2: column 4 is not a number"},
    {"eval_trajectory_layout", STRIDER_EVAL, "1 1 2.0\n", kGoodParams, "in.csv",
     "in.csv:1: expected 8 columns"},
    {"eval_unknown_param", STRIDER_EVAL, "1 1 2.0 3.0\n", "laser_Pd=0.8\nPd=1\n",
     "--params params.txt in.csv", "params.txt:2: unknown parameter"},
    {"eval_param_out_of_range", STRIDER_EVAL, "1 1 2.0 3.0\n", "laser_beta_no_detection=1\n",
     "--params params.txt in.csv",
     "params.txt:1: laser_beta_no_detection: 1 is out of range [0, 1)"},
    {"score_unreadable", STRIDER_EVAL, kGood, kGoodParams, "score missing.csv in.csv",
     "missing.csv"},
    // Messages: out of range is not "not a number", input is quoted escaped and short, a
    // folder is named as one, and a line without end is refused at its limit.
    {"out_of_range_coordinate", STRIDER_TRACK, "time,x,y\n0,1e999,1\n", kGoodParams,
     "-o out.csv in.csv", "in.csv:2: x is out of range: \"1e999\""},
    {"out_of_range_type", STRIDER_TRACK, "time,x,y,type\n0,1,1,99999999999\n", kGoodParams,
     "-o out.csv in.csv", "in.csv:2: type is out of range"},
    {"out_of_range_param", STRIDER_TRACK, kGood, "laser_Pd=1e400\n",
     "--params params.txt -o out.csv in.csv", "params.txt:1: value of laser_Pd is out of range"},
    {"out_of_range_option", STRIDER_EVAL, "1 1 2.0 3.0\n", kGoodParams, "--pd 1e999 in.csv",
     "strider_eval: --pd needs a number: the value is out of range"},
    {"terminal_escape_in_field", STRIDER_TRACK,
     "time,x,y\n0,\x1b]0;owned\x07\x1b[2J0123456789012345678901234567890123456789,1\n", kGoodParams,
     "-o out.csv in.csv",
     "in.csv:2: x is not a number: \"\\x1b]0;owned\\x07\\x1b[2J01234567890123456789012345...\""},
    {"terminal_escape_in_option", STRIDER_TRACK, kGood, kGoodParams,
     "\"$(printf -- '--\\033[2J')\" in.csv", "strider_track: unknown option \"--\\x1b[2J\""},
    {"directory_as_detections", STRIDER_TRACK, kGood, kGoodParams, "-o out.csv .",
     ".: is a directory"},
    {"directory_as_params", STRIDER_TRACK, kGood, kGoodParams, "--params . -o out.csv in.csv",
     ".: is a directory"},
    {"directory_as_truth", STRIDER_EVAL, kGood, kGoodParams, "score . in.csv", ".: is a directory"},
    {"endless_detections", STRIDER_TRACK, kGood, kGoodParams, "-o out.csv /dev/zero",
     "/dev/zero:1: line longer than 4194304 bytes"},
    {"endless_params", STRIDER_EVAL, kGood, kGoodParams, "--params /dev/zero in.csv",
     "/dev/zero:1: line longer than 4194304 bytes"},
    {"endless_truth", STRIDER_EVAL, kGood, kGoodParams, "score /dev/zero in.csv",
     "/dev/zero:1: line longer than 4194304 bytes"},
};

// GoogleTest finds this through the namespace of Bad_input and uses it to show the parameter.
// Without it a failure would print the raw bytes of the struct, which are pointers.
void PrintTo(const Bad_input& c, std::ostream* out) { *out << c.name; }

// Carries no state of its own; it ties the parameter type to the tests below.
class Input_errors : public testing::TestWithParam<Bad_input> {};

TEST_P(Input_errors, OneLineNamingFileAndLineExitTwoNoOutput) {
  const Bad_input& c = GetParam();
  // A folder for each case keeps the files of one case out of the listing of another.
  const std::string dir = scratch_dir(c.name);
  write_text(dir + "/in.csv", c.detections);
  write_text(dir + "/params.txt", c.params);
  const Program_result r = run_program(c.program, c.args, dir);
  EXPECT_EQ(r.status, 2);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  // The rest of the message stays free to change.
  EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << r.err;
  // Has to stop the test before the next check: for an empty string size() - 1 wraps to npos,
  // which is also what find returns when there is no newline, so the comparison would pass.
  ASSERT_FALSE(r.err.empty());
  // The first newline is also the last character, which means exactly one finished line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
  EXPECT_TRUE(r.out.empty());
  // Neither the outputs nor their temporary files remain.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(file == "in.csv" || file == "params.txt" || file == "stdout.txt" ||
                file == "stderr.txt")
        << file;
  }
  std::filesystem::remove_all(dir);
}

// The last argument names each test after its case, where GoogleTest would otherwise number them.
// Inserting a row in the middle therefore does not rename the others.
INSTANTIATE_TEST_SUITE_P(Tools, Input_errors, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Bad_input>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
