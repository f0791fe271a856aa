// End-to-end replay: one person walking past the sensor, through strider_track.

#include "run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <vector>

namespace {

// With 60 scans the walk lasts from 0 to 23.6 s and x reaches about 28.3 m. The tests derive their
// expected times and places from these constants.
constexpr double kScan = 0.4;   // s
constexpr double kSpeed = 1.2;  // m/s along x
constexpr int kScans = 60;
// Scan 45 is at 18 s, well after the track should be confirmed, so it tests that an existing track
// survives a miss.
constexpr int kEmptyScan = 45;  // one scan without any detection

// The columns of a track row that the tests use. The covariances and the probability are read
// past, not kept.
struct Track_row {
  double time, x, y;
  int id;
  unsigned long serial;
};

// The person walks along y = 2 with a small repeating offset in x in place of random noise, so the
// input is the same in every run.
std::string walking_person_csv() {
  std::ostringstream csv;
  csv << "time,x,y,type,probability\n";
  for (int k = 0; k < kScans; ++k) {
    // The offset (k % 3) - 1 cycles through -1, 0 and 1, times 0.02 m. Scan 0 gives x = -0.02,
    // scan 1 gives 0.48 and scan 2 gives 0.98. The empty scan still writes its time, with the
    // other four fields blank, so the tracker gets an update without detections.
    const double t = k * kScan;
    if (k == kEmptyScan)
      csv << t << ",,,,\n";
    else
      csv << t << ',' << kSpeed * t + 0.02 * ((k % 3) - 1) << ",2.0,0,0.9\n";
  }
  return csv.str();
}

std::vector<Track_row> parse_tracks(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  // The extraction below goes by position, so a changed column order has to show up here first.
  EXPECT_EQ(line, "time,id,x,y,cov_xx,cov_yy,cov_xy,probability,serial");
  std::vector<Track_row> rows;
  while (std::getline(in, line)) {
    Track_row r{};
    char c;
    std::istringstream fields(line);
    double skipped = 0.0;
    // Each >> c swallows one comma. The numbers before and after it are read with their own types.
    fields >> r.time >> c >> r.id >> c >> r.x >> c >> r.y;
    // Skips cov_xx, cov_yy, cov_xy and probability to reach the serial.
    for (int k = 0; k < 4; ++k) fields >> c >> skipped;
    fields >> c >> r.serial;
    // A missing or malformed field leaves the stream failed, and this one check after the last
    // read catches it wherever it happened.
    EXPECT_TRUE(fields) << line;
    rows.push_back(r);
  }
  return rows;
}

TEST(Replay, OnePersonGetsOneConfirmedTrackWithStableId) {
  const std::string dir = scratch_dir("replay");
  write_text(dir + "/walk.csv", walking_person_csv());
  write_text(dir + "/fast.txt",
             "# confirm after a few detections\nlaser_beta_track_no_confirmed=0.2\n");
  const Program_result r =
      run_program(STRIDER_TRACK, "--params fast.txt -o tracks.csv --plot walk.svg walk.csv", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty()) << "tracks go to -o only, and the tracker stays quiet";

  const std::vector<Track_row> rows = parse_tracks(read_text(dir + "/tracks.csv"));
  ASSERT_FALSE(rows.empty());
  // Sets keep the distinct values: one id and one serial mean a single track throughout, and the
  // times count the scans in which it was reported.
  std::set<int> ids;
  std::set<unsigned long> serials;
  std::set<double> times;
  for (const Track_row& row : rows) {
    ids.insert(row.id);
    serials.insert(row.serial);
    times.insert(row.time);
    // The tolerance of 0.5 m leaves room for the filter's lag and the input's offset. The
    // prediction in the empty scan has to stay within it too.
    EXPECT_NEAR(row.x, kSpeed * row.time, 0.5) << "at " << row.time;
    EXPECT_NEAR(row.y, 2.0, 0.5) << "at " << row.time;
  }
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(serials, std::set<unsigned long>{1});
  // Confirmed early, and reported in every later scan, the empty one included.
  EXPECT_LE(*times.begin(), 5 * kScan);
  // Rounded, since dividing a time by 0.4 may give a value just below the whole number.
  const long first_scan = std::lround(*times.begin() / kScan);
  // If the first report is at scan 3, scans 3 to 59 give 57 distinct times. A gap anywhere, at
  // scan 45 for instance, makes the count too small.
  EXPECT_EQ(static_cast<long>(times.size()), kScans - first_scan);
  // The picture labels a track with its id as a text element, so id 1 appears as ">1</text>".
  EXPECT_NE(read_text(dir + "/walk.svg").find(">" + std::to_string(*ids.begin()) + "</text>"),
            std::string::npos);
}

TEST(Replay, DefaultsNeedManyDetectionsToConfirm) {
  // The constructor's confirmation rule takes 28 detection updates; the tools must not
  // change defaults behind the user's back.
  const std::string dir = scratch_dir("replay_defaults");
  write_text(dir + "/walk.csv", walking_person_csv());
  const Program_result r = run_program(STRIDER_TRACK, "walk.csv", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // Without -o the tracks go to standard output.
  const std::vector<Track_row> rows = parse_tracks(r.out);
  ASSERT_FALSE(rows.empty());
  // Scan 0 starts the track and scans 1 to 28 supply the 28 updates, so the first row is at 28 *
  // 0.4 = 11.2 s.
  EXPECT_NEAR(rows.front().time, 28 * kScan, 1e-9);
}

// The time window cuts what the plot draws; the page carries only the window's scans.
TEST(Replay, PicturesDrawOnlyTheirTimeWindow) {
  const std::string dir = scratch_dir("replay_window");
  write_text(dir + "/walk.csv", walking_person_csv());
  // The low confirmation threshold gives a track early in the walk, so the late window has a line
  // to draw.
  const std::string fast = "--set laser_beta_track_no_confirmed=0.2 ";
  // Before the track is confirmed, then late in the walk.
  const Program_result early = run_program(
      STRIDER_TRACK, fast + "--to 0.2 --plot early.svg --html early.html -o t.csv walk.csv", dir);
  const Program_result late = run_program(
      STRIDER_TRACK, fast + "--from 20 --to 21 --plot late.svg --html late.html -o t.csv walk.csv",
      dir);
  ASSERT_EQ(early.status, 0) << early.err;
  ASSERT_EQ(late.status, 0) << late.err;
  const std::string early_svg = read_text(dir + "/early.svg");
  const std::string late_svg = read_text(dir + "/late.svg");
  // Axes and legend must be present in both pictures, also in the early one, which has no track.
  for (const std::string& svg : {early_svg, late_svg}) {
    EXPECT_NE(svg.find(">x (m)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">detections</text>"), std::string::npos);
  }
  EXPECT_EQ(early_svg.find("<polyline"), std::string::npos) << "no track before confirmation";
  EXPECT_NE(late_svg.find("<polyline"), std::string::npos);
  // The late window spans x = 24..25.2 m: every x tick label lies there.
  EXPECT_NE(late_svg.find(">24.6</text>"), std::string::npos);
  // A label at 10 would mean that the axis still covers the whole walk instead of the window.
  EXPECT_EQ(late_svg.find(">10</text>"), std::string::npos);
  // Scans every 0.4 s: 20, 20.4, 20.8 in the late page, 0 alone in the early one.
  EXPECT_NE(read_text(dir + "/late.html").find("\"t\":[20,20.4,20.8]"), std::string::npos);
  EXPECT_NE(read_text(dir + "/early.html").find("\"t\":[0]"), std::string::npos);
}

// The help names every parameter with its meaning, the other spelling included.
TEST(Replay, HelpListsTheParameters) {
  const std::string dir = scratch_dir("replay_help");
  for (const char* program : {STRIDER_TRACK, STRIDER_EVAL}) {
    const Program_result r = run_program(program, "--help", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The third text joins the range, the default and the other spelling, so all of them must
    // stand together in one entry.
    for (const char* text : {"laser_beta_track_no_confirmed", "motion_walking_speed",
                             "threshold_no_deteccion  (0, 1], default 0.5  (also spelt "
                             "threshold_no_detection)",
                             "probability below which a track is removed"})
      EXPECT_NE(r.out.find(text), std::string::npos) << program << ": " << text;
  }
}

TEST(Replay, MotionModelKeysReachTheScene) {
  const std::string dir = scratch_dir("replay_motion");
  write_text(dir + "/walk.csv", walking_person_csv());
  write_text(dir + "/fast.txt", "laser_beta_track_no_confirmed=0.2\n");
  write_text(
      dir + "/motion.txt",
      "laser_beta_track_no_confirmed=0.2\nmotion_accel_noise=0.5\nmotion_observation_var=0.01\n"
      "motion_initial_speed_var=2\nmotion_walking_speed=1.3\nmotion_speed_relax_time=0\n"
      "motion_moving_speed=0.5\n");
  // The three runs share the walk and the confirmation threshold. They differ in the motion keys
  // alone, given in a file for tuned and through --set on top of a file for set.
  const Program_result base = run_program(STRIDER_TRACK, "--params fast.txt walk.csv", dir);
  const Program_result tuned = run_program(STRIDER_TRACK, "--params motion.txt walk.csv", dir);
  const Program_result set =
      run_program(STRIDER_TRACK, "--params fast.txt --set motion_accel_noise=0.5 walk.csv", dir);
  ASSERT_EQ(base.status, 0) << base.err;
  ASSERT_EQ(tuned.status, 0) << tuned.err;
  ASSERT_EQ(set.status, 0) << set.err;
  // The scene's prediction shapes the estimates, so a different model gives other tracks.
  EXPECT_NE(tuned.out, base.out);
  EXPECT_NE(set.out, base.out);
  // Shows that tuned differs by its tracks and not by being empty. parse_tracks also checks the
  // header and the form of the rows.
  ASSERT_FALSE(parse_tracks(tuned.out).empty());
}

TEST(Replay, AliasSetsTheSameParameter) {
  const std::string dir = scratch_dir("replay_alias");
  write_text(dir + "/walk.csv", walking_person_csv());
  const std::string fast = "--set laser_beta_track_no_confirmed=0.2 ";
  const Program_result name =
      run_program(STRIDER_TRACK, fast + "--set threshold_no_deteccion=0.9 walk.csv", dir);
  const Program_result alias =
      run_program(STRIDER_TRACK, fast + "--set threshold_no_detection=0.9 walk.csv", dir);
  const Program_result base = run_program(STRIDER_TRACK, fast + "walk.csv", dir);
  ASSERT_EQ(name.status, 0) << name.err;
  ASSERT_EQ(alias.status, 0) << alias.err;
  EXPECT_EQ(alias.out, name.out);
  // Without this the equality above would also hold if both spellings were accepted and then
  // ignored.
  EXPECT_NE(alias.out, base.out);
}

}  // namespace
