// kinkfit_scan on small logs: the rows it writes, and one clear message for each bad line of
// a CARMEN or CSV log.

#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A corner 2 m ahead and 2 m to the left, 181 beams over 180 degrees.
std::string corner_csv_line() {
  // Time, first angle of -90 degrees, a step of 1 degree and a maximum range of 30 m, with both
  // angles in radians.
  std::string line = "0.5,-1.5707963,0.0174533,30";
  for (int i = 0; i <= 180; ++i) {
    const double a = -1.5707963 + i * 0.0174533;
    // Distance along the beam to the wall x = 2 and to the wall y = 2; the nearer one is what the
    // scanner sees. Beams that miss a wall or run almost parallel to it get 1e9. Beam 135, at 45
    // degrees, meets both walls at 2.83 m, the corner.
    const double r = std::min(a > -1.55 && std::cos(a) > 1e-6 ? 2.0 / std::cos(a) : 1e9,
                              std::sin(a) > 1e-6 ? 2.0 / std::sin(a) : 1e9);
    // A distance of 29 m or more becomes an empty field, as for beams 0 to 3 (beam 3 would read
    // 38.2 m). The comma is still written, so later ranges keep their place and with it their
    // angle.
    line += r < 29.0 ? "," + std::to_string(r) : ",";
  }
  return line + "\n";
}

TEST(KinkfitScan, WritesSegmentAndCornerRows) {
  const std::string dir = scratch_dir("kinkfit_scan_rows");
  write_text(dir + "/scan.csv",
             "time,angle_min,angle_increment,range_max,r0\n" + corner_csv_line());
  const Program_result r = run_program(KINKFIT_SCAN, "-o out.csv --plot pics scan.csv", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = read_text(dir + "/out.csv");
  EXPECT_EQ(out.rfind("scan,kind,x1,y1,x2,y2,inliers,rms\n", 0), 0u) << out;
  EXPECT_NE(out.find("0,segment,2.0000,"), std::string::npos) << out;
  // A corner row has its angle in the x2 column and leaves y2 empty.
  EXPECT_NE(out.find("0,corner,2.0000,2.0000,90.00,,"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/pics/scan_00000.svg"));
}

TEST(KinkfitScan, ReadsBothCarmenLines) {
  // The first scan line of each real log.
  const std::string data = KINKFIT_LASER_DATA;
  for (const char* log : {"intel.gfs.log", "csail.log"}) {
    // Without -o the rows come on stdout.
    const Program_result r =
        run_program(KINKFIT_SCAN, data + "/" + log, scratch_dir("kinkfit_scan_logs"));
    ASSERT_EQ(r.status, 0) << log << ": " << r.err;
    // The leading newline ties the match to the start of a row, so scan 10 cannot pass for scan 0.
    EXPECT_NE(r.out.find("\n0,segment,"), std::string::npos) << log;
  }
}

// A null log means that the file is not created. args is joined directly to "-o", so a text that
// is not empty has to end in a space.
struct Bad_log {
  const char* name;
  const char* log;       // written to in.log
  const char* args;      // before the log
  const char* expected;  // prefix of the one stderr line
};

// Fields count from 0 with the tag as field 0, so in flaser_range "wall" is number 3, while the
// total in flaser_short includes the tag: 8. CSV ranges count from r0, which makes "abc" r1. In
// csv_then_carmen the first line settles the format for the rest.
const std::vector<Bad_log> kBad = {
    {"csv_too_few_fields", "0,0,0.01\n", "", "in.log:1: expected time,angle_min"},
    {"csv_range_not_number", "0,0,0.01,10,1.0,abc\n", "", "in.log:1: r1 is not a number"},
    {"csv_zero_increment", "0,0,0,10,1,1\n", "", "in.log:1: angle_increment is 0"},
    {"csv_bad_range_max", "0,0,0.01,-1,1,1\n", "", "in.log:1: range_max must be > 0"},
    {"csv_then_carmen", "0,0,0.01,10,1,1\nFLASER 1 1 0 0 0 0 0 0 0 h 0\n", "",
     "in.log:2: expected a CSV scan line"},
    {"flaser_short", "FLASER 3 1.0 1.0 1.0 0 0 0\n", "", "in.log:1: FLASER line has 8 fields"},
    {"flaser_count", "FLASER x 1.0\n", "", "in.log:1: num_readings (field 1) is not a count"},
    {"flaser_range", "FLASER 2 1.0 wall 0 0 0 0 0 0 1.5 h 1.5\n", "",
     "in.log:1: range 3 is not a number"},
    {"robotlaser_short", "ROBOTLASER1 0 -1.5 3.1 0.01 80 0.01 0 2 1.0 1.0\n", "",
     "in.log:1: ROBOTLASER1 line ends inside its ranges"},
    {"robotlaser_angle",
     "ROBOTLASER1 0 left 3.1 0.01 80 0.01 0 1 1.0 0 0 0 0 0 0 0 0 0 0 0 0 1 h 1\n", "",
     "in.log:1: start_angle (field 2) is not a number"},
    {"no_scans", "ODOM 0 0 0 0 0 0 1 h 1\n# comment\n", "", "in.log: no laser scans"},
    {"missing_file", nullptr, "", "in.log: cannot open"},
    {"unknown_setting", "0,0,0.01,10,1,1\n", "--set nonsense=1 ",
     "kinkfit_scan: --set: unknown setting"},
    {"setting_out_of_range", "0,0,0.01,10,1,1\n", "--set split_distance=-1 ",
     "kinkfit_scan: Sscan_walls_params: split_distance must be > 0"},
};

TEST(KinkfitScan, BadInputGivesOneMessageAndNoOutput) {
  for (const Bad_log& b : kBad) {
    // The cases share one test, so the name is added to each failure message.
    SCOPED_TRACE(b.name);
    const std::string dir = scratch_dir(std::string("kinkfit_scan_") + b.name);
    if (b.log) write_text(dir + "/in.log", b.log);
    const Program_result r =
        run_program(KINKFIT_SCAN, std::string(b.args) + "-o out.csv in.log", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(b.expected, 0), 0u) << r.err;
    // An empty message would pass here, because both sides become npos, but the prefix check above
    // has already failed it.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.csv"));
  }
}

}  // namespace
