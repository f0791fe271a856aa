// Trajectory files: layout detection, frame numbers to seconds, resampling.

#include "trajectories.h"
#include "run_program.h"

#include <gtest/gtest.h>

namespace {

TEST(Trajectories, EthObsmatWithCrlfStepsSixFramesPerAnnotation) {
  const std::string dir = scratch_dir("obsmat");
  // Columns: frame id x z y vx vz vy; frames step by 6 and the grid shifts across a gap.
  write_text(dir + "/obsmat.txt",
             "   7.8000000e+02   1.0000000e+00   8.0e+00   0.0e+00   3.0e+00   0 0 0\r\n"
             "   7.8600000e+02   1.0000000e+00   8.5e+00   0.0e+00   3.5e+00   0 0 0\r\n"
             "   8.0100000e+02   2.0000000e+00   1.0e+00   0.0e+00   2.0e+00   0 0 0\r\n");
  // A time is frame * 0.4 / 6: frames 780, 786 and 801 give 52, 52.4 and 53.4 s. The last gap of
  // 15 frames is no multiple of 6, so that row must keep its own time.
  const Sequence s = load_trajectories(dir + "/obsmat.txt");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_DOUBLE_EQ(s[0].time, 780 * 0.4 / 6);
  EXPECT_NEAR(s[1].time - s[0].time, 0.4, 1e-9);
  EXPECT_DOUBLE_EQ(s[2].time, 801 * 0.4 / 6);
  EXPECT_EQ(s[1].points[0].id, 1);
  EXPECT_DOUBLE_EQ(s[1].points[0].x, 8.5);
  EXPECT_DOUBLE_EQ(s[1].points[0].y, 3.5) << "y is the fifth column, not the fourth";
}

TEST(Trajectories, UcyFramesStepTenAndResampleInterpolates) {
  const std::string dir = scratch_dir("ucy");
  write_text(dir + "/ucy.txt",
             "0.0\t1.0\t0.0\t0.0\n"
             "0.0\t2.0\t5.0\t5.0\n"
             "10.0\t1.0\t0.4\t0.8\n"
             "20.0\t1.0\t0.8\t1.6\n");
  const Sequence s = load_trajectories(dir + "/ucy.txt");
  ASSERT_EQ(s.size(), 3u);
  // Frames step by 10 here, so frame 20 is 20 * 0.4 / 10 = 0.8 s.
  EXPECT_DOUBLE_EQ(s[2].time, 0.8);

  const Sequence fine = resample(s, 0.1);
  ASSERT_EQ(fine.size(), 9u);  // 0.0 .. 0.8
  EXPECT_EQ(fine[0].points.size(), 2u);
  ASSERT_EQ(fine[3].points.size(), 1u) << "person 2 is seen once and not extended";
  EXPECT_NEAR(fine[3].time, 0.3, 1e-12);
  // 0.3 s is three quarters of the way from 0 to 0.4 s, which gives x = 0.75 * 0.4 and y = 0.75 *
  // 0.8.
  EXPECT_NEAR(fine[3].points[0].x, 0.3, 1e-12);
  EXPECT_NEAR(fine[3].points[0].y, 0.6, 1e-12);
  // The last sample falls on the end of the track and must not be lost to rounding.
  EXPECT_NEAR(fine[8].points[0].x, 0.8, 1e-12);
}

TEST(Trajectories, GapsBecomeEmptyScans) {
  Sequence s = {Frame{0.0, {Labelled_point{1, 0, 0}}}, Frame{0.4, {}},
                Frame{1.6, {Labelled_point{2, 1, 1}}}};
  // Removing the middle frame leaves 0 and 1.6 s.
  s.erase(s.begin() + 1);
  const Sequence filled = fill_gaps(s, 0.4);
  // 1.6 / 0.4 is four steps, so five frames: the two given and empty ones at 0.4, 0.8 and 1.2 s.
  ASSERT_EQ(filled.size(), 5u);
  for (std::size_t i = 0; i < filled.size(); ++i)
    EXPECT_NEAR(filled[i].time, 0.4 * static_cast<double>(i), 1e-12);
  EXPECT_TRUE(filled[2].points.empty());
}

}  // namespace
