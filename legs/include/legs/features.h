#pragma once
// Geometric features of one cluster, the classifier's input. Every feature is finite for
// every cluster of at least one point.
//
// The features describe the shape, not where it stands: the labelled legs stand in a few
// places of a few rooms, and a forest given the range learnt those places. The features
// of the outline's path (boundary, curvature, inscribed angles) are taken on its points
// thinned to kOutlineStep apart, so that a leg seen near, by many closely spaced beams,
// and far, by a few, gives about the same values: through closely spaced points the
// range noise alone makes the path long and bent.

#include <legs/segmentation.h>

#include <array>

namespace legs {

enum Feature : int {
  kPointCount,
  kWidth,            // m: first point to last
  kSpread,           // m: RMS distance from the centroid
  kMedianDeviation,  // m: mean distance from the coordinate-wise median
  kLineResidual,     // m: RMS distance from the best line
  kCircleResidual,   // m: RMS distance from the best circle
  kCircleRadius,     // m, at most kMaxRadius
  // On the outline (points thinned to kOutlineStep apart):
  kBoundaryLength,      // m: sum of the steps between consecutive points
  kBoundaryRegularity,  // m: standard deviation of those steps
  kMeanCurvature,       // 1/m: mean curvature through consecutive triples
  kMeanInscribedAngle,  // rad: mean angle at a point between the cluster's two ends
  kInscribedAngleSpread,
  // On every point:
  kJumpBefore,    // m: neighbour's range minus the first point's, clipped
  kJumpAfter,     // m: neighbour's range minus the last point's, clipped
  kCircleDepth,   // m: circle centre's range minus the centroid's, clipped
  kAspect,        // minor over major principal extent
  kMajorExtent,   // m: RMS along the principal axis
  kMissingBeams,  // no-return beams inside the cluster
  // m: the width the cluster subtends across the beams, range times the angle between its
  // ends: the size seen by the scanner, which a point count gives only at a known range
  kSubtendedWidth,
  kObliqueness,  // width over subtended width: about 1 facing the sensor, more when slanted
  kFeatureCount
};

using Feature_vector = std::array<float, kFeatureCount>;

constexpr double kMaxRadius = 2.0;  // m: wider arcs are walls, whatever their fit says
constexpr double kMaxJump = 2.0;    // m: jumps and depths are clipped to this
// m: the outline keeps a point this far from the last one kept (and the last point): about
// the beams' spacing at 5 m, the farthest labelled legs.
constexpr double kOutlineStep = 0.03;

Feature_vector compute_features(const Cluster& cluster);

// The feature's name for tables and the model file, e.g. "width".
const char* feature_name(int feature);

// The centroid of the cluster's points: the position reported for a leg.
Point centroid(const Cluster& cluster);

}  // namespace legs
