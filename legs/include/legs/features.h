#pragma once
// Geometric features of one cluster, the classifier's input. Every feature is finite for
// every cluster of at least one point.

#include <legs/segmentation.h>

#include <array>

namespace legs {

enum Feature : int {
  kPointCount,
  kWidth,               // m: first point to last
  kSpread,              // m: RMS distance from the centroid
  kMedianDeviation,     // m: mean distance from the coordinate-wise median
  kLineResidual,        // m: RMS distance from the best line
  kCircleResidual,      // m: RMS distance from the best circle
  kCircleRadius,        // m, at most kMaxRadius
  kBoundaryLength,      // m: sum of the steps between consecutive points
  kBoundaryRegularity,  // m: standard deviation of those steps
  kMeanCurvature,       // 1/m: mean curvature through consecutive triples
  kMeanInscribedAngle,  // rad: mean angle at a point between the cluster's two ends
  kInscribedAngleSpread,
  kJumpBefore,    // m: neighbour's range minus the first point's, clipped
  kJumpAfter,     // m: neighbour's range minus the last point's, clipped
  kRange,         // m: centroid from the sensor
  kCircleDepth,   // m: circle centre's range minus the centroid's, clipped
  kAspect,        // minor over major principal extent
  kMajorExtent,   // m: RMS along the principal axis
  kMissingBeams,  // no-return beams inside the cluster
  kFeatureCount
};

using Feature_vector = std::array<float, kFeatureCount>;

constexpr double kMaxRadius = 2.0;  // m: wider arcs are walls, whatever their fit says
constexpr double kMaxJump = 2.0;    // m: jumps and depths are clipped to this

Feature_vector compute_features(const Cluster& cluster);

// The feature's name for tables and the model file, e.g. "width".
const char* feature_name(int feature);

// The centroid of the cluster's points: the position reported for a leg.
Point centroid(const Cluster& cluster);

}  // namespace legs
