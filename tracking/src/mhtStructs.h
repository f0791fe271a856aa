#pragma once
// Records that cross the tracking library's boundary: detections in, confirmed tracks out.

#include <augur/geometry.h>

// One person detection of a scan.
class Sdetection : public Spoint {
 public:
  int type;            // a Ctrack::detection_type value: 0 Laser, 1 PointCloud, 2 Vision, 3 ZigBee
  double probability;  // set by the caller; carried, never read by the tracker

  Sdetection();
  Sdetection(double x_, double y_, double time_stamp_, int type_, double prob_);
  ~Sdetection();

  // Position with a zero time stamp: the form in which tracks see a detection.
  Spoint returnSpoint();
  Spoint get_Spoint_with_TimeStamp();
  // Prints "(x , y ) = (x , y )" on one line of std::cout.
  void print_spoint_DET();
};

// One confirmed track of the latest update.
class Strack : public Spose_cov {
 public:
  int id;
  double probability_of_detection;

  Strack();
  // Note the parameter order: theta_ before time_stamp_, unlike the fields.
  Strack(double x_, double y_, double theta_, double time_stamp_, double v_, double w_,
         double cov_xx_, double cov_yy_, double cov_xy_, int id_, double probability_of_detection_);
  ~Strack();

  Spose_cov returnPose_cov();
  int returnId();
  double returnProbability();
};
