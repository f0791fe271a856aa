// strider_detect as a user runs it: its readers' errors, its output format, and one
// labelled scan from a real bag end to end with the shipped model.

#include "laser_bag.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <legs/detector.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// LEGS_DATA_DIR comes from the build and must be a string literal. The tests append names such as
// "/positive_1.bag", so it needs no trailing slash.
const std::string kData = LEGS_DATA_DIR;

// One run of strider_detect that must fail. The name goes into the scratch folder's name, so it
// has to be distinct and usable in a path, and it labels a failed check.
struct Bad_input {
  const char* name;
  const char* input;  // written to in.csv (or in.bag) when not empty
  // Passed to the shell with the case's folder as working directory, so the file names in it are
  // relative to that folder.
  const char* args;
  const char* expected;  // start of the one stderr line
};

// Runs each case in its own folder and checks four things: exit status 2, a single line on stderr,
// how that line starts, and that no out.csv is left behind.
TEST(StriderDetect, BadInputIsOneMessageAndNoOutput) {
  // Messages about the contents of a CSV start with file and line, those about options or models
  // with the program's name. A header counts as a line: in angle_not_number the bad row is the
  // second line, hence "in.csv:2", while range_not_number has no header and reports "in.csv:1".
  const std::vector<Bad_input> cases = {
      {"too_few_fields", "0,-1,0.01,10\n", "-o out.csv in.csv", "in.csv:1: expected time,"},
      {"angle_not_number", "time,a,b,c\n0,x,0.01,10,1,1\n", "-o out.csv in.csv",
       "in.csv:2: angle_min is not a number"},
      {"range_not_number", "0,-1,0.01,10,1,?,1\n", "-o out.csv in.csv",
       "in.csv:1: range r1 is not a number"},
      {"zero_increment", "0,-1,0,10,1,1\n", "-o out.csv in.csv",
       "in.csv:1: angle_increment must be positive"},
      {"time_goes_back", "1,-1,0.01,10,1\n0.5,-1,0.01,10,1\n", "-o out.csv in.csv",
       "in.csv:2: time 0.5 goes back"},
      {"missing_csv", "", "-o out.csv nothing.csv", "nothing.csv: cannot open"},
      {"missing_bag", "", "-o out.csv nothing.bag", "nothing.bag: cannot open"},
      {"not_a_bag", "just text\n", "-o out.csv in.bag", "in.bag: not a readable ROS bag"},
      {"missing_model", "0,-1,0.01,10,1\n", "--model none.yml -o out.csv in.csv",
       "strider_detect: none.yml: cannot be opened"},
      {"corrupt_model", "0,-1,0.01,10,1\n", "--model in.csv -o out.csv in.csv",
       "strider_detect: in.csv: corrupt model file"},
      {"bad_threshold", "0,-1,0.01,10,1\n", "--threshold 2 -o out.csv in.csv",
       "strider_detect: --threshold must be between 0 and 1"},
      {"missing_temporal_model", "0,-1,0.01,10,1\n",
       "--temporal --temporal-model none.yml -o out.csv in.csv",
       "strider_detect: none.yml: cannot be opened"},
      {"bad_jump_near_spacings", "0,-1,0.01,10,1\n", "--jump-near-spacings -1 -o out.csv in.csv",
       "strider_detect: --jump-near-spacings must be between 0 and 1000"},
      {"bad_reference_age", "0,-1,0.01,10,1\n", "--temporal --reference-age 11 -o out.csv in.csv",
       "strider_detect: --reference-age must be between 0 and 10"},
      {"temporal_rules_alone", "0,-1,0.01,10,1\n", "--temporal-rules -o out.csv in.csv",
       "strider_detect: --temporal-rules needs --temporal"},
      {"reference_age_alone", "0,-1,0.01,10,1\n", "--reference-age 0 -o out.csv in.csv",
       "strider_detect: --reference-age needs --temporal"},
      {"bad_static_time", "0,-1,0.01,10,1\n", "--temporal --static-time 0 -o out.csv in.csv",
       "strider_detect: --static-time must be a positive number of seconds"},
      {"static_time_alone", "0,-1,0.01,10,1\n", "--static-time 2 -o out.csv in.csv",
       "strider_detect: --static-time needs --temporal"},
      {"bad_hold_time", "0,-1,0.01,10,1\n", "--temporal --hold-time 11 -o out.csv in.csv",
       "strider_detect: --hold-time must be between 0 and 10"},
      {"hold_time_alone", "0,-1,0.01,10,1\n", "--hold-time 0 -o out.csv in.csv",
       "strider_detect: --hold-time needs --temporal"},
      {"bad_person_history", "0,-1,0.01,10,1\n", "--temporal --person-history yes in.csv",
       "strider_detect: --person-history must be on or off"},
      {"bad_confirm_evidence", "0,-1,0.01,10,1\n", "--temporal --confirm-evidence -1 in.csv",
       "strider_detect: --confirm-evidence must be between 0 and 10"},
      {"evidence_offset_alone", "0,-1,0.01,10,1\n", "--evidence-offset 0.5 -o out.csv in.csv",
       "strider_detect: --evidence-offset needs --temporal"},
      {"two_temporal_modes", "0,-1,0.01,10,1\n",
       "--temporal --temporal-rules --temporal-model none.yml -o out.csv in.csv",
       "strider_detect: --temporal-model and --temporal-rules exclude each other"},
  };
  for (const Bad_input& c : cases) {
    const std::string dir = scratch_dir(std::string("detect_") + c.name);
    const std::string args = c.args;
    // An empty input writes no file, which is what the missing_csv and missing_bag cases depend
    // on. Otherwise the name is taken from args, so not_a_bag writes its text to in.bag. In
    // corrupt_model the same in.csv serves as scan file and as model.
    if (*c.input)
      write_text(dir + (args.find("in.bag") != std::string::npos ? "/in.bag" : "/in.csv"), c.input);
    const Program_result r = run_program(STRIDER_DETECT, args, dir);
    EXPECT_EQ(r.status, 2) << c.name;
    // Counting newlines requires the message to be terminated as well as single: an unterminated
    // line would count 0, a message followed by a usage text more than 1.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    // With start position 0, rfind can match at the beginning or not at all, so this is a prefix
    // test. The rest of the line is left free to change.
    EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.csv")) << c.name;
  }
}

// legs_eval refuses a setting out of range at once rather than after a minute's run on it.
TEST(LegsEval, SettingOutOfRangeIsOneMessage) {
  // The values lie just outside a bound, on either side: 1.5 and -0.1 for scores between 0 and 1,
  // and 0 for the static time, which must be strictly positive.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"--threshold 1.5", "legs_eval: --threshold must be between 0 and 1"},
      {"--pair-threshold -0.1", "legs_eval: --pair-threshold must be between 0 and 1"},
      {"--lone-score 2", "legs_eval: --lone-score must be between 0 and 1"},
      {"--static-time 0", "legs_eval: --static-time must be positive"},
      {"--reference-age -1", "legs_eval: --reference-age must be between 0 and 10"},
      {"--hold-time -0.5", "legs_eval: --hold-time must be between 0 and 10"},
      {"--jump-near-spacings 1001", "legs_eval: --jump-near-spacings must be between 0 and 1000"},
      {"--confirm-evidence 11", "legs_eval: --confirm-evidence must be between 0 and 10"},
  };
  // One folder serves all the runs, since run_program overwrites the captured output each time.
  const std::string dir = scratch_dir("legs_eval_ranges");
  for (const auto& [args, expected] : cases) {
    // No input files are given, so the range check has to come before any complaint about missing
    // ones for the expected message to be the first and only line.
    const Program_result r = run_program(LEGS_EVAL, args, dir);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << args << ": " << r.err;
  }
}

// The defaults the usage texts state are the library's: a user reads them to know what a run
// without the option does.
TEST(StriderDetect, UsageStatesTheLibrarysDefaults) {
  // A default-constructed Detector_params is the reference. Changing a default in the library
  // without changing both usage texts makes this test fail.
  const legs::Detector_params d;
  // Numbers and switches share one table as text: std::to_string for the numbers, "on" or "off"
  // for the booleans. It writes a floating value with six decimals, so a default needing more
  // would be compared after rounding.
  const std::vector<std::pair<const char*, std::string>> options = {
      {"--threshold", std::to_string(d.leg_threshold)},
      {"--pair-threshold", std::to_string(d.pair_threshold)},
      {"--static-time", std::to_string(d.temporal.static_time)},
      {"--reference-age", std::to_string(d.temporal.reference_age)},
      {"--hold-time", std::to_string(d.temporal.hold_time)},
      {"--lone-score", std::to_string(d.pairing.lone_min_score)},
      {"--jump-near-spacings", std::to_string(d.segmentation.jump_near_spacings)},
      {"--person-history", d.person_history ? "on" : "off"},
      {"--confirm-evidence", std::to_string(d.history.confirm_evidence)},
      {"--evidence-offset", std::to_string(d.history.evidence_offset)},
      {"--followed-legs", d.followed_legs ? "on" : "off"},
      {"--second-leg-score", std::to_string(d.history.second_leg_score)},
  };
  const std::string dir = scratch_dir("usage_defaults");
  for (const char* program : {STRIDER_DETECT, LEGS_EVAL}) {
    const Program_result r = run_program(program, "--help", dir);
    ASSERT_EQ(r.status, 0) << program;
    for (const auto& [option, expected] : options) {
      // The newline, the two spaces and the trailing space tie the match to the start of an
      // option's entry. Without them "--threshold" would also be found inside "--pair-threshold"
      // or in another option's description.
      const std::size_t at = r.out.find(std::string("\n  ") + option + " ");
      ASSERT_NE(at, std::string::npos) << program << " " << option;
      // The entry ends where the next option line begins. The search starts at at + 1 so that it
      // does not find this entry's own newline. For the last option find gives npos, and substr
      // then takes the rest of the text.
      const std::string entry = r.out.substr(at, r.out.find("\n  -", at + 1) - at);
      const std::size_t given = entry.find("(default ");
      ASSERT_NE(given, std::string::npos) << program << " " << option;
      // 9 is the length of "(default ", so stated begins with the value itself.
      const std::string stated = entry.substr(given + 9);
      // Switches are compared as a prefix because a closing bracket or more text follows the
      // value. For numbers std::stod likewise stops at the first character that is not part of the
      // number, so "0.5)" reads as 0.5 and equals "0.500000".
      if (expected == "on" || expected == "off")
        EXPECT_EQ(stated.rfind(expected, 0), 0u) << program << " " << entry;
      else
        EXPECT_DOUBLE_EQ(std::stod(stated), std::stod(expected)) << program << " " << entry;
    }
  }
}

// negative.bag holds three scan topics, so a run without --topic has to list them and stop. The
// two --topic cases name a topic that is absent and one that exists but carries another message
// type, and both must get the same message.
TEST(StriderDetect, BagTopicsAreChosenOrListed) {
  const std::string negative = kData + "/negative.bag";
  const std::string positive = kData + "/positive_1.bag";
  const std::string dir = scratch_dir("detect_topics");
  struct Case {
    std::string args;
    const char* expected;
  };
  const Case cases[] = {
      {negative, "several LaserScan topics (/left_scan, /rear_scan, /right_scan): choose one"},
      {"--topic /scan " + negative, "no sensor_msgs/LaserScan topic /scan"},
      {"--topic /leg_cluster_positions " + positive,
       "no sensor_msgs/LaserScan topic /leg_cluster_positions"},
  };
  for (const Case& c : cases) {
    const Program_result r = run_program(STRIDER_DETECT, c.args, dir);
    EXPECT_EQ(r.status, 2) << c.args;
    // The text may stand anywhere in stderr here, so whatever precedes it, such as the bag's path,
    // does not matter.
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
  // The only LaserScan topic is the default; the other topics are not scans.
  const Program_result r = run_program(STRIDER_DETECT, positive, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The "0," after the header shows that the first scan has a row and that scans are numbered from
  // 0.
  EXPECT_EQ(r.out.rfind("scan,time,kind,x,y,score\n0,", 0), 0u);
}

// Splits CSV output into rows of fields, header dropped.
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  // On empty text this read fails, the loop does not start and the result is empty.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept, since two commas in a row give an empty substring. The row
    // "1,0.1,,,," becomes six fields, the last four of them empty.
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    // The text after the last comma is a field too, even when empty, so a row has one field more
    // than it has commas.
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// Writes a scan in the column order the CSV reader expects, the ranges last because their number
// varies.
std::string scan_row(const legs::Laser_scan& s) {
  std::ostringstream out;
  // 17 significant digits bring a double back exactly when read again, so the program sees the
  // same scan as the bag holds.
  out.precision(17);
  out << s.time << ',' << s.angle_min << ',' << s.angle_increment << ',' << s.range_max;
  for (float r : s.ranges) out << ',' << r;
  return out.str() + '\n';
}

TEST(StriderDetect, FindsTheLabelledLegsOfARealScan) {
  const std::string bag = kData + "/positive_1.bag";
  const auto scans = read_laser_scans(bag, "/training_scan");
  const auto labels = read_pose_arrays(bag, "/leg_cluster_positions");
  // Scans and label arrays are paired by index: labels[40] belongs to scans[40].
  constexpr std::size_t kScan = 40;
  ASSERT_GT(scans.size(), kScan);
  ASSERT_EQ(labels[kScan].size(), 2u);  // one person, both legs seen

  // The scan, then one with no returns at all: it must still appear as an empty row.
  legs::Laser_scan empty = scans[kScan];
  // The time has to move forward, because the reader rejects a row whose time goes back.
  empty.time += 0.1;
  std::fill(empty.ranges.begin(), empty.ranges.end(), 0.0f);
  const std::string dir = scratch_dir("detect_labelled");
  write_text(dir + "/scan.csv", "time,angle_min,angle_increment,range_max,ranges\n" +
                                    scan_row(scans[kScan]) + scan_row(empty));
  const Program_result r = run_program(STRIDER_DETECT, "scan.csv", dir);
  ASSERT_EQ(r.status, 0) << r.err;

  // One flag for each labelled leg. Detections may come in any order, and a leg away from both
  // labels does not fail the test.
  std::vector<bool> found(labels[kScan].size(), false);
  int people = 0;
  for (const auto& row : rows_of(r.out)) {
    ASSERT_EQ(row.size(), 6u);
    // Scan 1 is the one without returns. Its time is compared with itself, so it is left
    // unchecked, but kind, x, y and score must all be empty. The continue also keeps std::stod
    // away from those empty fields, where it would throw.
    if (row[0] == "1") {
      EXPECT_EQ(row, (std::vector<std::string>{"1", row[1], "", "", "", ""}));
      continue;
    }
    ASSERT_EQ(row[0], "0");
    const double x = std::stod(row[3]), y = std::stod(row[4]), score = std::stod(row[5]);
    EXPECT_GE(score, 0.5);
    EXPECT_LE(score, 1.0);
    if (row[2] == "person") {
      ++people;
      continue;
    }
    ASSERT_EQ(row[2], "leg");
    // A leg counts as found when a detection lies within 0.15 of its label in the plane.
    for (std::size_t i = 0; i < labels[kScan].size(); ++i)
      if (std::hypot(x - labels[kScan][i].x, y - labels[kScan][i].y) <= 0.15) found[i] = true;
  }
  EXPECT_TRUE(found[0] && found[1]) << r.out;
  EXPECT_GE(people, 1);

  // The people, in the form strider_track reads.
  const Program_result p = run_program(STRIDER_DETECT, "--people -o people.csv scan.csv", dir);
  ASSERT_EQ(p.status, 0) << p.err;
  const std::string people_csv = read_text(dir + "/people.csv");
  // This header differs from the default output's six columns, because the file is fed to
  // strider_track next.
  EXPECT_EQ(people_csv.rfind("time,x,y\n", 0), 0u);
  const Program_result t = run_program(STRIDER_TRACK, "people.csv", dir);
  EXPECT_EQ(t.status, 0) << t.err;
}

TEST(StriderDetect, PlotsEveryNthScan) {
  const std::string dir = scratch_dir("detect_plot");
  // The plot folder has to exist beforehand: the last run of this test shows that a path that is
  // not a directory is refused.
  std::filesystem::create_directories(dir + "/plots");
  // Five rows with times 0 to 4, each with range_max 10 and the ranges 2, none, 2, 2.
  std::string csv;
  // An empty range is a no-return, as in kinkfit_scan's scans.
  for (int i = 0; i < 5; ++i) csv += std::to_string(i) + ",-1,0.01,10,2,,2,2\n";
  write_text(dir + "/scans.csv", csv);
  const Program_result r =
      run_program(STRIDER_DETECT, "--plot plots --plot-every 2 scans.csv", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // With --plot-every 2 scans 0, 2 and 4 are drawn. The number is padded to five digits, so the
  // fixed "0000" prefix holds for the single-digit indices used here.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(std::filesystem::exists(dir + "/plots/scan_0000" + std::to_string(i) + ".svg"),
              i % 2 == 0)
        << i;
  const Program_result missing = run_program(STRIDER_DETECT, "--plot nowhere scans.csv", dir);
  EXPECT_EQ(missing.status, 2);
  // The whole of stderr is compared, so nothing may come before or after the message.
  EXPECT_EQ(missing.err, "nowhere: not a directory\n");
}

}  // namespace
