/*
 * Checks the value records that carry detections into the tracker and tracks out of it. Each test
 * builds a record, reads it back through its conversion methods and compares the fields exactly,
 * default-constructed records included.
 */
#include "mhtStructs.h"

#include <gtest/gtest.h>

namespace {

TEST(Sdetection, PositionFormsDropOrKeepTheTimeStamp) {
  Sdetection d(1.5, -2.0, 3.0, 0, 0.9);
  EXPECT_EQ(d.type, 0);
  EXPECT_EQ(d.probability, 0.9);
  // returnSpoint gives a time stamp of 0.0 although d holds 3.0; a caller that needs the time must
  // use get_Spoint_with_TimeStamp.
  const Spoint p = d.returnSpoint();
  EXPECT_EQ(p.x, 1.5);
  EXPECT_EQ(p.y, -2.0);
  EXPECT_EQ(p.time_stamp, 0.0);
  EXPECT_EQ(d.get_Spoint_with_TimeStamp().time_stamp, 3.0);

  const Sdetection def;
  EXPECT_EQ(def.x, 0.0);
  EXPECT_EQ(def.y, 0.0);
  EXPECT_EQ(def.type, 0);
  EXPECT_EQ(def.probability, 0.0);
}

TEST(Sdetection, PrintsOneLineWithDefaultStreamFormatting) {
  const struct {
    double x, y;
    const char* line;
  } cases[] = {
      {1.5, -2.0, "(x , y ) = (1.5 , -2 )\n"},
      {-0.1022, 5.2414, "(x , y ) = (-0.1022 , 5.2414 )\n"},
      {0.642857142857, 1e-07, "(x , y ) = (0.642857 , 1e-07 )\n"},
  };
  // Default precision is six significant digits, so 0.642857142857 prints as 0.642857 and -2.0 as
  // -2.
  for (const auto& c : cases) {
    Sdetection d(c.x, c.y, 0.0, 0, 0.0);
    testing::internal::CaptureStdout();
    d.print_spoint_DET();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
}

TEST(Strack, ConstructorTakesThetaBeforeTimeStamp) {
  // Distinct values make a swapped pair visible: 0.3 must land in theta and 4 in time_stamp.
  Strack t(1, 2, 0.3, 4, 5, 6, 7, 8, 9, 11, 0.5);
  const Spose_cov p = t.returnPose_cov();
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(p.time_stamp, 4);
  EXPECT_EQ(p.theta, 0.3);
  EXPECT_EQ(p.v, 5);
  EXPECT_EQ(p.w, 6);
  EXPECT_EQ(p.cov_xx, 7);
  EXPECT_EQ(p.cov_yy, 8);
  EXPECT_EQ(p.cov_xy, 9);
  EXPECT_EQ(t.returnId(), 11);
  EXPECT_EQ(t.returnProbability(), 0.5);
}

TEST(Strack, DefaultHasTheDefaultPose) {
  Strack t;
  const Spose_cov def;
  EXPECT_EQ(t.returnId(), 0);
  EXPECT_EQ(t.returnProbability(), 0.0);
  const Spose_cov p = t.returnPose_cov();
  EXPECT_EQ(p.x, def.x);
  EXPECT_EQ(p.time_stamp, def.time_stamp);
  EXPECT_EQ(p.cov_xx, def.cov_xx);
  EXPECT_EQ(p.cov_yy, def.cov_yy);
  EXPECT_EQ(p.cov_xy, def.cov_xy);
}

}  // namespace
