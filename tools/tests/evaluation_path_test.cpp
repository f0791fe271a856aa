// strider_eval's own run and its three-step form (simulate, strider_track, score) must give
// the same figures: the files in between carry every value exactly.

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The table's data row without its first column (the name, which differs between the runs).
std::string figures_of(const std::string& table) {
  const std::size_t row = table.find('\n');
  if (row == std::string::npos) return "";
  const std::string line = table.substr(row + 1);
  const std::size_t gap = line.find(' ');
  return gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
}

// ETH at 0.1 s is where rounding the files' values to ten digits changed the counts.
TEST(Evaluation_path, ThreeStepsGiveTheFiguresOfOneRun) {
  const std::string dir = scratch_dir("evaluation_path");
  const std::string data =
      std::string(STRIDER_SOURCE_DIR) + "/data/pedestrians/" + "ewap_seq_eth_obsmat.txt";
  const std::string params = std::string(STRIDER_SOURCE_DIR) + "/params/scan_0.1s.txt";

  const Program_result whole =
      run_program(STRIDER_EVAL, "--step 0.1 --params " + params + " " + data, dir);
  ASSERT_EQ(whole.status, 0) << whole.err;

  ASSERT_EQ(
      run_program(STRIDER_EVAL, "simulate --step 0.1 " + data + " det.csv gt.csv", dir).status, 0);
  ASSERT_EQ(run_program(STRIDER_TRACK, "--params " + params + " -o tracks.csv det.csv", dir).status,
            0);
  const Program_result scored = run_program(STRIDER_EVAL, "score gt.csv tracks.csv", dir);
  ASSERT_EQ(scored.status, 0) << scored.err;

  EXPECT_FALSE(figures_of(whole.out).empty()) << whole.out;
  EXPECT_EQ(figures_of(scored.out), figures_of(whole.out)) << whole.out << scored.out;
}

}  // namespace
