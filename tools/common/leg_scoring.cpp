/*
 * Compares detections with the truth one scan at a time and adds the counts to a Leg_scores that
 * the caller keeps across scans. Legs and people are each paired by match, with the true people
 * first derived from the labelled legs. Counters only grow, so a fresh evaluation needs a fresh
 * Leg_scores.
 */
#include "leg_scoring.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

double distance(const legs::Point& a, const legs::Point& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// One-to-one matching, closest pairs first; returns which of b each a took (-1: none).
std::vector<int> match(const std::vector<legs::Point>& a, const std::vector<legs::Point>& b,
                       double limit) {
  std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) {
      const double d = distance(a[i], b[j]);
      if (d <= limit) pairs.emplace_back(d, i, j);
    }
  // The pairing is greedy and does not seek the most pairs. With a limit of 0.15 and distances
  // a0-b0 0.05, a0-b1 0.10 and a1-b0 0.10, a0 takes b0 and a1 stays unmatched.
  std::sort(pairs.begin(), pairs.end());
  std::vector<int> taken(a.size(), -1);
  std::vector<bool> used(b.size(), false);
  for (const auto& [d, i, j] : pairs) {
    if (taken[i] >= 0 || used[j]) continue;
    taken[i] = static_cast<int>(j);
    used[j] = true;
  }
  return taken;
}

}  // namespace

std::vector<legs::Point> labelled_people(const std::vector<legs::Point>& legs) {
  // Connected components under the link distance.
  const std::size_t n = legs.size();
  std::vector<int> group(n, -1);
  int groups = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (group[i] >= 0) continue;
    group[i] = groups;
    std::vector<std::size_t> stack{i};
    // Links chain: legs at x = 0, 0.4 and 0.8 form one group although the outer two are 0.8 apart.
    // A leg gets its group number when pushed, so it enters the stack only once.
    while (!stack.empty()) {
      const std::size_t k = stack.back();
      stack.pop_back();
      for (std::size_t j = 0; j < n; ++j)
        if (group[j] < 0 && distance(legs[k], legs[j]) <= kPersonLinkDistance) {
          group[j] = groups;
          stack.push_back(j);
        }
    }
    ++groups;
  }
  std::vector<legs::Point> people(static_cast<std::size_t>(groups));
  std::vector<int> count(static_cast<std::size_t>(groups), 0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto g = static_cast<std::size_t>(group[i]);
    people[g].x += legs[i].x;
    people[g].y += legs[i].y;
    ++count[g];
  }
  // Each group contains at least the leg that opened it, so the count is never zero. Without legs
  // there are no groups and the result is empty.
  for (std::size_t g = 0; g < people.size(); ++g) {
    people[g].x /= count[g];
    people[g].y /= count[g];
  }
  return people;
}

void score_labelled_scan(const legs::Detections& detections, const std::vector<legs::Point>& truth,
                         const Arc& arc, Leg_scores& scores) {
  std::vector<legs::Point> found;
  for (const legs::Leg& leg : detections.legs) found.push_back(leg.position);
  const std::vector<int> taken = match(truth, found, kLegMatchDistance);
  std::vector<bool> hit(found.size(), false);
  for (int j : taken)
    if (j >= 0) hit[static_cast<std::size_t>(j)] = true;
  scores.labels += static_cast<long>(truth.size());
  for (std::size_t j = 0; j < found.size(); ++j) {
    // hits counts matches anywhere, while arc_hits needs the detection inside the arc. A matched
    // detection just outside therefore raises recall and leaves precision unchanged.
    if (hit[j]) ++scores.hits;
    if (!arc.contains(found[j])) continue;
    ++scores.arc_detections;
    if (hit[j]) ++scores.arc_hits;
  }

  const std::vector<legs::Point> persons = labelled_people(truth);
  std::vector<legs::Point> person_found;
  for (const legs::Person& p : detections.people) person_found.push_back(p.position);
  scores.persons += static_cast<long>(persons.size());
  // Only true persons that were found are counted; a surplus person detection in a labelled scan
  // changes no score.
  for (int j : match(persons, person_found, kPersonMatchDistance))
    if (j >= 0) ++scores.persons_found;
}

void score_empty_scan(const legs::Detections& detections, Leg_scores& scores) {
  ++scores.empty_scans;
  scores.false_legs += static_cast<long>(detections.legs.size());
  scores.false_people += static_cast<long>(detections.people.size());
}
