#pragma once
// Pedestrian trajectory files, recognised by their layout: 8 blank-separated columns
// (ETH/BIWI obsmat: frame id x z y vx vz vy) or 4 (UCY: frame id x y).

#include "scan.h"

#include <string>

// The annotation rate of these sequences: one annotated frame every 0.4 s.
constexpr double kAnnotationStep = 0.4;

// Frames in time order. Frame numbers are turned into seconds by taking the smallest frame
// difference between consecutive rows of one person as one annotation step. Throws
// Input_error on a malformed row.
Sequence load_trajectories(const std::string& path);

// Every person's track linearly interpolated onto the times first + k * step (first being
// the sequence's first time); a person is present from its first to its last row.
Sequence resample(const Sequence& sequence, double step);

// Smallest time between consecutive frames (0 for fewer than two frames).
double frame_interval(const Sequence& sequence);

// Inserts empty frames every `step` into gaps longer than 1.5 steps, so that a scan
// exists at every sensor period even when nobody is in view.
Sequence fill_gaps(const Sequence& sequence, double step);
