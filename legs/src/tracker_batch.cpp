/*
 * Turns each detected person into a laser detection for the tracker, all sharing the time of the
 * detections.
 */
#include <legs/tracker_batch.h>

namespace legs {

std::vector<Sdetection> tracker_batch(const Detections& detections) {
  std::vector<Sdetection> batch;
  batch.reserve(detections.people.size());
  for (const Person& p : detections.people)
    batch.emplace_back(p.position.x, p.position.y, detections.time, kLaserDetection, p.score);
  return batch;
}

}  // namespace legs
