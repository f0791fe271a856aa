#pragma once
// The people of one scan as the tracker's input: one laser Sdetection per person, at the
// scan's time, with the person's score as its probability. In the library legs_strider,
// apart from liblegs, so that the detector itself needs nothing of the tracker.

#include <legs/detector.h>

#include <mhtStructs.h>

#include <vector>

namespace legs {

constexpr int kLaserDetection = 0;  // Ctrack's detection type of a laser detector

std::vector<Sdetection> tracker_batch(const Detections& detections);

}  // namespace legs
