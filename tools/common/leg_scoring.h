#pragma once
// Scores of a leg detector on labelled and on empty scans.
// Legs: a detection within kLegMatchDistance of a labelled leg is a hit, each label and each
// detection matched at most once; precision counts only detections inside the labelled arc.
// People: labelled legs within kPersonLinkDistance of each other are one person at their
// mean; a person detection within kPersonMatchDistance finds it (one to one).

#include "leg_dataset.h"

#include <legs/detector.h>

constexpr double kPersonLinkDistance = 0.5;    // m
constexpr double kPersonMatchDistance = 0.35;  // m

struct Leg_scores {
  long labels = 0;
  long hits = 0;
  long arc_detections = 0;
  long arc_hits = 0;
  long persons = 0;
  long persons_found = 0;
  long empty_scans = 0;
  long false_legs = 0;
  long false_people = 0;

  double recall() const { return labels ? double(hits) / double(labels) : 0.0; }
  double precision() const {
    return arc_detections ? double(arc_hits) / double(arc_detections) : 1.0;
  }
  double person_recall() const { return persons ? double(persons_found) / double(persons) : 0.0; }
  double false_legs_per_scan() const {
    return empty_scans ? double(false_legs) / double(empty_scans) : 0.0;
  }
  double false_people_per_scan() const {
    return empty_scans ? double(false_people) / double(empty_scans) : 0.0;
  }
};

// The labelled legs grouped into people.
std::vector<legs::Point> labelled_people(const std::vector<legs::Point>& legs);

void score_labelled_scan(const legs::Detections& detections, const std::vector<legs::Point>& truth,
                         const Arc& arc, Leg_scores& scores);
void score_empty_scan(const legs::Detections& detections, Leg_scores& scores);
