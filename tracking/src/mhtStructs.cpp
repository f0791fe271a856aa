/*
 * Builds detection and track records on top of their point and pose bases and hands those bases
 * back as fresh values, so changing a returned point or pose leaves the record as it was.
 */
#include "mhtStructs.h"

#include <iostream>

Sdetection::Sdetection() : type(0), probability(0.0) {}

Sdetection::Sdetection(double x_, double y_, double time_stamp_, int type_, double prob_)
    : Spoint(x_, y_, time_stamp_), type(type_), probability(prob_) {}

Sdetection::~Sdetection() {}

Spoint Sdetection::returnSpoint() { return Spoint(x, y, 0.0); }

Spoint Sdetection::get_Spoint_with_TimeStamp() { return Spoint(x, y, time_stamp); }

void Sdetection::print_spoint_DET() {
  std::cout << "(x , y ) = (" << x << " , " << y << " )" << std::endl;
}

Strack::Strack() : id(0), probability_of_detection(0.0) {}

// The base takes the time stamp before theta_, so the two swap places here. Both are doubles, and
// a mix-up would compile without a word.
Strack::Strack(double x_, double y_, double theta_, double time_stamp_, double v_, double w_,
               double cov_xx_, double cov_yy_, double cov_xy_, int id_,
               double probability_of_detection_)
    : Spose_cov(x_, y_, time_stamp_, theta_, v_, w_, cov_xx_, cov_yy_, cov_xy_),
      id(id_),
      probability_of_detection(probability_of_detection_) {}

Strack::~Strack() {}

Spose_cov Strack::returnPose_cov() {
  return Spose_cov(x, y, time_stamp, theta, v, w, cov_xx, cov_yy, cov_xy);
}

int Strack::returnId() { return id; }

double Strack::returnProbability() { return probability_of_detection; }
